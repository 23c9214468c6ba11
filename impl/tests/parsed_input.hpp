// A derive input parsed from source text by the engine's own lexer and parser, kept
// together with its span table so that error spans can be read back as source text.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "parse_results.hpp"
#include "syntax/cursor.hpp"
#include "syntax/parse.hpp"
#include "syntax/tree.hpp"
#include "testkit.hpp"

namespace faultline {
namespace testkit {

struct ParsedInput {
    Source source;
    DeriveInput input;

    // With `invisible`, each `$( ... )` in `text` is an invisible group (with_invisible_groups).
    explicit ParsedInput(std::string text, bool invisible = false) : source(std::move(text)) {
        TokenBuffer buffer(invisible ? with_invisible_groups(source.lexed.tokens) : source.lexed.tokens);
        Parser parser(buffer.begin());
        Result<DeriveInput> parsed = syntax::parse_derive_input(parser);
        if (!parsed.ok()) throw std::runtime_error("parse error: " + parsed.error().message + " in: " + source.text);
        input = std::move(parsed).value();
    }
    ParsedInput(const ParsedInput&) = delete;
    ParsedInput& operator=(const ParsedInput&) = delete;

    std::string text(Span first, Span last) const { return source.slice(first, last); }
    std::string text(Span span) const { return source.slice(span, span); }
    std::string text(const SyntaxError& error) const { return source.slice(error.start, error.end); }
    std::string text(const NodeSpan& span) const { return source.slice(span.first, span.last); }
};

// One type parsed from source text; throws on a parse error.
inline Type parse_type(const std::string& text) {
    TokenBuffer buffer(tokens(text));
    Parser parser(buffer.begin());
    Result<Type> ty = syntax::parse_type(parser);
    if (!ty.ok()) throw std::runtime_error("type parse error: " + ty.error().message);
    return std::move(ty).value();
}

// The derive's output split into its items (each ends with its body's brace group).
inline Vec<TokenStream> split_items(const TokenStream& out) {
    Vec<TokenStream> items(1);
    for (const TokenTree& t : out.trees) {
        items.back().push(t);
        if (t.is_group() && t.delim == Delimiter::Brace) items.emplace_back();
    }
    items.pop_back();
    return items;
}

// The body of `fn NAME` anywhere inside `stream`, or null.
inline const TokenStream* fn_body(const TokenStream& stream, const char* name) {
    const auto& t = stream.trees;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].is_ident("fn") && i + 1 < t.size() && t[i + 1].is_ident(name)) {
            for (std::size_t j = i + 2; j < t.size(); ++j)
                if (t[j].is_group() && t[j].delim == Delimiter::Brace) return &t[j].stream();
        }
        if (t[i].is_group())
            if (const TokenStream* found = fn_body(t[i].stream(), name)) return found;
    }
    return nullptr;
}

}  // namespace testkit
}  // namespace faultline

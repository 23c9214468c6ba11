#include "syntax/token.hpp"

#include <cstring>

namespace faultline {

void TokenStream::append(TokenStream&& other) {
    if (trees.empty()) {
        trees = std::move(other.trees);
        return;
    }
    trees.reserve(trees.size() + other.trees.size());
    for (auto& t : other.trees) trees.push_back(std::move(t));
}

TokenTree make_ident(std::string text, Span span, bool raw) {
    TokenTree t;
    t.kind = TokenKind::Ident;
    t.text = std::move(text);
    t.raw = raw;
    t.span = span;
    return t;
}

TokenTree make_punct(char ch, Spacing spacing, Span span) {
    TokenTree t;
    t.kind = TokenKind::Punct;
    t.ch = ch;
    t.spacing = spacing;
    t.span = span;
    return t;
}

TokenTree make_literal(std::string text, Span span) {
    TokenTree t;
    t.kind = TokenKind::Literal;
    t.text = std::move(text);
    t.span = span;
    return t;
}

TokenTree make_group(Delimiter delim, TokenStream stream, Span span) {
    return make_group(delim, std::move(stream), span, span, span);
}

TokenTree make_group(Delimiter delim, TokenStream stream, Span span, Span open, Span close) {
    TokenTree t;
    t.kind = TokenKind::Group;
    t.delim = delim;
    t.span = span;
    t.open = open;
    t.close = close;
    t.inner = std::make_shared<const TokenStream>(std::move(stream));
    return t;
}

TokenTree respan(const TokenTree& tree, Span span) {
    if (tree.is_group()) return make_group(tree.delim, respan(tree.stream(), span), span);
    TokenTree t = tree;
    t.span = span;
    return t;
}

TokenStream respan(const TokenStream& stream, Span span) {
    TokenStream out;
    out.trees.reserve(stream.size());
    for (const auto& t : stream.trees) out.push(respan(t, span));
    return out;
}

namespace {

void print(const TokenStream& stream, std::string& out);

// Returns whether the next token must be glued to this one.
bool print(const TokenTree& t, std::string& out) {
    switch (t.kind) {
        case TokenKind::Ident:
            if (t.raw) out += "r#";
            out += t.text;
            return false;
        case TokenKind::Literal:
            out += t.text;
            return false;
        case TokenKind::Punct:
            out += t.ch;
            return t.spacing == Spacing::Joint;
        case TokenKind::Group: {
            static const char* const OPEN[] = {"(", "{", "[", ""};
            static const char* const CLOSE[] = {")", "}", "]", ""};
            int d = static_cast<int>(t.delim);
            out += OPEN[d];
            if (!t.stream().empty()) {
                if (t.delim == Delimiter::Brace) out += ' ';
                print(t.stream(), out);
                if (t.delim == Delimiter::Brace) out += ' ';
            }
            out += CLOSE[d];
            return false;
        }
    }
    return false;
}

void print(const TokenStream& stream, std::string& out) {
    bool glue = false;
    bool first = true;
    for (const auto& t : stream.trees) {
        // A joint punctuation glues to a following punctuation, and `'` to its lifetime name.
        bool attach = glue && (t.is_punct() || t.is_ident());
        if (!first && !attach) out += ' ';
        glue = print(t, out);
        first = false;
    }
}

const char* const KEYWORDS[] = {
    "_",      "abstract", "as",       "async",   "await",  "become", "box",   "break",   "const",
    "continue", "crate",  "do",       "dyn",     "else",   "enum",   "extern", "false",  "final",
    "fn",     "for",      "if",      "impl",   "in",     "let",   "loop",    "macro",
    "match",  "mod",      "move",     "mut",     "override", "priv", "pub",   "ref",     "return",
    "Self",   "self",     "static",   "struct",  "super",  "trait",  "true",  "try",     "type",
    "typeof", "unsafe",   "unsized",  "use",     "virtual", "where", "while", "yield",
};

}  // namespace

std::string to_text(const TokenStream& stream) {
    std::string out;
    print(stream, out);
    return out;
}

std::string to_text(const TokenTree& tree) {
    std::string out;
    print(tree, out);
    return out;
}

bool is_keyword(const std::string& text) {
    for (const char* k : KEYWORDS)
        if (text == k) return true;
    return false;
}

bool is_raw_forbidden(const std::string& text) {
    return text == "self" || text == "Self" || text == "super" || text == "crate" || text == "_";
}

bool is_ordinary_ident(const TokenTree& tree) {
    if (!tree.is_ident()) return false;
    return tree.raw || !is_keyword(tree.text);
}

bool is_valid_ident(const std::string& text, bool raw) {
    if (text.empty()) return false;
    auto start = static_cast<unsigned char>(text[0]);
    if (!(start == '_' || (start >= 'a' && start <= 'z') || (start >= 'A' && start <= 'Z') || start >= 0x80))
        return false;
    for (unsigned char c : text) {
        if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80))
            return false;
    }
    if (raw && is_raw_forbidden(text)) return false;
    return true;
}

}  // namespace faultline

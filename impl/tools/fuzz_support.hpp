// What the fuzz targets share: the shim's encoding of a token stream (span indices handed
// out in the order the shim hands them out), a printer that the lexer reads back to the
// same tokens, and the checks on what the C entry hands back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge.hpp"
#include "lexer.hpp"
#include "syntax/token.hpp"
#include "testkit.hpp"

namespace faultline {
namespace fuzz {

[[noreturn]] inline void fail(const std::string& why) {
    std::fprintf(stderr, "invariant broken: %s\n", why.c_str());
    std::abort();
}

// The byte form the shim builds: every span takes the next index in the shim's table
// (none goes across; the engine numbers them the same way), index 0 being the call site,
// so `spans` ends as the length of that table. Groups opened at a byte
// offset in `invisible` go across as None-delimited, as the compiler's fragment groups do.
inline std::vector<std::uint8_t> encode_as_shim(const LexOutput& lexed, const std::vector<bool>& invisible,
                                                std::uint32_t& spans) {
    std::vector<std::uint8_t> out;
    spans = 1;
    auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto text = [&](const std::string& s) {
        u32(static_cast<std::uint32_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    };
    struct Level {
        const TokenStream* stream;
        std::size_t next;
    };
    std::vector<Level> stack{{&lexed.tokens, 0}};
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next == top.stream->size()) {
            stack.pop_back();
            out.push_back(4);
            continue;
        }
        const TokenTree& t = top.stream->trees[top.next++];
        switch (t.kind) {
            case TokenKind::Ident:
                out.push_back(0);
                spans++;
                text(t.raw ? "r#" + std::string(t.text) : std::string(t.text));
                break;
            case TokenKind::Punct:
                out.push_back(1);
                spans++;
                out.push_back(static_cast<std::uint8_t>(t.ch));
                out.push_back(t.spacing == Spacing::Joint ? 1 : 0);
                break;
            case TokenKind::Literal:
                out.push_back(2);
                spans++;
                text(t.text);
                break;
            case TokenKind::Group: {
                std::size_t at = t.open < lexed.ranges.size() ? lexed.ranges[t.open].begin : 0;
                bool none = t.delim == Delimiter::Parenthesis && at < invisible.size() && invisible[at];
                out.push_back(3);
                out.push_back(static_cast<std::uint8_t>(none ? Delimiter::None : t.delim));
                spans += 3;
                stack.push_back(Level{&t.stream(), 0});  // `top` is stale now
                break;
            }
        }
    }
    return out;
}

// Text the lexer turns back into the same trees: tokens apart, except a lifetime's `'`,
// which must touch its name. (to_text glues punctuation, so `/ /` would become a comment.)
// None-delimited groups print as their contents.
inline std::string print_for_lexer(const TokenStream& stream) {
    static const char* const OPEN[] = {"(", "{", "[", ""};
    static const char* const CLOSE[] = {")", "}", "]", ""};
    std::string out;
    struct Level {
        const TokenStream* stream;
        std::size_t next;
        Delimiter delim;
    };
    std::vector<Level> stack{{&stream, 0, Delimiter::None}};
    bool glue = false;
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next == top.stream->size()) {
            out += CLOSE[static_cast<int>(top.delim)];
            out += ' ';
            stack.pop_back();
            continue;
        }
        const TokenTree& t = top.stream->trees[top.next++];
        if (!glue) out += ' ';
        glue = false;
        switch (t.kind) {
            case TokenKind::Ident:
                out += t.ident_text();
                break;
            case TokenKind::Literal:
                out += t.text;
                break;
            case TokenKind::Punct:
                out += t.ch;
                glue = t.ch == '\'';
                break;
            case TokenKind::Group:
                out += OPEN[static_cast<int>(t.delim)];
                stack.push_back(Level{&t.stream(), 0, t.delim});  // `top` is stale now
                break;
        }
    }
    return out;
}

// The trees of `stream` with None-delimited groups opened up, walked in order: each call
// of `next` gives the next leaf or delimiter event.
class Flattened {
   public:
    explicit Flattened(const TokenStream& s) { stack_.push_back({&s, 0}); }
    // Null at the end; `close` is set for the end of a visible group.
    const TokenTree* next(bool& close) {
        close = false;
        while (!stack_.empty()) {
            Level& top = stack_.back();
            if (top.next == top.stream->size()) {
                bool visible = stack_.size() > 1 && top.delim != Delimiter::None;
                stack_.pop_back();
                if (visible) {
                    close = true;
                    return nullptr;
                }
                continue;
            }
            const TokenTree& t = top.stream->trees[top.next++];
            if (t.is_group()) {
                stack_.push_back({&t.stream(), 0, t.delim});
                if (t.delim == Delimiter::None) continue;
            }
            return &t;
        }
        return nullptr;
    }

   private:
    struct Level {
        const TokenStream* stream;
        std::size_t next;
        Delimiter delim = Delimiter::None;
    };
    std::vector<Level> stack_;
};

// Same trees, ignoring spans, spacing and invisible delimiters.
inline std::string describe(const TokenTree* t) {
    if (!t) return "the end";
    return t->is_group() ? std::string("a group") : std::string("`" + to_text(*t) + "`");
}

inline bool same_trees(const TokenStream& a, const TokenStream& b, std::string& why) {
    Flattened fa(a), fb(b);
    for (;;) {
        bool ca = false, cb = false;
        const TokenTree* x = fa.next(ca);
        const TokenTree* y = fb.next(cb);
        if (ca != cb) {
            why = "a group ends on one side only";
            return false;
        }
        if (ca) continue;
        if (!x && !y) return true;
        bool same = x && y && x->kind == y->kind && x->raw == y->raw && x->text == y->text && x->ch == y->ch &&
                    (!x->is_group() || x->delim == y->delim);
        if (!same) {
            why = describe(x) + " against " + describe(y);
            return false;
        }
    }
}

inline bool is_punct_char(char c) {
    for (char p : std::string("=<>!~+-*/%^&|@.,;:#$?'"))
        if (c == p) return true;
    return false;
}

// What the shim needs to rebuild the output without a panic: span indices it has, punct
// characters the compiler takes, identifiers it accepts, literals that are one literal,
// `'` joined to a name after it. Then the output read back through the lexer is the same
// tokens.
inline void check_output(const std::vector<std::uint8_t>& bytes, std::uint32_t spans, TokenStream& decoded) {
    if (!testkit::decode_answer(bytes.data(), bytes.size(), decoded)) fail("output does not decode");
    const TokenTree* invalid = nullptr;
    std::size_t n = 0;
    std::uint8_t* again = encode_output(decoded, &n, &invalid);
    if (!again) fail("out of memory");
    bool same = std::equal(again, again + n, bytes.begin(), bytes.end());
    std::free(again);
    if (!same) fail("output has bytes after its end or an unbalanced group");
    struct Level {
        const TokenStream* stream;
        std::size_t next;
    };
    std::vector<Level> stack{{&decoded, 0}};
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next == top.stream->size()) {
            stack.pop_back();
            continue;
        }
        const TokenStream& s = *top.stream;
        const TokenTree& t = s.trees[top.next++];
        // The hygiene flag may ride on any output span; the index under it must be real.
        auto out_of_range = [spans](Span span) { return (span & ~CALL_SITE_HYGIENE) >= spans; };
        if (out_of_range(t.span) || (t.is_group() && (out_of_range(t.open) || out_of_range(t.close))))
            fail("span index out of range at `" + to_text(t) + "`");
        if (t.is_ident() && !is_valid_ident(t.text, t.raw)) fail("invalid identifier `" + t.ident_text() + "`");
        if (t.is_punct() && !is_punct_char(t.ch)) fail("invalid punctuation");
        if (t.is_punct('\'')) {
            bool named = top.next < s.size() && s.trees[top.next].is_ident();
            if (!named || t.spacing != Spacing::Joint) fail("`'` not joined to a lifetime name");
        }
        if (t.is_literal()) {
            LexResult one = lex(t.text);
            if (!one.ok || one.output.tokens.size() != 1 || !one.output.tokens.trees[0].is_literal() ||
                one.output.tokens.trees[0].text != t.text)
                fail("literal `" + t.text + "` is not one literal token");
        }
        if (t.is_group()) stack.push_back(Level{&t.stream(), 0});  // `top` is stale now
    }
    LexResult relexed = lex(print_for_lexer(decoded));
    if (!relexed.ok) fail("printed output does not lex: " + relexed.message);
    std::string why;
    if (!same_trees(decoded, relexed.output.tokens, why)) fail("printed output lexes to other tokens: " + why);
}

}  // namespace fuzz
}  // namespace faultline

// Token trees as the compiler hands them over, and the one printed form the engine
// compares them by.
#pragma once

#include "syntax/cstd.hpp"
#include "syntax/rc.hpp"
#include "syntax/str.hpp"
#include "syntax/vec.hpp"

namespace faultline {

// An index into the span table the bridge keeps; the engine never looks inside one.
using Span = std::uint32_t;
constexpr Span CALL_SITE = 0;
// Flag on an output span: the call site's hygiene, placed where the flagged span points.
// For a token that must resolve like generated code (`self`) but should carry the error
// location of a user's token. Input spans never carry it.
constexpr Span CALL_SITE_HYGIENE = 0x80000000u;
constexpr Span located_at_call_site(Span location) { return location | CALL_SITE_HYGIENE; }

enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : std::uint8_t { Alone, Joint };
enum class TokenKind : std::uint8_t { Ident, Punct, Literal, Group };

struct TokenStream;

// One token tree. A flat record rather than a class hierarchy: trees are copied and
// compared far more than they are built, and a group's contents are shared, not cloned.
struct TokenTree {
    using relocatable = void;   // syntax/core.hpp
    using pushed_often = void;  // syntax/vec.hpp
    // The plain fields' defaults are set by the default constructor alone (token.cpp): the
    // copy and the move write every byte, so stores made before them would be wasted.
    TokenKind kind;               // Punct by default
    bool raw;                     // Ident written `r#...`
    bool valid;                   // Ident: known to be one the shim can build (templates' own words)
    Spacing spacing;              // Punct
    char ch;                      // Punct
    Delimiter delim;              // Group
    Span span;                    // whole token (whole group); CALL_SITE by default, as the next two
    Span open;                    // Group: opening delimiter
    Span close;                   // Group: closing delimiter
    Str text;                     // Ident without `r#`; Literal source text
    Rc<const TokenStream> inner;  // Group contents, never null for a group

    // Out of line (token.cpp): trees are made, copied and dropped all over the engine, and
    // each inlined copy of these is code that every unit of a clean build compiles again.
    TokenTree();
    TokenTree(const TokenTree& other);
    TokenTree(TokenTree&& other) noexcept;
    TokenTree& operator=(const TokenTree& other);
    TokenTree& operator=(TokenTree&& other) noexcept;
    ~TokenTree();

    bool is_ident() const { return kind == TokenKind::Ident; }
    bool is_punct() const { return kind == TokenKind::Punct; }
    bool is_literal() const { return kind == TokenKind::Literal; }
    bool is_group() const { return kind == TokenKind::Group; }
    bool is_ident(const char* word) const { return kind == TokenKind::Ident && !raw && text == word; }
    bool is_punct(char c) const { return kind == TokenKind::Punct && ch == c; }
    const TokenStream& stream() const { return *inner; }
    // Identifier text as written, `r#` included.
    Str ident_text() const { return raw ? "r#" + text : text; }
};

struct TokenStream {
    using relocatable = void;  // syntax/core.hpp
    Vec<TokenTree> trees;

    TokenStream() = default;
    explicit TokenStream(Vec<TokenTree> t) : trees(faultline::move(t)) {}
    TokenStream(const TokenStream& other) { append(other); }
    TokenStream(TokenStream&&) noexcept = default;
    TokenStream& operator=(const TokenStream&) = default;
    TokenStream& operator=(TokenStream&&) noexcept = default;
    // Takes nested groups apart with a work list: letting each group's contents destroy
    // the next would recurse once per nesting level and overflow on deep input.
    ~TokenStream();

    bool empty() const { return trees.empty(); }
    std::size_t size() const { return trees.size(); }
    // A tree that lies elsewhere is copied straight into its slot, not into a parameter first.
    void push(const TokenTree& tree) { trees.push_back(tree); }
    void push(TokenTree&& tree) { trees.push_back(faultline::move(tree)); }
    // Room first: reserve at least doubles, so appending again and again stays linear.
    // Out of line (token.cpp), each tree copied into its slot without a push of its own.
    void append(const TokenStream& other);
    // Moved as bytes: a tree holds no pointer into itself.
    void append(TokenStream&& other) { trees.append_relocated(other.trees); }
};

// Constructors with the call-site span unless one is given.
TokenTree make_ident(Str text, Span span = CALL_SITE, bool raw = false);
// The same from a literal, without a string built and dropped at every call.
TokenTree make_ident(const char* text, Span span = CALL_SITE, bool raw = false);
TokenTree make_punct(char ch, Spacing spacing = Spacing::Alone, Span span = CALL_SITE);
TokenTree make_literal(Str text, Span span = CALL_SITE);
TokenTree make_group(Delimiter delim, TokenStream stream, Span span = CALL_SITE);
// A group keeping distinct spans for its delimiters, as input groups have.
TokenTree make_group(Delimiter delim, TokenStream stream, Span span, Span open, Span close);

// Canonical printed text: tokens apart by one space, punctuation glued to the punctuation
// after it (`::`, `->`) and `'` to its lifetime name, groups with their delimiters.
// Whitespace, joint/alone spacing and spans never show, so equal tokens print equal.
Str to_text(const TokenStream& stream);
// Only the tests print one tree; inline, so that no clean build compiles it.
inline Str to_text(const TokenTree& tree) {
    TokenStream one;
    one.push(tree);
    return to_text(one);
}

// Whether `text` may stand as an identifier (raw if `raw`), so that the compiler will
// accept it when the bridge rebuilds it.
bool is_valid_ident(const Str& text, bool raw);
// Keywords that have no raw form: `r#self` and friends do not exist.
bool is_raw_forbidden(const Str& text);
// Words the language reserves (strict, reserved and edition-2018+ keywords, and `_`).
bool is_keyword(const Str& text);
// An identifier that is not a keyword (raw identifiers always are ordinary).
bool is_ordinary_ident(const TokenTree& tree);

// The instances of the shared templates that most files call, compiled once
// (token_slice.cpp) instead of again in every unit of a clean build that calls them.
#define FAULTLINE_TOKEN_INSTANCES(EXTERN)                                                        \
    EXTERN template TokenTree& Vec<TokenTree>::emplace_back<const TokenTree&>(const TokenTree&); \
    EXTERN template TokenTree& Vec<TokenTree>::emplace_back<TokenTree>(TokenTree &&);            \
    EXTERN template void Vec<TokenTree>::append_relocated(Vec<TokenTree>&, std::size_t);         \
    EXTERN template void Vec<TokenTree>::move_from(Vec<TokenTree>&);                             \
    EXTERN template void Vec<TokenTree>::grow(std::size_t);                                      \
    EXTERN template void Vec<TokenTree>::release();                                              \
    EXTERN template void RcBase<TokenStream>::reset_box();                                       \
    EXTERN template Rc<const TokenStream> Rc<const TokenStream>::make<TokenStream>(TokenStream &&);
FAULTLINE_TOKEN_INSTANCES(extern)

}  // namespace faultline

// A parse cursor over a token stream. The stream is flattened once into a buffer in
// which each group is followed by its contents and an end marker, so a cursor is two
// pointers, forking is a copy, and stepping into an invisible group to read the token
// inside costs nothing.
#pragma once

#include "syntax/cstd.hpp"
#include "syntax/result.hpp"
#include "syntax/token.hpp"
#include "syntax/token_slice.hpp"
#include "syntax/vec.hpp"

namespace faultline {

struct BufferEntry {
    using pushed_often = void;  // syntax/vec.hpp
    const TokenTree* tree;      // null for the end marker of a group (or of the whole buffer)
    // Group: distance to its end marker. End marker: distance back to its group, 0 for the
    // buffer's own end.
    std::uint32_t offset;
    // The stream `tree` lies in (for an end marker, the stream it ends), so that a syntax
    // node can keep a slice of it that outlives the buffer.
    const Rc<const TokenStream>* owner = nullptr;
};

class Cursor;

// Owns a copy of the stream it was built from, so the trees the entries point at live as
// long as the buffer. Cursors into it must not outlive it.
class TokenBuffer {
   public:
    // `entries` is room to make for the flattened stream at once (none: grown as it fills).
    explicit TokenBuffer(TokenStream stream, std::size_t entries = 0);
    TokenBuffer(const TokenBuffer&) = delete;
    TokenBuffer& operator=(const TokenBuffer&) = delete;
    Cursor begin() const;

   private:
    void flatten();
    Rc<const TokenStream> stream_;
    Vec<BufferEntry> entries_;
};

// Immutable position; every step returns a new cursor.
class Cursor {
   public:
    Cursor() = default;
    Cursor(const BufferEntry* ptr, const BufferEntry* scope);

    bool eof() const { return ptr_ == scope_; }
    // The next token exactly as it stands (an invisible group is a group here); null at end.
    const TokenTree* peek_tree() const { return eof() ? nullptr : ptr_->tree; }

    // Readers that look through invisible groups. Each returns the token, or null and
    // leaves `rest` alone.
    // An identifier, punctuation (never the `'` of a lifetime) or literal.
    const TokenTree* token(TokenKind kind, Cursor& rest) const;
    // `'a`: returns the identifier.
    const TokenTree* lifetime(Cursor& rest) const;
    // A group with this delimiter (looking through invisible groups unless `delim` is None);
    // `inside` is a cursor over its contents.
    const TokenTree* group(Delimiter delim, Cursor& inside, Cursor& rest) const;
    // A group of any delimiter, invisible ones included, taken whole.
    const TokenTree* any_group(Cursor& inside, Cursor& rest) const;
    // One token tree; an invisible group counts as one.
    const TokenTree* token_tree(Cursor& rest) const;
    // Step over one token, looking through invisible groups; a lifetime counts as one.
    bool skip(Cursor& rest) const;

    // Where an error about the next token points: the token, a group's opening delimiter,
    // and at the end the closing delimiter of the enclosing group (call site at top level).
    Span span() const;
    bool same_position(const Cursor& other) const { return ptr_ == other.ptr_; }

    // The trees from here up to `end` (a later position of the same parse). A run within
    // one stream shares it; a run that leaves an invisible group it started in is copied.
    TokenSlice slice_until(const Cursor& end) const;
    // The same into `out`: one call where a node's field is set, not a temporary slice.
    void slice_into(const Cursor& end, TokenSlice& out) const;
    TokenStream stream_until(const Cursor& end) const;
    // The same trees into `out`, in place of what it held: a node's field is filled where
    // it stands instead of from a temporary stream.
    void stream_into(const Cursor& end, TokenStream& out) const;

   private:
    // Invisible groups are rare, so the common case costs no call.
    Cursor ignore_none() const {
        return eof() || !ptr_->tree->is_group() || ptr_->tree->delim != Delimiter::None ? *this : through_none();
    }
    Cursor through_none() const;
    // Always inline: the readers' hottest step, and no more code than a call to it.
    FAULTLINE_INLINE Cursor bump() const { return Cursor(ptr_ + 1, scope_); }
    const BufferEntry* ptr_ = nullptr;
    const BufferEntry* scope_ = nullptr;
};

// The lookahead of a parser: remembers which alternatives were tried so that its error
// lists them ("expected string literal or `transparent`").
class Lookahead {
   public:
    explicit Lookahead(Cursor cursor) : cursor_(cursor) {}
    // Made in place (`Lookahead l = p.lookahead();`) and never copied: the alternatives
    // past `count_` are not set.
    Lookahead(const Lookahead&) = delete;
    Lookahead& operator=(const Lookahead&) = delete;
    // Records `display` (a literal: it is kept as a pointer) as expected; returns whether
    // `matched`.
    bool peek(bool matched, const char* display) {
        if (!matched) note(display);
        return matched;
    }
    SyntaxError error() const;

   private:
    void note(const char* display);
    Cursor cursor_;
    // No parser tries more alternatives at one place than this.
    static constexpr int MAX_EXPECTED = 8;
    const char* expected_[MAX_EXPECTED];
    int count_ = 0;
};

// "expected <what>" at `at`, "unexpected end of input, expected <what>" at the end; `what`
// lists the alternatives as a lookahead does: "`,` or `>`", "one of: `a`, `b`, `c`".
SyntaxError expected_error(const Cursor& at, const char* what);

// A cursor that moves: the parse stream every parse function takes by reference. Copying
// it is a speculative fork; `advance_to` commits one.
class Parser {
   public:
    explicit Parser(Cursor cursor) : cursor_(cursor) {}

    Cursor cursor() const { return cursor_; }
    bool is_empty() const { return cursor_.eof(); }
    Span span() const { return cursor_.span(); }
    // Span of the last token taken (the whole group for a group); the call site before any.
    Span prev_span() const { return prev_; }
    // Only tests build messages at run time: defined beside them (tests/support/nodes.cpp),
    // so that no unit of a clean build parses it.
    SyntaxError error(Str message) const;
    SyntaxError error(const char* message) const;
    Lookahead lookahead() const { return Lookahead(cursor_); }
    Parser fork() const { return *this; }
    void advance_to(const Parser& fork) { *this = fork; }

    // Peeks, `n` token trees ahead (0 is the next token); they look through invisible groups.
    const TokenTree* peek_ident(int n = 0) const;
    bool peek_keyword(const char* word, int n = 0) const;  // non-raw identifier with this text
    bool peek_punct(char c, int n = 0) const;
    // `s` as consecutive punctuation, each but the last joint to the next (`::`, `->`, `..=`).
    bool peek_puncts(const char* s, int n = 0) const;
    bool peek_literal(int n = 0) const;
    bool peek_lifetime(int n = 0) const;
    bool peek_group(Delimiter delim, int n = 0) const;
    const TokenTree* peek_tree(int n = 0) const;  // as it stands, invisible groups included

    // Takes: null / false when the next token is not of that kind, and nothing moves.
    const TokenTree* take_ident();
    const TokenTree* take_keyword(const char* word);
    const TokenTree* take_punct(char c);
    bool take_puncts(const char* s);  // all of `s`, as `peek_puncts`
    const TokenTree* take_literal();
    const TokenTree* take_lifetime();  // returns the identifier; the stream is `'` + ident
    const TokenTree* take_group(Delimiter delim, Parser* inside = nullptr);
    const TokenTree* take_any_group(Parser* inside = nullptr);
    const TokenTree* take_token_tree();
    // The tokens from here to the end, taken. Only tests take them so (tests/support/nodes.cpp).
    TokenStream take_rest();

   private:
    // Cursor after skipping n token trees; nearly every peek is at the next one.
    Cursor nth(int n) const { return n == 0 ? cursor_ : skipped(n); }
    Cursor skipped(int n) const;
    void moved(const Cursor& rest, Span last) {
        cursor_ = rest;
        prev_ = last;
    }
    Cursor cursor_;
    Span prev_ = CALL_SITE;
};

}  // namespace faultline

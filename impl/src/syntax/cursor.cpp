/*
 * Flattens a nested token stream into one array of entries and reads it through cursors, so that
 * entering or leaving a group is pointer arithmetic. A group's entry is followed by its contents
 * and an end marker without a tree, and both hold the distance between them. A `Cursor` is a place
 * in that array with the end of the scope it may read; its readers return null on a mismatch and
 * otherwise set `rest` to the place behind. `Parser` peeks by discarding `rest` and takes by
 * committing it. Cursors point into the buffer's entries, so the buffer must outlive them.
 */
#include "syntax/cursor.hpp"

namespace faultline {

// `entries` is only the capacity to reserve. The final marker has offset 0, by which
// `Cursor::span` tells it from the end of a group. Top-level entries hold the address of `stream_`
// itself, so they are good only while it stays at that address.
TokenBuffer::TokenBuffer(TokenStream stream, std::size_t entries)
    : stream_(make_rc<const TokenStream>(faultline::move(stream))) {
    entries_.reserve(entries);
    flatten();
    entries_.push_back(BufferEntry{nullptr, 0, &stream_});
}

// For `a (b) c` the entries are `a` at 0, the group at 1, `b` at 2, the group's end at 3 and `c`
// at 4; the group and its end both get offset 2.
void TokenBuffer::flatten() {
    // Iterative, so that input nested thousands deep does not exhaust the stack. The open
    // groups are their own entries: while a group is open its `offset` holds the distance
    // back to the group around it (0 at top level), and where to go on in the stream
    // around it follows from the group tree's place in that stream.
    const Rc<const TokenStream>* owner = &stream_;
    // Open groups are remembered by index, not by pointer, since `entries_` may move when it
    // grows.
    std::size_t next = 0;
    std::size_t open = 0;
    bool inside = false;
    for (;;) {
        const TokenStream& stream = **owner;
        if (next < stream.size()) {
            const TokenTree& tree = stream.trees[next++];
            std::size_t at = entries_.size();
            bool group = tree.is_group();
            // A nested group lies at least one entry behind the group around it, so its distance
            // is not 0 and 0 can stand for the top level.
            entries_.push_back(BufferEntry{&tree, group && inside ? static_cast<std::uint32_t>(at - open) : 0, owner});
            if (!group) continue;
            open = at;
            inside = true;
            owner = &tree.inner;
            next = 0;
            continue;
        }
        if (!inside) return;
        std::size_t group = open;
        std::size_t end = entries_.size();
        // The link to the outer group must be read before the next line overwrites it with the
        // distance to the end.
        std::uint32_t up = entries_[group].offset;
        entries_[group].offset = static_cast<std::uint32_t>(end - group);
        entries_.push_back(BufferEntry{nullptr, static_cast<std::uint32_t>(end - group), owner});
        inside = up != 0;
        open = group - up;
        owner = inside ? &entries_[open].tree->inner : &stream_;
        next = static_cast<std::size_t>(entries_[group].tree - (**owner).trees.data()) + 1;
    }
}

// The scope ends at the final marker, which the cursor must not step past.
Cursor TokenBuffer::begin() const { return Cursor(entries_.data(), entries_.data() + entries_.size() - 1); }

Cursor::Cursor(const BufferEntry* ptr, const BufferEntry* scope) : ptr_(ptr), scope_(scope) {
    // Leaving an invisible group that a reader stepped into happens by itself: its end
    // marker is skipped unless it closes the scope this cursor parses.
    while (ptr_ != scope_ && ptr_->tree == nullptr) ++ptr_;
}

// Steps into invisible groups, nested ones too, until it stands on something else or at the end.
// An empty one is passed entirely, because its end marker is skipped.
Cursor Cursor::through_none() const {
    Cursor c = *this;
    while (!c.eof() && c.ptr_->tree->is_group() && c.ptr_->tree->delim == Delimiter::None) c = c.bump();
    return c;
}

const TokenTree* Cursor::token(TokenKind kind, Cursor& rest) const {
    Cursor c = ignore_none();
    if (c.eof() || c.ptr_->tree->kind != kind) return nullptr;
    Cursor next = c.bump();
    // An apostrophe before an identifier begins a lifetime, which only `lifetime` reads, so it
    // does not count as punctuation.
    if (kind == TokenKind::Punct && c.ptr_->tree->ch == '\'' && !next.eof() && next.ptr_->tree->is_ident())
        return nullptr;
    rest = next;
    return c.ptr_->tree;
}

// Steps over the apostrophe and the name together but returns only the name's token, so a caller
// gets the name's span.
const TokenTree* Cursor::lifetime(Cursor& rest) const {
    Cursor c = ignore_none();
    if (c.eof() || !c.ptr_->tree->is_punct('\'') || c.ptr_->tree->spacing != Spacing::Joint) return nullptr;
    Cursor next = c.bump();
    if (next.eof() || !next.ptr_->tree->is_ident()) return nullptr;
    rest = next.bump();
    return next.ptr_->tree;
}

const TokenTree* Cursor::group(Delimiter delim, Cursor& inside, Cursor& rest) const {
    // When an invisible group is asked for, looking through invisible groups would step into the
    // very one wanted.
    Cursor c = delim == Delimiter::None ? *this : ignore_none();
    if (c.eof() || !c.ptr_->tree->is_group() || c.ptr_->tree->delim != delim) return nullptr;
    return c.any_group(inside, rest);
}

const TokenTree* Cursor::any_group(Cursor& inside, Cursor& rest) const {
    if (eof() || !ptr_->tree->is_group()) return nullptr;
    const BufferEntry* end = ptr_ + ptr_->offset;
    // The group's end marker becomes the inner scope, so the inner cursor stops there; for an
    // empty group it is at its end from the start.
    inside = Cursor(ptr_ + 1, end);
    rest = Cursor(end + 1, scope_);
    return ptr_->tree;
}

const TokenTree* Cursor::token_tree(Cursor& rest) const {
    if (eof()) return nullptr;
    const TokenTree* t = ptr_->tree;
    rest = t->is_group() ? Cursor(ptr_ + ptr_->offset + 1, scope_) : bump();
    return t;
}

// A lifetime is two tokens but one step, so in `'a: x` the colon is one step ahead.
bool Cursor::skip(Cursor& rest) const {
    Cursor c = ignore_none();
    return c.lifetime(rest) || c.token_tree(rest);
}

// At the end of a group, errors point at its closing delimiter, found by going back from the
// marker to the group's entry. The end of the whole input has no delimiter and gets the call site.
Span Cursor::span() const {
    if (eof()) {
        if (ptr_ == nullptr || ptr_->offset == 0) return CALL_SITE;
        return (ptr_ - ptr_->offset)->tree->close;
    }
    const TokenTree* t = ptr_->tree;
    return t->is_group() ? t->open : t->span;
}

// Both cursors must come from the same buffer. When they stand in the same stream the slice shares
// it and stores only two indexes, an end marker counting as the stream's size. Otherwise, as when
// one stands inside an invisible group, the tokens are copied.
TokenSlice Cursor::slice_until(const Cursor& end) const {
    if (!ptr_ || !end.ptr_ || end.ptr_ <= ptr_) return TokenSlice();
    if (ptr_->owner && ptr_->owner == end.ptr_->owner) {
        const TokenStream& stream = **ptr_->owner;
        auto index = [&stream](const BufferEntry* e) {
            return e->tree ? static_cast<std::size_t>(e->tree - stream.trees.data()) : stream.size();
        };
        return TokenSlice(*ptr_->owner, index(ptr_), index(end.ptr_));
    }
    return TokenSlice(stream_until(end));
}

void Cursor::slice_into(const Cursor& end, TokenSlice& out) const {
    // Built in place: a move assignment would be one more function to compile. A fault
    // while it is made jumps out past every destructor, so `out` is never destroyed twice.
    out.~TokenSlice();
    new (&out) TokenSlice(slice_until(end));
}

TokenStream Cursor::stream_until(const Cursor& end) const {
    TokenStream out;
    stream_into(end, out);
    return out;
}

void Cursor::stream_into(const Cursor& end, TokenStream& out) const {
    out.trees.clear();
    Cursor c = *this;
    // Entries lie in text order, so comparing addresses tells whether the end has been reached.
    while (!c.eof() && c.ptr_ < end.ptr_) {
        const TokenTree* t = c.ptr_->tree;
        // A run that ends inside an invisible group keeps only the part of it that it covers.
        if (t->is_group() && t->delim == Delimiter::None && end.ptr_ <= c.ptr_ + c.ptr_->offset) {
            // Going into the group instead of copying it lets the loop stop at `end` partway
            // through.
            c = c.bump();
            continue;
        }
        out.trees.push_back(*t);
        Cursor rest;
        c.token_tree(rest);
        c = rest;
    }
}

void Lookahead::note(const char* display) {
    if (count_ == MAX_EXPECTED) internal_error("too many alternatives for a lookahead");
    expected_[count_++] = display;
}

SyntaxError Lookahead::error() const {
    // "expected a", "expected a or b", "expected one of: a, b, c".
    int n = count_;
    if (n == 0)
        return error_at(cursor_.span(),
                        cursor_.eof() ? "unexpected end of input, unexpected token" : "unexpected token");
    Str what(n > 2 ? "one of: " : "");
    const char* separator = n > 2 ? ", " : " or ";
    for (int i = 0; i < n; ++i) {
        if (i) what += separator;
        what += expected_[i];
    }
    // With the alternatives `a` and `b` at the end of input, the message is "unexpected end of
    // input, expected a or b".
    return expected_error(cursor_, what.c_str());
}

SyntaxError expected_error(const Cursor& at, const char* what) {
    Str message(at.eof() ? "unexpected end of input, expected " : "expected ");
    message += what;
    return error_at(at.span(), faultline::move(message));
}

SyntaxError Parser::error(const char* message) const { return error_at(span(), message); }

// Stops at the end if there are fewer than `n` steps, so peeking too far finds nothing instead of
// failing.
Cursor Parser::skipped(int n) const {
    Cursor c = cursor_;
    for (int i = 0; i < n; ++i) {
        Cursor rest;
        if (!c.skip(rest)) return c;
        c = rest;
    }
    return c;
}

const TokenTree* Parser::peek_ident(int n) const {
    Cursor rest;
    return nth(n).token(TokenKind::Ident, rest);
}

bool Parser::peek_keyword(const char* word, int n) const {
    const TokenTree* t = peek_ident(n);
    return t && t->is_ident(word);
}

bool Parser::peek_punct(char c, int n) const {
    Cursor rest;
    const TokenTree* t = nth(n).token(TokenKind::Punct, rest);
    return t && t->ch == c;
}

// Each character but the last must be joined to the next, so `< <` is not `<<`. What follows the
// last is not checked: `.` also matches the start of `..`, and callers have to try longer
// operators first.
bool Parser::peek_puncts(const char* s, int n) const {
    Cursor c = nth(n);
    for (const char* p = s; *p; ++p) {
        Cursor rest;
        const TokenTree* t = c.token(TokenKind::Punct, rest);
        if (!t || t->ch != *p) return false;
        if (p[1] && t->spacing != Spacing::Joint) return false;
        c = rest;
    }
    return true;
}

bool Parser::peek_literal(int n) const {
    Cursor rest;
    return nth(n).token(TokenKind::Literal, rest) != nullptr;
}

bool Parser::peek_lifetime(int n) const {
    Cursor rest;
    return nth(n).lifetime(rest) != nullptr;
}

bool Parser::peek_group(Delimiter delim, int n) const {
    Cursor inside, rest;
    return nth(n).group(delim, inside, rest) != nullptr;
}

const TokenTree* Parser::peek_tree(int n) const { return nth(n).peek_tree(); }

const TokenTree* Parser::take_ident() {
    Cursor rest;
    const TokenTree* t = cursor_.token(TokenKind::Ident, rest);
    if (t) moved(rest, t->span);
    return t;
}

const TokenTree* Parser::take_keyword(const char* word) { return peek_keyword(word) ? take_ident() : nullptr; }

const TokenTree* Parser::take_punct(char c) {
    Cursor rest;
    const TokenTree* t = cursor_.token(TokenKind::Punct, rest);
    if (!t || t->ch != c) return nullptr;
    moved(rest, t->span);
    return t;
}

bool Parser::take_puncts(const char* s) {
    // Checked as a whole before anything is taken, so an operator that matches only in part is not
    // half consumed.
    if (!peek_puncts(s)) return false;
    for (const char* p = s; *p; ++p) take_punct(*p);
    return true;
}

const TokenTree* Parser::take_literal() {
    Cursor rest;
    const TokenTree* t = cursor_.token(TokenKind::Literal, rest);
    if (t) moved(rest, t->span);
    return t;
}

const TokenTree* Parser::take_lifetime() {
    Cursor rest;
    const TokenTree* t = cursor_.lifetime(rest);
    if (t) moved(rest, t->span);
    return t;
}

// On a mismatch neither this parser nor `inside` changes. On a match this parser moves behind the
// group, whether or not the contents are read.
const TokenTree* Parser::take_group(Delimiter delim, Parser* inside) {
    Cursor in, rest;
    const TokenTree* t = cursor_.group(delim, in, rest);
    if (!t) return nullptr;
    if (inside) *inside = Parser(in);
    moved(rest, t->span);
    return t;
}

// Unlike `take_group`, does not look through an invisible group but takes it as the group.
const TokenTree* Parser::take_any_group(Parser* inside) {
    Cursor in, rest;
    const TokenTree* t = cursor_.any_group(in, rest);
    if (!t) return nullptr;
    if (inside) *inside = Parser(in);
    moved(rest, t->span);
    return t;
}

const TokenTree* Parser::take_token_tree() {
    Cursor rest;
    const TokenTree* t = cursor_.token_tree(rest);
    if (t) moved(rest, t->span);
    return t;
}

}  // namespace faultline

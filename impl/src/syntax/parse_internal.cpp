// The helpers that every part of the parser shares.
#include "syntax/parse_internal.hpp"

namespace faultline {
namespace syntax {
namespace detail {

bool fail_expected(SyntaxError& err, const Parser& p, const char* what) {
    err = expected_error(p.cursor(), what);
    return false;
}

bool fail_at(SyntaxError& err, const Parser& p, const char* message) {
    err = p.error(message);
    return false;
}

bool take_ordinary_ident(Parser& p, TokenTree& out, SyntaxError& err) {
    const TokenTree* ident = p.peek_ident();
    // Checked by peeking, so on failure the token is still unread and the error points at it.
    if (!ident || !is_ordinary_ident(*ident)) return fail_expected(err, p, "identifier");
    out = *p.take_ident();
    return true;
}

bool list_separator(Parser& in, SyntaxError& err) {
    // The end is tested first, so the last element needs no comma; a trailing one is taken, and
    // the caller's loop then finds the end.
    return in.is_empty() || in.take_punct(',') || fail_expected(err, in, "`,`");
}

int word_index(const TokenTree* t, const char* const* words, int count) {
    // Null gives -1, so the result of a peek can be passed unchecked; a raw `r#self` matches no
    // word.
    if (!t || !t->is_ident() || t->raw) return -1;
    for (int i = 0; i < count; ++i)
        if (t->text == words[i]) return i;
    return -1;
}

bool is_path_segment_ident(const TokenTree& t) {
    static const char* const WORDS[] = {"self", "Self", "super", "crate", "$crate"};
    return t.is_ident() && (is_ordinary_ident(t) || word_index(&t, WORDS, 5) >= 0);
}

}  // namespace detail
}  // namespace syntax
}  // namespace faultline

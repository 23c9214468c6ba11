// What the parser's translation units share: the recursive entry points that take a
// nesting depth, and small helpers for errors and spans.
#pragma once

#include "syntax/core.hpp"
#include "syntax/cursor.hpp"
#include "syntax/parse.hpp"
#include "syntax/result.hpp"
#include "syntax/tree.hpp"
#include "syntax/vec.hpp"

// Keeps a function's frame off the recursive path of its caller.
#if defined(__GNUC__) || defined(__clang__)
#define FL_NOINLINE __attribute__((noinline))
#elif defined(_MSC_VER)
#define FL_NOINLINE __declspec(noinline)
#else
#define FL_NOINLINE
#endif

namespace faultline {
namespace syntax {
namespace detail {

// Types and bounds nest by recursion. Each level costs a few small frames, so this stays
// far inside the stack the compiler gives a derive, and far above what real code writes.
constexpr int MAX_DEPTH = 2048;
constexpr const char* TOO_DEEP = "type nested too deeply";

// The span the next token starts a node with: a group's whole span, the token's own span,
// or where the end of input is reported.
inline Span next_span(const Parser& p) {
    const TokenTree* t = p.peek_tree();
    return t ? t->span : p.span();
}

// An identifier that can be a path segment: ordinary, raw, `self`, `Self`, `super`,
// `crate`, or `$crate` from a macro expansion.
bool is_path_segment_ident(const TokenTree& t);

// The recursive descent below returns false and leaves the error in `err`: a status
// object per call would double the stack each nesting level costs.
inline bool fail(SyntaxError& err, SyntaxError e) {
    err = faultline::move(e);
    return false;
}
// `expected_error` at the next token, or `p.error(message)`, into `err`, out of line: the
// parser reports errors at dozens of places, and each inlined error is code to compile.
// `what` is one literal that lists the alternatives ("`,` or `>`"): cheaper at each place
// than a list joined at run time.
bool fail_expected(SyntaxError& err, const Parser& p, const char* what);
bool fail_at(SyntaxError& err, const Parser& p, const char* message);
// Which of `words` the token is (a non-raw identifier with that text), or -1: one call
// in place of a test per keyword.
int word_index(const TokenTree* t, const char* const* words, int count);
// After an element of a list that a group holds, separated by commas: true at the end or
// past a `,`, else "expected `,`".
bool list_separator(Parser& in, SyntaxError& err);
// An identifier that is no keyword, into `out`; "expected identifier" otherwise.
bool take_ordinary_ident(Parser& p, TokenTree& out, SyntaxError& err);

// A type into `ty`, its tokens filled in as it is parsed, nested types in place (no
// copying them up). With `ty` null the type is recognised and stepped over: the same
// tokens accepted and rejected, with the same messages, ending at the same token, and
// nothing built.
bool parse_type_node(Parser& p, Type* ty, bool allow_plus, int depth, SyntaxError& err);
// `a::b<C>::d`, `::a`, with angle-bracketed arguments (`<` or `::<` in a type, only `::<`
// in an expression) and, in a type, parenthesised ones (`Fn(A) -> B`). Into `path`, or
// stepped over when it is null.
bool parse_path_into(Parser& p, Path* path, bool expr_style, int depth, SyntaxError& err);
// `+`-separated bounds (one when !allow_plus); stops, without error, where no bound can
// start, so an empty list is the caller's to reject. Stepped over: `seen` gets SAW_BOUND if
// there was one, SAW_TRAIT if one was a trait.
enum BoundsSeen : int { SAW_BOUND = 1, SAW_TRAIT = 2 };
bool parse_bounds(Parser& p, bool allow_plus, int depth, int& seen, SyntaxError& err);
// `'b + 'c` after `'a:`; possibly empty.
void parse_lifetime_bounds(Parser& p);
// `for<'a, 'b>`, if one is there.
bool parse_binder(Parser& p, SyntaxError& err);
// A literal, `-` literal, `true`/`false` or a block: a const generic argument, taken;
// false, with nothing taken, where none starts.
bool take_const_value(Parser& p);

}  // namespace detail

// The item parsers in the same style, filling the node in place (more in parse.hpp).
bool outer_attributes_into(Parser& p, Vec<Attribute>& attrs, SyntaxError& err);
// The same where nothing reads them (a fn pointer's parameters, a binder's lifetimes).
bool skip_outer_attributes(Parser& p, SyntaxError& err);
// A visibility, stepped over; none is fine.
bool skip_visibility(Parser& p, SyntaxError& err);
// A type without a trailing `+` list, stepped over.
bool skip_type_no_bounds(Parser& p, SyntaxError& err);

}  // namespace syntax
}  // namespace faultline

// Field placeholders in format strings (`{code}`, `{0:?}`) rewritten into named
// arguments bound to the fields, and the discovery of the user's own named arguments.
#pragma once

#include "ast.hpp"
#include "syntax/chars.hpp"
#include "syntax/cstd.hpp"
#include "syntax/cursor.hpp"
#include "syntax/opt.hpp"
#include "syntax/vec.hpp"

namespace faultline {

// Rewrites the record against the fields of its owner. Never fails: a malformed format
// string is left as written for the compiler to report.
void expand_shorthand(Display& display, const Vec<Field>& fields);
// The same for `format`, an enum's record, against the fields of one of its variants, into
// `display` (empty): a variant without a format of its own takes the enum's.
void expand_shorthand(const Display& format, Display& display, const Vec<Field>& fields);

// The run of ASCII digits at the front of `cursor`, which moves past it. Only the tests
// take one on its own; inline, so that no clean build compiles it.
inline Str take_int(StrView& cursor) {
    std::size_t n = 0;
    while (n < cursor.size() && is_digit(cursor[n])) ++n;
    Str digits(cursor.substr(0, n));
    cursor.remove_prefix(n);
    return digits;
}
// An optional `r#` and the run of identifier characters (XID_Continue, read as UTF-8) at
// the front of `cursor`, as an identifier with `span` (keywords accepted). When that text cannot be an identifier
// (`r#`, `r#self`, `r#1`), nothing is returned and `cursor` stays where it was, so the caller can copy the placeholder
// through for the compiler to report.
Opt<TokenTree> take_ident(StrView& cursor, Span span);

struct FmtArguments {
    FlatSet<Str> explicit_names;  // identifier texts, `r#` included
};

FmtArguments explicit_named_args(Parser& input);
// The same for a whole argument list.
FmtArguments explicit_named_args(const TokenStream& arguments);
// Its two ways: the scanner, which fails on an expression it does not know, and the
// fallback. The forms returning a `Result` are the tests' (tests/support/results.cpp).
bool scanned_named_args_into(Parser& input, FmtArguments& args, SyntaxError& err);
void fallback_named_args_into(Parser& input, FmtArguments& args);
Result<FmtArguments> try_explicit_named_args(Parser& input);
Result<FmtArguments> fallback_explicit_named_args(Parser& input);
// The engine's parser reads paths, types and generic arguments but no expressions, so
// named arguments are found by the expression scanner (or, failing that, by the fallback
// that looks only for `, name =`), never by parsing each argument whole.
constexpr bool HAS_FULL_EXPRESSION_PARSER = false;

}  // namespace faultline

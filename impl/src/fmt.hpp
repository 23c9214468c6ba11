// Field placeholders in format strings (`{code}`, `{0:?}`) rewritten into named
// arguments bound to the fields, and the discovery of the user's own named arguments.
#pragma once

#include <cstdint>

#include "ast.hpp"
#include "syntax/chars.hpp"
#include "syntax/cursor.hpp"
#include "syntax/opt.hpp"
#include "syntax/vec.hpp"

namespace faultline {

// Rewrites the record against the fields of its owner. Never fails: a malformed format
// string is left as written for the compiler to report.
void expand_shorthand(Display& display, const Vec<Field>& fields);

// The run of ASCII digits at the front of `cursor`, which moves past it.
Str take_int(StrView& cursor);
// An optional `r#` and the run of identifier characters (XID_Continue, read as UTF-8) at
// the front of `cursor`, as an identifier with `span` (keywords accepted). When that text cannot be an identifier
// (`r#`, `r#self`, `r#1`), nothing is returned and `cursor` stays where it was, so the caller can copy the placeholder
// through for the compiler to report.
Opt<TokenTree> take_ident(StrView& cursor, Span span);

struct FmtArguments {
    FlatSet<Str> explicit_names;  // identifier texts, `r#` included
};

FmtArguments explicit_named_args(Parser& input);
Result<FmtArguments> try_explicit_named_args(Parser& input);
Result<FmtArguments> fallback_explicit_named_args(Parser& input);
// The engine's parser reads paths, types and generic arguments but no expressions, so
// named arguments are found by the expression scanner (or, failing that, by the fallback
// that looks only for `, name =`), never by parsing each argument whole.
constexpr bool HAS_FULL_EXPRESSION_PARSER = false;

}  // namespace faultline

// Field placeholders in format strings (`{code}`, `{0:?}`) rewritten into named
// arguments bound to the fields, and the discovery of the user's own named arguments.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "ast.hpp"
#include "syntax/cursor.hpp"

namespace faultline {

void expand_shorthand(Display& display, const std::vector<Field>& fields);

struct FmtArguments {
    std::set<std::string> explicit_names;  // identifier texts, `r#` included
};

FmtArguments explicit_named_args(Parser& input);
Result<FmtArguments> try_explicit_named_args(Parser& input);
Result<FmtArguments> fallback_explicit_named_args(Parser& input);
bool has_full_expression_parser();

}  // namespace faultline

// Steps over one expression without building a tree, up to a top-level `,` or the end.
#pragma once

#include "syntax/cursor.hpp"

namespace faultline {

Status scan_expr(Parser& input);
// The same with the error in `err`.
bool scan_expr_into(Parser& input, SyntaxError& err);

}  // namespace faultline

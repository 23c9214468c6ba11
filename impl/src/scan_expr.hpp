// Steps over one expression without building a tree, up to a top-level `,` or the end.
#pragma once

#include "syntax/cursor.hpp"

namespace faultline {

// Steps over one expression; false with the error in `err`.
bool scan_expr_into(Parser& input, SyntaxError& err);
// The same as a `Status`, for the tests (tests/support/results.cpp).
Status scan_expr(Parser& input);

}  // namespace faultline

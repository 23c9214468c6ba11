// Steps over one expression without building a tree, up to a top-level `,` or the end.
#pragma once

#include "syntax/cursor.hpp"

namespace faultline {

// Steps over one expression; false with the error in `err`.
bool scan_expr_into(Parser& input, SyntaxError& err);
// The same as a `Status`, for the tests.
inline Status scan_expr(Parser& input) {
    SyntaxError err;
    if (!scan_expr_into(input, err)) return err;
    return success();
}

}  // namespace faultline

// Steps over one expression without building a tree, up to a top-level `,` or the end.
#pragma once

#include "syntax/cursor.hpp"

namespace faultline {

Status scan_expr(Parser& input);

}  // namespace faultline

// The rules on where helper attributes may stand and how they combine.
#pragma once

#include "ast.hpp"
#include "syntax/vec.hpp"

namespace faultline {

Status validate(const Input& input);
bool same_member(const Field& a, const Field& b);
bool contains_non_static_lifetime(const Type& ty);

}  // namespace faultline

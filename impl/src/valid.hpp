// The rules on where helper attributes may stand and how they combine.
#pragma once

#include "ast.hpp"
#include "syntax/vec.hpp"

namespace faultline {

// Whether the model keeps every rule; false with the first broken rule's error in `err`.
bool valid_into(const Input& input, SyntaxError& err);
// The same as a `Status`, for the tests (tests/support/results.cpp).
Status validate(const Input& input);
bool same_member(const Field& a, const Field& b);
bool contains_non_static_lifetime(const Type& ty);

}  // namespace faultline

// What a field's type says about its role; the role lookups themselves are `FieldRoles`'s.
#pragma once

#include "ast.hpp"
#include "syntax/vec.hpp"

namespace faultline {

// `backtrace`, unless it names the same member as the from field `from`: a backtrace
// that arrives with the source.
const Field* distinct_backtrace_field(const Field& backtrace, const Field* from);
// A path type ending in a bare `Backtrace`.
bool type_is_backtrace(const Type& ty);
// The `T` of a path type ending in `Option<T>`, else null.
const Type* type_parameter_of_option(const Type& ty);
inline bool type_is_option(const Type& ty) { return type_parameter_of_option(ty) != nullptr; }

}  // namespace faultline

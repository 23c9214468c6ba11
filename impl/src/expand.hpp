// From a validated model to the generated impls, and the driver around it.
#pragma once

#include "ast.hpp"

namespace faultline {

TokenStream derive(const DeriveInput& input);
Result<TokenStream> try_expand(const DeriveInput& input);
TokenStream fallback(const DeriveInput& input, SyntaxError error);
TokenStream impl_struct(Struct input);
TokenStream impl_enum(Enum input);

// Shared fragments.
TokenStream fields_pat(const std::vector<Field>& fields);
TokenStream from_initializer(const Field& from_field, const Field* backtrace_field);
TokenStream use_as_display(bool uses_as_display);
const Type* type_parameter_of_option(const Type& ty);
bool type_is_option(const Type& ty);
TokenStream unoptional_type(const Type& ty);

}  // namespace faultline

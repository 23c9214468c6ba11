// From a validated model to the generated impls, and the driver around it.
#pragma once

#include "ast.hpp"
#include "generics.hpp"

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

// Pieces whose text the struct and the enum impls share.
// `.as_ref()?` after an `Option` source, nothing otherwise.
TokenStream as_ref_if_option(const Field& source);
// The `std::error::Error` impl around `methods`; adds the `Self: Debug + Display` bounds of
// a generic input after everything the methods inserted.
TokenStream error_impl(const TokenTree& ty, const Generics& generics, InferredBounds& error_bounds,
                       const TokenStream& methods);
// `impl From<$FROM_TY>` building `$CONSTRUCTOR { ... }` from the from field.
TokenStream from_impl(const TokenTree& ty, const Generics& generics, const TokenStream& constructor,
                      const Field& from, const Field* backtrace);

}  // namespace faultline

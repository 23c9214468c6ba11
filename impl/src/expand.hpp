// The driver's public API: from a parsed derive input to the tokens handed back to the
// compiler. The generator's own fragments are in expand_internal.hpp.
#pragma once

#include "ast.hpp"

namespace faultline {

// The generated impls; on a misuse, its compile error and the placeholder impls beside it.
TokenStream derive(const DeriveInput& input);
Result<TokenStream> try_expand(const DeriveInput& input);
TokenStream fallback(const DeriveInput& input, SyntaxError error);

// `::core::compile_error! { "message" }`: the path and `!` at the start span, the brace
// group and the literal at the end span, so the compiler underlines start..end.
TokenStream to_compile_error(const SyntaxError& error);

TokenStream impl_struct(Struct input);
TokenStream impl_enum(Enum input);

}  // namespace faultline

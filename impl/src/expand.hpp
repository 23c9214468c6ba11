// The driver's public API: from a parsed derive input to the tokens handed back to the
// compiler. The generator's own fragments are in expand_internal.hpp.
#pragma once

#include "ast.hpp"

namespace faultline {

// The generated impls; on a misuse, its compile error and the placeholder impls beside it.
TokenStream derive(const DeriveInput& input);
// What `derive` makes of a valid input; false with the error in `err`, for which `derive`
// puts out `fallback`.
bool expand_into(const DeriveInput& input, TokenStream& out, SyntaxError& err);
// The same as a `Result`, for the tests and tools (tests/support/results.cpp).
Result<TokenStream> try_expand(const DeriveInput& input);
TokenStream fallback(const DeriveInput& input, const SyntaxError& error);

// `::core::compile_error! { "message" }`: the path and `!` at the start span, the brace
// group and the literal at the end span, so the compiler underlines start..end.
TokenStream to_compile_error(const SyntaxError& error);

// The impls of a valid model.
TokenStream generate(const Input& model);
// The same for a struct or an enum alone, for the tests.
inline TokenStream impl_struct(Struct input) {
    Input model;
    model.struct_model = faultline::move(input);
    return generate(model);
}
inline TokenStream impl_enum(Enum input) {
    Input model;
    model.is_enum = true;
    model.enum_model = faultline::move(input);
    return generate(model);
}

}  // namespace faultline

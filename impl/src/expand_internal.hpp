// The generator's fragments: every piece of emitted Rust is spelled in an expand*.cpp
// file, including the bindings and arguments that the model's format rewriting places
// into the user's format arguments.
#pragma once

#include "ast.hpp"
#include "generics.hpp"
#include "prop.hpp"
#include "syntax/core.hpp"
#include "syntax/cstd.hpp"
#include "syntax/quote.hpp"
#include "syntax/vec.hpp"

namespace faultline {

// `::core::fmt::$TRAIT_NAME`, call-site spans.
TokenStream render_trait(Trait t);

// `::core::write!(__formatter, "..." , args)` or `__formatter.write_str("...")`.
TokenStream render_display(const Display& display);

// The binding the generated code gives the positional field `index`: `_N`.
TokenTree positional_binding(std::uint32_t index, Span span);
// How the generated `fmt` binds the field: its own identifier, or `_N` at the member's span.
TokenTree field_binding(const Field& field);
// The name of the argument a placeholder is rewritten to: the binding's text, with `r_`
// in front of a raw identifier, which cannot name a format argument.
TokenTree argument_name(const TokenTree& binding, Span span);
// Appends `, name = binding` (without the comma when `comma` is false), and
// `.as_display()` after the binding when `as_display`, all at `span`.
void push_named_argument(TokenStream& arguments, bool comma, const TokenTree& name, const TokenTree& binding,
                         bool as_display, Span span);

// The field of a transparent struct or variant; validation guarantees there is one.
const Field& only_field(const Vec<Field>& fields);
// The `Display` bounds the placeholders ask of fields whose types mention a type parameter.
void insert_display_bounds(InferredBounds& bounds, const Vec<Field>& fields,
                           const FlatSet<Pair<std::size_t, Trait>>& placeholder_bounds);
// The one a transparent input asks of its field: `Display`.
void insert_display_bound(InferredBounds& bounds, const Field& only);

TokenStream fields_pat(const Vec<Field>& fields);
TokenStream from_initializer(const Field& from_field, const Field* backtrace_field);
// The `AsDisplay` import, or nothing. The Display impls spell it in their own templates;
// inline, for the tests, so that no clean build compiles it.
inline TokenStream use_as_display(bool uses_as_display) {
    if (!uses_as_display) return TokenStream{};
    return quote("use faultline::__private::AsDisplay as _;");
}
TokenStream unoptional_type(const Type& ty);

// `.as_ref()?` after an `Option` source, nothing otherwise.
TokenStream as_ref_if_option(const Field& source);
// The `std::error::Error` impl around `methods`; adds the `Self: Debug + Display` bounds of
// a generic input after everything the methods inserted.
TokenStream error_impl(const TokenTree& ty, const Generics& generics, InferredBounds& error_bounds,
                       TokenStream&& methods);
// The `Display` impl, appended to `out`: `fn_attributes` stand before `fn fmt`, `body` is its body.
void display_impl_with(TokenStream& out, const TokenTree& ty, const Generics& generics,
                       const InferredBounds& display_bounds, TokenStream&& fn_attributes, TokenStream&& body);
// `impl From<$FROM_TY>` building `$CONSTRUCTOR { ... }` from the from field, appended to `out`.
void from_impl(TokenStream& out, const TokenTree& ty, const Generics& generics, TokenStream&& constructor,
               const Field& from, const Field* backtrace);
// The pieces of the impls for each kind of input, from expand_struct.cpp and
// expand_enum.cpp; the driver puts them together in the same order for both. Each is
// appended to `out`, and nothing is when the input needs none.
void source_method(TokenStream& out, const Struct& input, InferredBounds& error_bounds);
void source_method(TokenStream& out, const Enum& input, InferredBounds& error_bounds);
void provide_method(TokenStream& out, const Struct& input);
void provide_method(TokenStream& out, const Enum& input);
void display_impl(TokenStream& out, const Struct& input);
void display_impl(TokenStream& out, const Enum& input);
void from_impls(TokenStream& out, const Struct& input);
void from_impls(TokenStream& out, const Enum& input);

}  // namespace faultline

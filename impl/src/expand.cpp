// The driver: model, validate, generate (the impls of a struct and of an enum put together
// in one order); and the placeholder impls that stand beside an error so the user sees
// that error alone, not a cascade of missing-trait errors.
#include "expand.hpp"

#include "expand_internal.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"
#include "valid.hpp"

namespace faultline {

// Named, not anonymous: impl/build.rs compiles neighbouring files as one unit, where
// their helpers (several share names) must not meet.
namespace expand_local {

// `Error` (with the `source` and `provide` methods), then `Display`, then the `From` impls.
template <typename Input>
TokenStream generate(const Input& input) {
    InferredBounds error_bounds;
    TokenStream methods = source_method(input, error_bounds);
    methods.append(provide_method(input));
    TokenStream out = error_impl(input.name, *input.generics, error_bounds, methods);
    out.append(display_impl(input));
    out.append(from_impls(input));
    return out;
}

}  // namespace expand_local

TokenStream impl_struct(Struct input) { return expand_local::generate(input); }
TokenStream impl_enum(Enum input) { return expand_local::generate(input); }

bool expand_into(const DeriveInput& input, TokenStream& out, SyntaxError& err) {
    Input model;
    if (!input_into(input, model, err) || !valid_into(model, err)) return false;
    out = model.is_enum ? expand_local::generate(model.enum_model) : expand_local::generate(model.struct_model);
    return true;
}

TokenStream derive(const DeriveInput& input) {
    TokenStream out;
    SyntaxError err;
    if (expand_into(input, out, err)) return out;
    return fallback(input, faultline::move(err));
}

TokenStream to_compile_error(const SyntaxError& error) {
    TokenStream message;
    message.push(make_literal(quote_string(error.message), error.end));
    TokenTree body = make_group(Delimiter::Brace, faultline::move(message), error.end);
    return quote("::core::compile_error! $BODY", {{"BODY", body}}, error.start);
}

TokenStream fallback(const DeriveInput& input, SyntaxError error) {
    TokenStream ty;
    ty.push(input.ident);
    TokenStream impl_gen = syntax::impl_generics(input.generics);
    TokenStream ty_gen = syntax::type_generics(input.generics);
    TokenStream where = syntax::where_clause_tokens(input.generics.where_clause);
    TokenStream predicates;
    if (!where.empty()) {
        const auto& clause = *input.generics.where_clause;
        for (std::size_t i = 0; i < clause.predicates.size(); ++i) {
            if (i) predicates.push(make_punct(','));
            predicates.append(clause.predicates[i].tokens);
        }
        predicates.push(make_punct(','));
    }

    TokenStream out = to_compile_error(error);
    quote_into(out,
               "#[allow(unused_qualifications)]"
               "#[automatically_derived]"
               "impl $IMPL_GENERICS std::error::Error for $TY $TY_GENERICS "
               "where $PREDICATES for<'workaround> $TY $TY_GENERICS: ::core::fmt::Debug, {}"
               "#[allow(unused_qualifications)]"
               "#[automatically_derived]"
               "impl $IMPL_GENERICS ::core::fmt::Display for $TY $TY_GENERICS $WHERE {"
               "    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
               "        ::core::unreachable!()"
               "    }"
               "}",
               {{"IMPL_GENERICS", impl_gen},
                {"TY", ty},
                {"TY_GENERICS", ty_gen},
                {"PREDICATES", predicates},
                {"WHERE", where}});
    return out;
}

}  // namespace faultline

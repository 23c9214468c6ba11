// The driver: model, validate, generate (the impls of a struct and of an enum put together
// in one order); and the placeholder impls that stand beside an error so the user sees
// that error alone, not a cascade of missing-trait errors.
#include "expand.hpp"

#include "expand_internal.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"
#include "valid.hpp"

namespace faultline {

// `Error` (with the `source` and `provide` methods), then `Display`, then the `From` impls.
// One function for both kinds of model rather than a template instantiated for each.
TokenStream generate(const Input& model) {
    const Struct& s = model.struct_model;
    const Enum& e = model.enum_model;
    bool is_enum = model.is_enum;
    InferredBounds error_bounds;
    TokenStream methods;
    if (is_enum) {
        source_method(methods, e, error_bounds);
        provide_method(methods, e);
    } else {
        source_method(methods, s, error_bounds);
        provide_method(methods, s);
    }
    TokenStream out = is_enum ? error_impl(e.name, *e.generics, error_bounds, faultline::move(methods))
                              : error_impl(s.name, *s.generics, error_bounds, faultline::move(methods));
    if (is_enum) {
        display_impl(out, e);
        from_impls(out, e);
    } else {
        display_impl(out, s);
        from_impls(out, s);
    }
    return out;
}

bool expand_into(const DeriveInput& input, TokenStream& out, SyntaxError& err) {
    // Left to the arena, when there is one, like the parsed input (lib.cpp).
    alignas(Input) unsigned char model_bytes[sizeof(Input)];
    Input& model = *new (model_bytes) Input;
    bool ok = input_into(input, model, err) && valid_into(model, err);
    if (ok) out = generate(model);
    if (!in_arena()) model.~Input();
    return ok;
}

TokenStream derive(const DeriveInput& input) {
    TokenStream out;
    SyntaxError err;
    if (expand_into(input, out, err)) return out;
    return fallback(input, err);
}

TokenStream to_compile_error(const SyntaxError& error) {
    TokenStream message;
    message.push(make_literal(quote_string(error.message), error.end));
    TokenTree body = make_group(Delimiter::Brace, faultline::move(message), error.end);
    return quote("::core::compile_error! $BODY", {{"BODY", body}}, error.start);
}

TokenStream fallback(const DeriveInput& input, const SyntaxError& error) {
    TokenStream ty;
    ty.trees.push_back(input.ident);
    TokenStream impl_gen = syntax::impl_generics(input.generics);
    TokenStream ty_gen = syntax::type_generics(input.generics);
    TokenStream where = syntax::where_clause_tokens(input.generics.where_clause);
    TokenStream predicates;
    if (!where.empty()) {
        const auto& clause = input.generics.where_clause;
        for (std::size_t i = 0; i < clause.predicates.size(); ++i) {
            if (i) predicates.trees.emplace_back().ch = ',';  // a blank tree is punctuation, alone
            predicates.append(clause.predicates[i].tokens);
        }
        predicates.trees.emplace_back().ch = ',';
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
                {"PREDICATES", faultline::move(predicates)},
                {"WHERE", faultline::move(where)}});
    return out;
}

}  // namespace faultline

// The impls generated for a struct: `std::error::Error`, then `Display`, then `From`.
#include <stdexcept>
#include <utility>

#include "expand.hpp"
#include "generics.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"

namespace faultline {
namespace expand_struct_local {

// `self` is hygienic: it names the generated method's receiver only with that method's
// (call-site) span, whatever span the expression around it carries to place errors.
TokenTree receiver() { return make_ident("self"); }

// Offering the struct's own backtrace to the request. The argument carries the field
// type's span, so a field that is no Backtrace is reported at its type, not at the derive.
TokenStream self_provide(const Field& backtrace, const TokenStream& request) {
    Span at = backtrace.field_type->span.first;
    if (type_is_option(*backtrace.field_type))
        return quote(
            "if let ::core::option::Option::Some($BINDING) = &$SELF.$BACKTRACE {"
            "    $REQUEST.provide_ref::<std::backtrace::Backtrace>($BINDING);"
            "}",
            {{"BINDING", quote("backtrace", {}, at)},
             {"SELF", receiver()},
             {"BACKTRACE", backtrace.member.token()},
             {"REQUEST", request}});
    // Every token of `&self.field` resolves at the call site (`self` is hygienic) and
    // stands where the user wrote the field, so the argument's error points there.
    TokenTree member = backtrace.member.token();
    member.span = located_at_call_site(member.span);
    return quote("$REQUEST.provide_ref::<std::backtrace::Backtrace>($ARGUMENT);",
                 {{"ARGUMENT", quote("&self.$BACKTRACE", {{"BACKTRACE", member}}, located_at_call_site(at))},
                  {"REQUEST", request}});
}

// Forwarding the request to the source, at the source member's span.
TokenStream source_provide(const Field& source, const TokenStream& request) {
    Span span = member_span(source.member);
    if (type_is_option(*source.field_type))
        return quote(
            "if let ::core::option::Option::Some(source) = &$SELF.$SOURCE {"
            "    source.faultline_provide($REQUEST);"
            "}",
            {{"SELF", receiver()}, {"SOURCE", source.member.token()}, {"REQUEST", request}}, span);
    return quote("$SELF.$SOURCE.faultline_provide($REQUEST);",
                 {{"SELF", receiver()}, {"SOURCE", source.member.token()}, {"REQUEST", request}}, span);
}

const Field& only_field(const Struct& input) {
    if (input.fields.empty()) throw std::logic_error("internal error: transparent struct without a field");
    return input.fields.front();
}

}  // namespace expand_struct_local

TokenStream impl_struct(Struct input) {
    namespace local = expand_struct_local;
    const Generics& generics = *input.generics;
    TokenStream impl_generics = syntax::impl_generics(generics);
    TokenStream ty_generics = syntax::type_generics(generics);
    const TokenTree& ty = input.name;
    InferredBounds error_bounds;

    const Field* source = input.source_field();
    const Field* backtrace = input.backtrace_field();
    const Field* from = input.from_field();

    TokenStream source_method;
    {
        TokenStream body;
        if (input.attrs.transparent) {
            const Field& only = local::only_field(input);
            if (only.uses_type_parameter) error_bounds.insert(*only.field_type, quote("std::error::Error"));
            body = quote("std::error::Error::source($SELF.$ONLY_FIELD.as_dyn_error())",
                         {{"SELF", local::receiver()}, {"ONLY_FIELD", only.member.token()}},
                         input.attrs.transparent->keyword_span);
        } else if (source) {
            if (source->uses_type_parameter)
                error_bounds.insert(unoptional_type(*source->field_type), quote("std::error::Error + 'static"));
            TokenStream dyn_error = quote("$SELF.$SOURCE $AS_REF.as_dyn_error()",
                                          {{"SELF", local::receiver()},
                                           {"SOURCE", source->member.token()},
                                           {"AS_REF", as_ref_if_option(*source)}},
                                          source->source_span());
            body = quote("::core::option::Option::Some($DYN_ERROR)", {{"DYN_ERROR", dyn_error}});
        }
        if (!body.empty())
            // The struct's fields are read directly here, not through a binding, so a
            // deprecated field would warn in the user's crate without this allow.
            source_method = quote(
                "#[allow(deprecated)]"
                "fn source(&self) -> ::core::option::Option<&(dyn std::error::Error + 'static)> {"
                "    use faultline::__private::AsDynError as _;"
                "    $SOURCE_BODY"
                "}",
                {{"SOURCE_BODY", body}});
    }

    TokenStream provide_method;
    if (backtrace) {
        TokenStream request = quote("request");
        TokenStream body;
        if (source) {
            TokenStream self_provide;
            if (source->member != backtrace->member) self_provide = local::self_provide(*backtrace, request);
            body = quote(
                "use faultline::__private::FaultlineProvide as _;"
                "$SOURCE_PROVIDE"
                "$SELF_PROVIDE",
                {{"SOURCE_PROVIDE", local::source_provide(*source, request)}, {"SELF_PROVIDE", self_provide}});
        } else {
            body = local::self_provide(*backtrace, request);
        }
        provide_method = quote(
            "#[allow(deprecated)]"
            "fn provide<'_request>(&'_request self, $REQUEST: &mut std::error::Request<'_request>) {"
            "    $PROVIDE_BODY"
            "}",
            {{"REQUEST", request}, {"PROVIDE_BODY", body}});
    }

    TokenStream display_impl;
    {
        FlatSet<std::pair<std::size_t, Trait>> display_pairs;
        TokenStream body;
        TokenStream allow_deprecated;
        if (input.attrs.transparent) {
            display_pairs.insert({0, Trait::Display});
            body = quote("::core::fmt::Display::fmt(&self.$ONLY_FIELD, __formatter)",
                         {{"ONLY_FIELD", local::only_field(input).member.token()}});
            allow_deprecated = quote("#[allow(deprecated)]");
        } else if (input.attrs.display) {
            const Display& display = *input.attrs.display;
            display_pairs = display.placeholder_bounds;
            body = quote(
                "$USE_AS_DISPLAY"
                "#[allow(unused_variables, deprecated)]"
                "let Self $PAT = self;"
                "$DISPLAY",
                {{"USE_AS_DISPLAY", use_as_display(display.uses_as_display)},
                 {"PAT", fields_pat(input.fields)},
                 {"DISPLAY", render_display(display)}});
        }
        if (!body.empty()) {
            InferredBounds display_bounds;
            for (const auto& pair : display_pairs) {
                if (pair.first >= input.fields.size())
                    throw std::logic_error("internal error: display placeholder names a missing field");
                const Field& field = input.fields[pair.first];
                if (field.uses_type_parameter) display_bounds.insert(*field.field_type, pair.second);
            }
            display_impl = quote(
                "#[allow(unused_qualifications)]"
                "#[automatically_derived]"
                "impl $IMPL_GENERICS ::core::fmt::Display for $TY $TY_GENERICS $DISPLAY_WHERE {"
                "    #[allow(clippy::used_underscore_binding)]"
                "    $ALLOW_DEPRECATED"
                "    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
                "        $DISPLAY_BODY"
                "    }"
                "}",
                {{"IMPL_GENERICS", impl_generics},
                 {"TY", ty},
                 {"TY_GENERICS", ty_generics},
                 {"DISPLAY_WHERE", display_bounds.augment_where_clause(generics)},
                 {"ALLOW_DEPRECATED", allow_deprecated},
                 {"DISPLAY_BODY", body}});
        }
    }

    TokenStream from_tokens;
    if (from) {
        // A backtrace that is the from field itself arrives with the source; only a
        // separate one is captured anew.
        TokenStream constructor;
        constructor.push(ty);
        from_tokens = from_impl(ty, generics, constructor, *from, input.distinct_backtrace_field());
    }

    TokenStream methods = std::move(source_method);
    methods.append(std::move(provide_method));
    TokenStream out = error_impl(ty, generics, error_bounds, methods);
    out.append(std::move(display_impl));
    out.append(std::move(from_tokens));
    return out;
}

}  // namespace faultline

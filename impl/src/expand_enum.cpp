// The impls generated for an enum: one `match self` per method with an arm per variant,
// bounds gathered across all variants.
#include "expand.hpp"
#include "expand_internal.hpp"
#include "syntax/core.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"

namespace faultline {
// Named, not anonymous: impl/build.rs compiles neighbouring files as one unit, where
// their helpers (several share names) must not meet.
namespace expand_enum_local {

void source_arm(TokenStream& arms, const TokenTree& ty, const Variant& variant, InferredBounds& error_bounds) {
    static const char* const FORMS[] = {
        "$TY::$VARIANT {$MEMBER: $BINDING} => $VALUE,",
        "$TY::$VARIANT {$MEMBER: $BINDING, ..} => ::core::option::Option::Some($VALUE),",
        "$TY::$VARIANT {..} => ::core::option::Option::None,",
    };
    bool transparent = variant.attrs.transparent.has_value();
    const Field* field = transparent ? &only_field(variant.fields) : variant.source_field();
    if (!field) return quote_into(arms, FORMS[2], {{"TY", ty}, {"VARIANT", variant.name}});
    if (field->uses_type_parameter) {
        if (transparent)
            error_bounds.insert(*field->field_type, quote("std::error::Error"));
        else
            error_bounds.insert(unoptional_type(*field->field_type), quote("std::error::Error + 'static"));
    }
    // The binding is one call-site token in the pattern and in its use: with the keyword's
    // span the use would not see the binding when the attribute comes from another macro
    // context.
    TokenTree binding = make_ident(transparent ? "transparent" : "source");
    TokenStream value = transparent
                            ? quote("std::error::Error::source($BINDING.as_dyn_error())", {{"BINDING", binding}},
                                    variant.attrs.transparent->keyword_span)
                            : quote("$SOURCE $AS_REF.as_dyn_error()",
                                    {{"SOURCE", binding}, {"AS_REF", as_ref_if_option(*field)}}, field->source_span());
    return quote_into(arms, FORMS[transparent ? 0 : 1],
                      {{"TY", ty},
                       {"VARIANT", variant.name},
                       {"MEMBER", field->member.token()},
                       {"BINDING", binding},
                       {"VALUE", faultline::move(value)}});
}

// Forwarding the request to the source bound as `source`, at span `span`.
TokenStream source_provide(const Field& source, Span span, const TokenStream& request) {
    static const char* const FORMS[] = {
        "$BINDING.faultline_provide($REQUEST);",
        "if let ::core::option::Option::Some(source) = $BINDING {"
        "    source.faultline_provide($REQUEST);"
        "}",
    };
    return quote(FORMS[type_is_option(*source.field_type) ? 1 : 0],
                 {{"BINDING", make_ident("source")}, {"REQUEST", request}}, span);
}

// The variant's own backtrace is bound as `backtrace` with the field type's span, so a
// field that is no Backtrace is reported at its type, not at the derive. Binding and uses
// share the span, so they resolve to each other wherever the type came from. A field
// itself named `backtrace` keeps the call site: `backtrace: backtrace` in the user's own
// spans would draw the shorthand-pattern lint.
TokenStream backtrace_binding(const Field& backtrace) {
    TokenTree member = backtrace.member.token();
    bool same_name = member.is_ident() && member.text == "backtrace";
    return quote("backtrace", {}, same_name ? CALL_SITE : backtrace.field_type->span.first);
}

// Offering the variant's own backtrace, bound as above, to the request.
TokenStream self_provide(const Field& backtrace, const TokenStream& request) {
    static const char* const FORMS[] = {
        "$REQUEST.provide_ref::<std::backtrace::Backtrace>($BINDING);",
        "if let ::core::option::Option::Some($BINDING) = $BINDING {"
        "    $REQUEST.provide_ref::<std::backtrace::Backtrace>($BINDING);"
        "}",
    };
    return quote(FORMS[type_is_option(*backtrace.field_type) ? 1 : 0],
                 {{"BINDING", backtrace_binding(backtrace)}, {"REQUEST", request}});
}

void provide_arm(TokenStream& arms, const TokenTree& ty, const Variant& variant, const TokenStream& request) {
    const Field* backtrace = variant.backtrace_field();
    const Field* source = variant.source_field();
    if (!backtrace) return quote_into(arms, "$TY::$VARIANT {..} => {}", {{"TY", ty}, {"VARIANT", variant.name}});
    static const char* const FORMS[] = {
        // A backtrace found by its type sits beside the source, and the source may carry a
        // deeper one: offer the source's first, then our own.
        "$TY::$VARIANT {$BACKTRACE: $BINDING, $SOURCE: source, ..} => {"
        "    use faultline::__private::FaultlineProvide as _;"
        "    $SOURCE_PROVIDE"
        "    $SELF_PROVIDE"
        "}",
        // The source is the backtrace.
        "$TY::$VARIANT {$BACKTRACE: source, ..} => {"
        "    use faultline::__private::FaultlineProvide as _;"
        "    $SOURCE_PROVIDE"
        "}",
        "$TY::$VARIANT {$BACKTRACE: $BINDING, ..} => { $SELF_PROVIDE }",
    };
    int form = !source ? 2 : !backtrace->attrs.backtrace ? 0 : source->member == backtrace->member ? 1 : 2;
    TokenStream binding;
    TokenStream source_provided;
    TokenStream self_provided;
    if (form != 1) binding = backtrace_binding(*backtrace);
    if (form != 2)
        source_provided = source_provide(*source, member_span(form == 0 ? source->member : backtrace->member), request);
    if (form != 1) self_provided = self_provide(*backtrace, request);
    return quote_into(arms, FORMS[form],
                      {{"TY", ty},
                       {"VARIANT", variant.name},
                       {"BACKTRACE", backtrace->member.token()},
                       {"BINDING", faultline::move(binding)},
                       {"SOURCE", source ? source->member.token() : TokenTree()},
                       {"SOURCE_PROVIDE", faultline::move(source_provided)},
                       {"SELF_PROVIDE", faultline::move(self_provided)}});
}

void display_arm(TokenStream& arms, const TokenTree& ty, const Variant& variant, InferredBounds& display_bounds) {
    TokenStream display;
    if (variant.attrs.display) {
        display = render_display(*variant.attrs.display);
        insert_display_bounds(display_bounds, variant.fields, variant.attrs.display->placeholder_bounds);
    } else {
        // Validation leaves only transparent variants without a display record here.
        const Field& only = only_field(variant.fields);
        quote_into(display, "::core::fmt::Display::fmt($ONLY_FIELD, __formatter)",
                   {{"ONLY_FIELD", field_binding(only)}});
        insert_display_bound(display_bounds, only);
    }
    return quote_into(arms, "$TY::$VARIANT $PAT => $DISPLAY,",
                      {{"TY", ty},
                       {"VARIANT", variant.name},
                       {"PAT", fields_pat(variant.fields)},
                       {"DISPLAY", faultline::move(display)}});
}

}  // namespace expand_enum_local

void source_method(TokenStream& out, const Enum& input, InferredBounds& error_bounds) {
    namespace local = expand_enum_local;
    if (!input.has_source()) return;
    TokenStream arms;
    for (const Variant& variant : input.variants) local::source_arm(arms, input.name, variant, error_bounds);
    quote_into(out,
               "fn source(&self) -> ::core::option::Option<&(dyn std::error::Error + 'static)> {"
               "    use faultline::__private::AsDynError as _;"
               "    #[allow(deprecated)]"
               "    match self {"
               "        $SOURCE_ARMS"
               "    }"
               "}",
               {{"SOURCE_ARMS", faultline::move(arms)}});
}

void provide_method(TokenStream& out, const Enum& input) {
    namespace local = expand_enum_local;
    if (!input.has_backtrace()) return;
    TokenStream request = quote("request");
    TokenStream arms;
    for (const Variant& variant : input.variants) local::provide_arm(arms, input.name, variant, request);
    quote_into(out,
               "fn provide<'_request>(&'_request self, $REQUEST: &mut std::error::Request<'_request>) {"
               "    #[allow(deprecated)]"
               "    match self {"
               "        $PROVIDE_ARMS"
               "    }"
               "}",
               {{"REQUEST", request}, {"PROVIDE_ARMS", faultline::move(arms)}});
}

void display_impl(TokenStream& out, const Enum& input) {
    namespace local = expand_enum_local;
    if (!input.has_display()) return;
    InferredBounds display_bounds;
    bool uses_as_display = false;
    for (const Variant& variant : input.variants)
        if (variant.attrs.display && variant.attrs.display->uses_as_display) uses_as_display = true;
    // Without and with the `AsDisplay` import that bare `{field}` placeholders need; an
    // enum without variants has no value to match on, and `match *self {}` is the empty
    // match the compiler accepts for an uninhabited type.
    static const char* const BODIES[] = {
        "#[allow(unused_variables, deprecated, clippy::used_underscore_binding)]"
        "match self { $DISPLAY_ARMS }",
        "#[allow(unused_variables, deprecated, clippy::used_underscore_binding)]"
        "match * self { $DISPLAY_ARMS }",
        "use faultline::__private::AsDisplay as _; "
        "#[allow(unused_variables, deprecated, clippy::used_underscore_binding)]"
        "match self { $DISPLAY_ARMS }",
        "use faultline::__private::AsDisplay as _; "
        "#[allow(unused_variables, deprecated, clippy::used_underscore_binding)]"
        "match * self { $DISPLAY_ARMS }",
    };
    TokenStream arms;
    for (const Variant& variant : input.variants) local::display_arm(arms, input.name, variant, display_bounds);
    TokenStream body = quote(BODIES[(uses_as_display ? 2 : 0) + (input.variants.empty() ? 1 : 0)],
                             {{"DISPLAY_ARMS", faultline::move(arms)}});
    display_impl_with(out, input.name, *input.generics, display_bounds, TokenStream{}, faultline::move(body));
}

void from_impls(TokenStream& out, const Enum& input) {
    for (const Variant& variant : input.variants) {
        if (const Field* from = variant.from_field()) {
            TokenStream constructor = quote("$TY::$VARIANT", {{"TY", input.name}, {"VARIANT", variant.name}});
            from_impl(out, input.name, *input.generics, faultline::move(constructor), *from,
                      variant.distinct_backtrace_field());
        }
    }
}

}  // namespace faultline

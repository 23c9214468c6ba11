// The pieces of the impls generated for a struct: the `source` and `provide` methods,
// the `Display` impl and the `From` impl.
#include "expand.hpp"
#include "expand_internal.hpp"
#include "syntax/core.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"

namespace faultline {
// Named, not anonymous: impl/build.rs compiles neighbouring files as one unit, where
// their helpers (several share names) must not meet.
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
    static const char* const FORMS[] = {
        "$SELF.$SOURCE.faultline_provide($REQUEST);",
        "if let ::core::option::Option::Some(source) = &$SELF.$SOURCE {"
        "    source.faultline_provide($REQUEST);"
        "}",
    };
    return quote(FORMS[type_is_option(*source.field_type) ? 1 : 0],
                 {{"SELF", receiver()}, {"SOURCE", source.member.token()}, {"REQUEST", request}},
                 member_span(source.member));
}

// The struct's fields are read directly here, not through a binding, so a deprecated
// field would warn in the user's crate without the allow.
}  // namespace expand_struct_local

void source_method(TokenStream& out, const Struct& input, InferredBounds& error_bounds) {
    namespace local = expand_struct_local;
    bool transparent = input.attrs.transparent.has_value();
    const Field* field = transparent ? &only_field(input.fields) : input.source_field();
    if (!field) return;
    if (field->uses_type_parameter) {
        if (transparent)
            error_bounds.insert(*field->field_type, quote("std::error::Error"));
        else
            error_bounds.insert(unoptional_type(*field->field_type), quote("std::error::Error + 'static"));
    }
    static const char* const VALUES[] = {
        "std::error::Error::source($SELF.$MEMBER.as_dyn_error())",
        "$SELF.$MEMBER $AS_REF.as_dyn_error()",
    };
    static const char* const FORMS[] = {
        "#[allow(deprecated)]"
        "fn source(&self) -> ::core::option::Option<&(dyn std::error::Error + 'static)> {"
        "    use faultline::__private::AsDynError as _;"
        "    $VALUE"
        "}",
        "#[allow(deprecated)]"
        "fn source(&self) -> ::core::option::Option<&(dyn std::error::Error + 'static)> {"
        "    use faultline::__private::AsDynError as _;"
        "    ::core::option::Option::Some($VALUE)"
        "}",
    };
    TokenStream value = quote(VALUES[transparent ? 0 : 1],
                              {{"SELF", local::receiver()},
                               {"MEMBER", field->member.token()},
                               {"AS_REF", transparent ? TokenStream{} : as_ref_if_option(*field)}},
                              transparent ? input.attrs.transparent->keyword_span : field->source_span());
    quote_into(out, FORMS[transparent ? 0 : 1], {{"VALUE", faultline::move(value)}});
}

void provide_method(TokenStream& out, const Struct& input) {
    namespace local = expand_struct_local;
    const Field* backtrace = input.backtrace_field();
    if (!backtrace) return;
    const Field* source = input.source_field();
    TokenStream request = quote("request");
    TokenStream body;
    if (source) {
        TokenStream own;
        if (source->member != backtrace->member) own = local::self_provide(*backtrace, request);
        quote_into(
            body,
            "use faultline::__private::FaultlineProvide as _;"
            "$SOURCE_PROVIDE"
            "$SELF_PROVIDE",
            {{"SOURCE_PROVIDE", local::source_provide(*source, request)}, {"SELF_PROVIDE", faultline::move(own)}});
    } else {
        body = local::self_provide(*backtrace, request);
    }
    quote_into(out,
               "#[allow(deprecated)]"
               "fn provide<'_request>(&'_request self, $REQUEST: &mut std::error::Request<'_request>) {"
               "    $PROVIDE_BODY"
               "}",
               {{"REQUEST", request}, {"PROVIDE_BODY", faultline::move(body)}});
}

void display_impl(TokenStream& out, const Struct& input) {
    // Without and with the `AsDisplay` import that bare `{field}` placeholders need.
    static const char* const BODIES[] = {
        "#[allow(unused_variables, deprecated)]"
        "let Self $PAT = self;"
        "$DISPLAY",
        "use faultline::__private::AsDisplay as _; "
        "#[allow(unused_variables, deprecated)]"
        "let Self $PAT = self;"
        "$DISPLAY",
    };
    InferredBounds display_bounds;
    TokenStream body;
    bool transparent = input.attrs.transparent.has_value();
    if (transparent) {
        const Field& only = only_field(input.fields);
        insert_display_bound(display_bounds, only);
        quote_into(body, "::core::fmt::Display::fmt(&self.$ONLY_FIELD, __formatter)",
                   {{"ONLY_FIELD", only.member.token()}});
    } else if (input.attrs.display) {
        const Display& display = *input.attrs.display;
        insert_display_bounds(display_bounds, input.fields, display.placeholder_bounds);
        quote_into(body, BODIES[display.uses_as_display ? 1 : 0],
                   {{"PAT", fields_pat(input.fields)}, {"DISPLAY", render_display(display)}});
    } else {
        return;
    }
    display_impl_with(out, input.name, *input.generics, display_bounds,
                      quote(transparent ? "#[allow(clippy::used_underscore_binding)] #[allow(deprecated)]"
                                        : "#[allow(clippy::used_underscore_binding)]"),
                      faultline::move(body));
}

void from_impls(TokenStream& out, const Struct& input) {
    const Field* from = input.from_field();
    if (!from) return;
    // A backtrace that is the from field itself arrives with the source; only a separate
    // one is captured anew.
    TokenStream constructor;
    constructor.trees.push_back(input.name);
    from_impl(out, input.name, *input.generics, faultline::move(constructor), *from, input.distinct_backtrace_field());
}

}  // namespace faultline

// Fragments the struct and enum generators share: the display call, trait paths, field
// bindings and patterns, the format arguments added for placeholders, the impl headers,
// `From` bodies, the `AsDisplay` import, and the recognition of `Option<T>` fields.

#include "expand_internal.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"

namespace faultline {
// Named, not anonymous: impl/build.rs compiles neighbouring files as one unit, where
// their helpers (several share names) must not meet.
namespace expand_helpers_local {

// Each trait's path as a whole template: no identifier built and dropped per bound.
const char* const TRAIT_PATHS[] = {
    "::core::fmt::Debug",    "::core::fmt::Display",  "::core::fmt::Octal",
    "::core::fmt::LowerHex", "::core::fmt::UpperHex", "::core::fmt::Pointer",
    "::core::fmt::Binary",   "::core::fmt::LowerExp", "::core::fmt::UpperExp",
};

}  // namespace expand_helpers_local

TokenStream render_trait(Trait t) { return quote(expand_helpers_local::TRAIT_PATHS[static_cast<std::size_t>(t)]); }

TokenStream render_display(const Display& display) {
    static const char* const FORMS[] = {
        "__formatter.write_str($FORMAT_STRING)",
        "::core::write!(__formatter, $FORMAT_STRING $ARGUMENTS)",
    };
    return quote(FORMS[display.needs_write_macro ? 1 : 0],
                 {{"FORMAT_STRING", display.format_string}, {"ARGUMENTS", display.arguments}});
}

TokenTree positional_binding(std::uint32_t index, Span span) { return make_ident("_" + decimal(index), span); }

TokenTree field_binding(const Field& field) {
    if (field.member.named()) return *field.member.ident;
    return positional_binding(field.member.index, member_span(field.member));
}

TokenTree argument_name(const TokenTree& binding, Span span) {
    return binding.raw ? make_ident("r_" + binding.text, span) : make_ident(binding.text, span);
}

void push_named_argument(TokenStream& arguments, bool comma, const TokenTree& name, const TokenTree& binding,
                         bool as_display, Span span) {
    static const char* const FORMS[] = {
        "$NAME = $BINDING",
        ", $NAME = $BINDING",
        "$NAME = $BINDING.as_display()",
        ", $NAME = $BINDING.as_display()",
    };
    quote_into(arguments, FORMS[(comma ? 1 : 0) + (as_display ? 2 : 0)], {{"NAME", name}, {"BINDING", binding}}, span);
}

const Field& only_field(const Vec<Field>& fields) {
    if (fields.empty()) internal_error("internal error: transparent input without a field");
    return fields.front();
}

void insert_display_bounds(InferredBounds& bounds, const Vec<Field>& fields,
                           const FlatSet<Pair<std::size_t, Trait>>& placeholder_bounds) {
    for (const auto& pair : placeholder_bounds) {
        if (pair.first >= fields.size()) internal_error("internal error: display placeholder names a missing field");
        const Field& field = fields[pair.first];
        if (field.uses_type_parameter) bounds.insert(field.field_type->tokens, pair.second);
    }
}

void insert_display_bound(InferredBounds& bounds, const Field& only) {
    if (only.uses_type_parameter) bounds.insert(only.field_type->tokens, Trait::Display);
}

TokenStream unoptional_type(const Type& ty) {
    const Type* inner = type_parameter_of_option(ty);
    return inner ? inner->tokens : ty.tokens;
}

TokenStream fields_pat(const Vec<Field>& fields) {
    TokenStream members;
    if (fields.empty()) return quote("{}");
    bool named = fields.front().member.named();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Member& member = fields[i].member;
        if (member.named() != named) internal_error("internal error: named and positional fields in one field list");
        if (i) members.trees.emplace_back().ch = ',';  // a blank tree is punctuation, alone
        // Positional fields as the `_N` names the display format's rewritten placeholders refer to.
        members.push(field_binding(fields[i]));
    }
    // The group around them made in place: no template read for one pair of delimiters.
    TokenStream pat;
    TokenTree& group = pat.trees.emplace_back();
    group.kind = TokenKind::Group;
    group.delim = named ? Delimiter::Brace : Delimiter::Parenthesis;
    new (&group.inner)
        Rc<const TokenStream>(make_rc<const TokenStream>(faultline::move(members)));  // over the blank one
    return pat;
}

TokenStream from_initializer(const Field& from_field, const Field* backtrace_field) {
    static const char* const SOURCES[] = {"source", "::core::option::Option::Some(source)"};
    static const char* const BACKTRACES[] = {
        "$BACKTRACE: ::core::convert::From::from(std::backtrace::Backtrace::capture()),",
        "$BACKTRACE: ::core::option::Option::Some(std::backtrace::Backtrace::capture()),",
    };
    TokenStream some_source = quote(SOURCES[type_is_option(*from_field.field_type) ? 1 : 0]);
    TokenStream backtrace_init;
    if (backtrace_field)
        quote_into(backtrace_init, BACKTRACES[type_is_option(*backtrace_field->field_type) ? 1 : 0],
                   {{"BACKTRACE", backtrace_field->member.token()}});
    return quote("{ $FROM_MEMBER: $SOME_SOURCE, $BACKTRACE_INIT }",
                 {{"FROM_MEMBER", from_field.member.token()},
                  {"SOME_SOURCE", faultline::move(some_source)},
                  {"BACKTRACE_INIT", faultline::move(backtrace_init)}});
}

// At the source member's span, so that a type error in it points at the field. The `?`
// is joint to the `.` that always follows, as the compiler's own lexer would leave it.
TokenStream as_ref_if_option(const Field& source) {
    if (!type_is_option(*source.field_type)) return TokenStream{};
    TokenStream tokens = quote(".as_ref()?", {}, member_span(source.member));
    tokens.trees.back().spacing = Spacing::Joint;
    return tokens;
}

TokenStream error_impl(const TokenTree& ty, const Generics& generics, InferredBounds& error_bounds,
                       TokenStream&& methods) {
    // `Error` needs `Debug + Display` of `Self`, which a generic type may have only for
    // some parameters; the impl states them rather than failing for every other one.
    if (generics.has_type_params()) {
        TokenStream self_ty = quote("Self");
        error_bounds.insert(self_ty, Trait::Debug, "Self");
        error_bounds.insert(self_ty, Trait::Display, "Self");
    }
    return quote(
        "#[allow(unused_qualifications)]"
        "#[automatically_derived]"
        "impl $IMPL_GENERICS std::error::Error for $TY $TY_GENERICS $ERROR_WHERE {"
        "    $METHODS"
        "}",
        {{"IMPL_GENERICS", syntax::impl_generics(generics)},
         {"TY", ty},
         {"TY_GENERICS", syntax::type_generics(generics)},
         {"ERROR_WHERE", error_bounds.augment_where_clause(generics)},
         {"METHODS", faultline::move(methods)}});
}

void display_impl_with(TokenStream& out, const TokenTree& ty, const Generics& generics,
                       const InferredBounds& display_bounds, TokenStream&& fn_attributes, TokenStream&& body) {
    quote_into(out,
               "#[allow(unused_qualifications)]"
               "#[automatically_derived]"
               "impl $IMPL_GENERICS ::core::fmt::Display for $TY $TY_GENERICS $DISPLAY_WHERE {"
               "    $FN_ATTRIBUTES"
               "    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
               "        $DISPLAY_BODY"
               "    }"
               "}",
               {{"IMPL_GENERICS", syntax::impl_generics(generics)},
                {"TY", ty},
                {"TY_GENERICS", syntax::type_generics(generics)},
                {"DISPLAY_WHERE", display_bounds.augment_where_clause(generics)},
                {"FN_ATTRIBUTES", faultline::move(fn_attributes)},
                {"DISPLAY_BODY", faultline::move(body)}});
}

void from_impl(TokenStream& out, const TokenTree& ty, const Generics& generics, TokenStream&& constructor,
               const Field& from, const Field* backtrace) {
    TokenStream from_ty = unoptional_type(*from.field_type);
    // Only the user's own where clause: the conversion needs none of the inferred bounds.
    quote_into(out,
               "#[allow(unused_qualifications)]"
               "#[automatically_derived]"
               "impl $IMPL_GENERICS ::core::convert::From<$FROM_TY> for $TY $TY_GENERICS $WHERE {"
               "    #[allow(deprecated)]"
               "    fn from(source: $FROM_TY) -> Self {"
               "        $CONSTRUCTOR $FROM_BODY"
               "    }"
               "}",
               {{"IMPL_GENERICS", syntax::impl_generics(generics)},
                {"FROM_TY", from_ty},
                {"TY", ty},
                {"TY_GENERICS", syntax::type_generics(generics)},
                {"WHERE", syntax::where_clause_tokens(generics.where_clause)},
                {"CONSTRUCTOR", faultline::move(constructor)},
                {"FROM_BODY", from_initializer(from, backtrace)}});
}

}  // namespace faultline

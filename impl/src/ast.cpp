// Building the model from the parsed type definition.
#include "ast.hpp"

#include "fmt.hpp"
#include "generics.hpp"
#include "prop.hpp"

namespace faultline {

// An unnamed member becomes an unsuffixed literal, `0` for the first field, carrying the
// container's span because a tuple field has no identifier to point at.
TokenTree Member::token() const {
    if (named()) return *ident;
    return make_literal(decimal(index), span);
}

// A field whose type was never set, as in a default-constructed record, counts as no backtrace.
bool Field::is_backtrace() const { return field_type != nullptr && type_is_backtrace(*field_type); }

// `#[source]` wins when a field carries both attributes. The last case serves a field that is the
// source only by its name.
Span Field::source_span() const {
    if (attrs.source) return attrs.source->path_span.first;
    if (attrs.from) return attrs.from->path_span.first;
    return member_span(member);
}

const Field* FieldRoles::from_field() const {
    for (const Field& field : fields)
        if (field.attrs.from) return &field;
    return nullptr;
}

const Field* FieldRoles::source_field() const {
    // Attributes get a full pass before names are looked at, so in `source: A, #[source] cause: B`
    // the result is `cause`, though `source` is declared first. `#[from]` implies the source role
    // and ranks equally with `#[source]` here: the earlier field wins.
    for (const Field& field : fields)
        if (field.attrs.from || field.attrs.source) return &field;
    for (const Field& field : fields)
        if (field.member.named() && field.member.ident->is_ident("source")) return &field;
    return nullptr;
}

const Field* FieldRoles::backtrace_field() const {
    // Two passes again: a marked field beats an earlier one that merely has a backtrace type.
    for (const Field& field : fields)
        if (field.attrs.backtrace) return &field;
    for (const Field& field : fields)
        if (field.is_backtrace()) return &field;
    return nullptr;
}

const Field* FieldRoles::distinct_backtrace_field() const {
    const Field* backtrace = backtrace_field();
    if (!backtrace) return nullptr;
    // The qualification is needed: inside the class the bare name finds this member, which takes
    // no arguments, and hides the free function.
    return faultline::distinct_backtrace_field(*backtrace, from_field());
}

bool Enum::has_source() const {
    for (const Variant& variant : variants)
        if (variant.source_field() || variant.attrs.transparent) return true;
    return false;
}

bool Enum::has_backtrace() const {
    for (const Variant& variant : variants)
        if (variant.backtrace_field()) return true;
    return false;
}

bool Enum::has_display() const {
    if (attrs.display || attrs.transparent) return true;
    for (const Variant& variant : variants)
        if (variant.attrs.display) return true;
    // Reached only when no format exists anywhere. One variant that isn't transparent then makes
    // the answer false; an enum without variants falls through to true.
    for (const Variant& variant : variants)
        if (!variant.attrs.transparent) return false;
    return true;
}

namespace ast_local {

// The model is filled in place, with the error in `err`: a `Result` of each record at
// every step would be code to compile at every one.
bool fields_into(const syntax::Fields& fields, const ParamsInScope& scope, Span span, Vec<Field>& out,
                 SyntaxError& err) {
    out.reserve(fields.fields.size());
    std::uint32_t position = 0;
    for (const syntax::Field& node : fields.fields) {
        Field& f = out.emplace_back();
        // A failure leaves the half-filled field in `out`, so the caller must discard the model
        // once this returns false.
        if (!attrs_into(node.attrs, f.attrs, err)) return false;
        if (node.ident) {
            f.member.ident = *node.ident;
            f.member.span = node.ident->span;
        } else {
            f.member.index = position;
            f.member.span = span;
        }
        ++position;
        // These point into the syntax tree, which must therefore outlive the model and stay
        // unmoved.
        f.node = &node;
        f.field_type = &node.ty;
        f.uses_type_parameter = scope.intersects(node.ty);
    }
    return true;
}

}  // namespace ast_local

bool struct_into(const DeriveInput& node, Struct& s, SyntaxError& err) {
    if (!attrs_into(node.attrs, s.attrs, err)) return false;
    ParamsInScope scope(node.generics);
    // Unnamed fields take this span: in `#[error("x")] struct S(u8)`, field 0 reports at the
    // literal `"x"`. With neither a format nor `transparent` it falls back to the call site.
    Span container = s.attrs.span().value_or(CALL_SITE);
    if (!ast_local::fields_into(node.fields, scope, container, s.fields, err)) return false;
    // Runs after the fields are read, since the format string is resolved against them.
    if (s.attrs.display) expand_shorthand(*s.attrs.display, s.fields);
    s.node = &node;
    s.name = node.ident;
    s.generics = &node.generics;
    return true;
}

bool enum_into(const DeriveInput& node, Enum& e, SyntaxError& err) {
    if (!attrs_into(node.attrs, e.attrs, err)) return false;
    ParamsInScope scope(node.generics);
    // The fallback for variants that have no `#[error]` of their own.
    Span container = e.attrs.span().value_or(CALL_SITE);
    e.variants.reserve(node.variants.size());
    for (const syntax::Variant& syntax_variant : node.variants) {
        Variant& variant = e.variants.emplace_back();
        if (!attrs_into(syntax_variant.attrs, variant.attrs, err)) return false;
        // Before anything comes down from the enum: the variant's own attribute, if any.
        Span variant_container = variant.attrs.span().value_or(container);
        variant.node = &syntax_variant;
        variant.name = syntax_variant.ident;
        if (!ast_local::fields_into(syntax_variant.fields, scope, variant_container, variant.fields, err)) return false;
        // The enum's format is a default for its variants, each rewritten against its own
        // fields. It is handed down before the transparent check, so a transparent variant
        // under a formatted enum ends up with both and is rejected by validation.
        if (variant.attrs.display)
            expand_shorthand(*variant.attrs.display, variant.fields);
        else if (e.attrs.display)
            expand_shorthand(*e.attrs.display, variant.attrs.display.emplace(), variant.fields);
        else if (!variant.attrs.transparent)
            variant.attrs.transparent = e.attrs.transparent;
    }
    e.node = &node;
    e.name = node.ident;
    e.generics = &node.generics;
    return true;
}

bool input_into(const DeriveInput& node, Input& input, SyntaxError& err) {
    // Checked before any attribute is read, so a union gets this error even if its attributes are
    // malformed too.
    if (node.kind == syntax::DataKind::Union) {
        err = error_spanned(node.span.first, node.span.last, "union as errors are not supported");
        return false;
    }
    // Set before the model is filled, and it decides which of the two records is written; the
    // other keeps its defaults.
    input.is_enum = node.kind == syntax::DataKind::Enum;
    return input.is_enum ? enum_into(node, input.enum_model, err) : struct_into(node, input.struct_model, err);
}

}  // namespace faultline

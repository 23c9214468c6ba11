// Building the model from the parsed type definition.
#include "ast.hpp"

#include "fmt.hpp"
#include "generics.hpp"
#include "prop.hpp"

namespace faultline {

Span member_span(const Member& member) { return member.named() ? member.ident->span : member.span; }

TokenTree Member::token() const {
    if (named()) return *ident;
    return make_literal(decimal(index), span);
}

bool Field::is_backtrace() const { return field_type != nullptr && type_is_backtrace(*field_type); }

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
    for (const Field& field : fields)
        if (field.attrs.from || field.attrs.source) return &field;
    for (const Field& field : fields)
        if (field.member.named() && field.member.ident->is_ident("source")) return &field;
    return nullptr;
}

const Field* FieldRoles::backtrace_field() const {
    for (const Field& field : fields)
        if (field.attrs.backtrace) return &field;
    for (const Field& field : fields)
        if (field.is_backtrace()) return &field;
    return nullptr;
}

const Field* FieldRoles::distinct_backtrace_field() const {
    const Field* backtrace = backtrace_field();
    if (!backtrace) return nullptr;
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
    for (const Variant& variant : variants)
        if (!variant.attrs.transparent) return false;
    return true;
}

Result<Input> input_from_syntax(const DeriveInput& node) {
    switch (node.kind) {
        case syntax::DataKind::Struct: {
            Input input;
            FAULTLINE_TRY(input.struct_model, Struct::from_syntax(node));
            return input;
        }
        case syntax::DataKind::Enum: {
            Input input;
            input.is_enum = true;
            FAULTLINE_TRY(input.enum_model, Enum::from_syntax(node));
            return input;
        }
        default:
            return error_spanned(node.span.first, node.span.last, "union as errors are not supported");
    }
}

Result<Struct> Struct::from_syntax(const DeriveInput& node) {
    Struct s;
    FAULTLINE_TRY(s.attrs, get(node.attrs));
    ParamsInScope scope(node.generics);
    Span container = s.attrs.span().value_or(CALL_SITE);
    FAULTLINE_TRY(s.fields, Field::multiple_from_syntax(node.fields, scope, container));
    if (s.attrs.display) expand_shorthand(*s.attrs.display, s.fields);
    s.node = &node;
    s.name = node.ident;
    s.generics = &node.generics;
    return s;
}

Result<Enum> Enum::from_syntax(const DeriveInput& node) {
    Enum e;
    FAULTLINE_TRY(e.attrs, get(node.attrs));
    ParamsInScope scope(node.generics);
    Span container = e.attrs.span().value_or(CALL_SITE);
    e.variants.reserve(node.variants.size());
    for (const syntax::Variant& syntax_variant : node.variants) {
        FAULTLINE_TRY(Variant variant, Variant::from_syntax(syntax_variant, scope, container));
        // The enum's format is a default for its variants, each rewritten against its own
        // fields. It is handed down before the transparent check, so a transparent variant
        // under a formatted enum ends up with both and is rejected by validation.
        if (!variant.attrs.display) variant.attrs.display = e.attrs.display;
        if (variant.attrs.display)
            expand_shorthand(*variant.attrs.display, variant.fields);
        else if (!variant.attrs.transparent)
            variant.attrs.transparent = e.attrs.transparent;
        e.variants.push_back(faultline::move(variant));
    }
    e.node = &node;
    e.name = node.ident;
    e.generics = &node.generics;
    return e;
}

Result<Variant> Variant::from_syntax(const syntax::Variant& node, const ParamsInScope& scope, Span span) {
    Variant v;
    FAULTLINE_TRY(v.attrs, get(node.attrs));
    // Before anything comes down from the enum: the variant's own attribute, if any.
    Span container = v.attrs.span().value_or(span);
    v.node = &node;
    v.name = node.ident;
    FAULTLINE_TRY(v.fields, Field::multiple_from_syntax(node.fields, scope, container));
    return v;
}

Result<Vec<Field>> Field::multiple_from_syntax(const syntax::Fields& fields, const ParamsInScope& scope, Span span) {
    Vec<Field> out;
    out.reserve(fields.fields.size());
    std::uint32_t position = 0;
    for (const syntax::Field& node : fields.fields) {
        FAULTLINE_TRY(Field field, Field::from_syntax(position++, node, scope, span));
        out.push_back(faultline::move(field));
    }
    return out;
}

Result<Field> Field::from_syntax(std::uint32_t position, const syntax::Field& node, const ParamsInScope& scope,
                                 Span span) {
    Field f;
    FAULTLINE_TRY(f.attrs, get(node.attrs));
    if (node.ident) {
        f.member.ident = *node.ident;
        f.member.span = node.ident->span;
    } else {
        f.member.index = position;
        f.member.span = span;
    }
    f.node = &node;
    f.field_type = &node.ty;
    f.uses_type_parameter = scope.intersects(node.ty);
    return f;
}

}  // namespace faultline

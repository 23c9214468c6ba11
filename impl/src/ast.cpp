// Building the model from the parsed type definition.
#include "ast.hpp"

#include <string>

#include "fmt.hpp"
#include "generics.hpp"

namespace faultline {

TokenTree Member::token() const {
    if (named()) return *ident;
    return make_literal(std::to_string(index), span);
}

Result<Input> input_from_syntax(const DeriveInput& node) {
    switch (node.kind) {
        case syntax::DataKind::Struct: {
            Input input;
            TRY(input.struct_model, Struct::from_syntax(node));
            return input;
        }
        case syntax::DataKind::Enum: {
            Input input;
            input.is_enum = true;
            TRY(input.enum_model, Enum::from_syntax(node));
            return input;
        }
        default:
            return error_spanned(node.span.first, node.span.last, "union as errors are not supported");
    }
}

Result<Struct> Struct::from_syntax(const DeriveInput& node) {
    Struct s;
    TRY(s.attrs, get(node.attrs));
    ParamsInScope scope(node.generics);
    Span container = s.attrs.span().value_or(CALL_SITE);
    TRY(s.fields, Field::multiple_from_syntax(node.fields, scope, container));
    if (s.attrs.display) expand_shorthand(*s.attrs.display, s.fields);
    s.node = &node;
    s.name = node.ident;
    s.generics = &node.generics;
    return s;
}

Result<Enum> Enum::from_syntax(const DeriveInput& node) {
    Enum e;
    TRY(e.attrs, get(node.attrs));
    ParamsInScope scope(node.generics);
    Span container = e.attrs.span().value_or(CALL_SITE);
    e.variants.reserve(node.variants.size());
    for (const syntax::Variant& syntax_variant : node.variants) {
        TRY(Variant variant, Variant::from_syntax(syntax_variant, scope, container));
        // The enum's format is a default for its variants, each rewritten against its own
        // fields. It is handed down before the transparent check, so a transparent variant
        // under a formatted enum ends up with both and is rejected by validation.
        if (!variant.attrs.display) variant.attrs.display = e.attrs.display;
        if (variant.attrs.display)
            expand_shorthand(*variant.attrs.display, variant.fields);
        else if (!variant.attrs.transparent)
            variant.attrs.transparent = e.attrs.transparent;
        e.variants.push_back(std::move(variant));
    }
    e.node = &node;
    e.name = node.ident;
    e.generics = &node.generics;
    return e;
}

Result<Variant> Variant::from_syntax(const syntax::Variant& node, const ParamsInScope& scope, Span span) {
    Variant v;
    TRY(v.attrs, get(node.attrs));
    // Before anything comes down from the enum: the variant's own attribute, if any.
    Span container = v.attrs.span().value_or(span);
    v.node = &node;
    v.name = node.ident;
    TRY(v.fields, Field::multiple_from_syntax(node.fields, scope, container));
    return v;
}

Result<std::vector<Field>> Field::multiple_from_syntax(const syntax::Fields& fields, const ParamsInScope& scope,
                                                       Span span) {
    std::vector<Field> out;
    out.reserve(fields.fields.size());
    std::uint32_t position = 0;
    for (const syntax::Field& node : fields.fields) {
        TRY(Field field, Field::from_syntax(position++, node, scope, span));
        out.push_back(std::move(field));
    }
    return out;
}

Result<Field> Field::from_syntax(std::uint32_t position, const syntax::Field& node, const ParamsInScope& scope,
                                 Span span) {
    Field f;
    TRY(f.attrs, get(node.attrs));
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

// The rules on where helper attributes may stand and how they combine. Each rule is
// checked in a fixed order and the first one broken is the only one reported.
#include "valid.hpp"

#include "prop.hpp"

namespace faultline {
// Named, not anonymous: impl/build.rs compiles neighbouring files as one unit, where
// their helpers (several share names) must not meet.
namespace valid_local {

SyntaxError over_attribute(const Attribute* attribute, const char* message) {
    return error_spanned(attribute->span.first, attribute->span.last, message);
}

SyntaxError over_node(const NodeSpan& span, const char* message) {
    return error_spanned(span.first, span.last, message);
}

const Field* first_with_source(const Vec<Field>& fields) {
    for (const Field& field : fields)
        if (field.attrs.source) return &field;
    return nullptr;
}

// What a struct and a variant check alike. A transparent one without exactly one field is
// reported over `count_span`, or over its attribute when that is null.
Status check_item(const Attrs& attrs, const Vec<Field>& fields, const NodeSpan* count_span,
                  const char* source_message) {
    FAULTLINE_TRY_STATUS(check_non_field_attrs(attrs));
    if (attrs.transparent) {
        if (fields.size() != 1) {
            const char* message = "#[error(transparent)] requires exactly one field";
            return count_span ? over_node(*count_span, message) : over_attribute(attrs.transparent->attribute, message);
        }
        if (const Field* field = first_with_source(fields)) return over_attribute(field->attrs.source, source_message);
    }
    FAULTLINE_TRY_STATUS(check_field_attrs(fields));
    for (const Field& field : fields) FAULTLINE_TRY_STATUS(validate(field));
    return success();
}

}  // namespace valid_local

Status validate(const Input& input) {
    if (input.is_enum) return validate(input.enum_model);
    return validate(input.struct_model);
}

Status validate(const Struct& s) {
    return valid_local::check_item(s.attrs, s.fields, nullptr, "transparent error struct can't contain #[source]");
}

Status validate(const Enum& e) {
    FAULTLINE_TRY_STATUS(check_non_field_attrs(e.attrs));
    bool has_display = e.has_display();
    for (const Variant& variant : e.variants) {
        FAULTLINE_TRY_STATUS(validate(variant));
        if (has_display && !variant.attrs.display && !variant.attrs.transparent)
            return valid_local::over_node(variant.node->span, "missing #[error(\"...\")] display attribute");
    }
    // Two `From` impls for the same source type would collide. Types are compared as
    // written, so `io::Error` and `std::io::Error` pass here and meet the compiler.
    FlatSet<Str> from_types;
    for (const Variant& variant : e.variants) {
        const Field* from = variant.from_field();
        if (!from) continue;
        if (!from_types.insert(to_text(from->field_type->tokens)))
            return valid_local::over_node(from->node->span,
                                          "cannot derive From because another variant has the same source type");
    }
    return success();
}

Status validate(const Variant& v) {
    return valid_local::check_item(v.attrs, v.fields, &v.node->span, "transparent variant can't contain #[source]");
}

Status validate(const Field& f) {
    if (f.attrs.display)
        return valid_local::over_attribute(
            f.attrs.display->attribute,
            "not expected here; the #[error(...)] attribute belongs on top of a struct or an enum variant");
    return success();
}

Status check_non_field_attrs(const Attrs& attrs) {
    if (attrs.from)
        return valid_local::over_attribute(attrs.from,
                                           "not expected here; the #[from] attribute belongs on a specific field");
    if (attrs.source)
        return valid_local::over_attribute(attrs.source,
                                           "not expected here; the #[source] attribute belongs on a specific field");
    if (attrs.backtrace)
        return valid_local::over_attribute(attrs.backtrace,
                                           "not expected here; the #[backtrace] attribute belongs on a specific field");
    if (attrs.display && attrs.transparent)
        return valid_local::over_attribute(attrs.display->attribute,
                                           "cannot have both #[error(transparent)] and a display attribute");
    return success();
}

Status check_field_attrs(const Vec<Field>& fields) {
    const Field* from = nullptr;
    const Field* source = nullptr;
    const Field* backtrace = nullptr;
    bool has_backtrace = false;
    for (const Field& field : fields) {
        if (field.attrs.from) {
            if (from) return valid_local::over_attribute(field.attrs.from, "duplicate #[from] attribute");
            from = &field;
        }
        if (field.attrs.source) {
            if (source) return valid_local::over_attribute(field.attrs.source, "duplicate #[source] attribute");
            source = &field;
        }
        if (field.attrs.backtrace) {
            if (backtrace)
                return valid_local::over_attribute(field.attrs.backtrace, "duplicate #[backtrace] attribute");
            backtrace = &field;
            has_backtrace = true;
        }
        if (field.attrs.transparent)
            return valid_local::over_attribute(
                field.attrs.transparent->attribute,
                "#[error(transparent)] needs to go outside the enum or struct, not on an individual field");
        has_backtrace = has_backtrace || field.is_backtrace();
    }
    if (from && source && !same_member(*from, *source))
        return valid_local::over_attribute(from->attrs.from,
                                           "#[from] is only supported on the source field, not any other field");
    if (from) {
        std::size_t max_fields;
        if (backtrace)
            max_fields = same_member(*backtrace, *from) ? 1 : 2;
        else
            max_fields = has_backtrace ? 2 : 1;
        if (fields.size() > max_fields)
            return valid_local::over_attribute(from->attrs.from,
                                               "deriving From requires no fields other than source and backtrace");
    }
    // A field that is the source only by its name is left alone here.
    if (const Field* checked = source ? source : from) {
        if (contains_non_static_lifetime(*checked->field_type))
            return valid_local::over_node(checked->field_type->span,
                                          "non-static lifetimes are not allowed in the source of an error, because "
                                          "std::error::Error requires the source is dyn Error + 'static");
    }
    return success();
}

bool same_member(const Field& a, const Field& b) { return a.member == b.member; }

bool contains_non_static_lifetime(const Type& ty) {
    // A worklist instead of recursion: type arguments nest as deep as the user writes them.
    Vec<const Type*> pending{&ty};
    while (!pending.empty()) {
        const Type* t = &peel_groups(*pending.back());
        pending.pop_back();
        if (t->kind == TypeKind::Reference) {
            if (t->has_lifetime && t->lifetime != "static") return true;
            continue;
        }
        if (t->kind != TypeKind::Path || t->path.segments.empty()) continue;
        const syntax::PathSegment& last = t->path.segments.back();
        if (last.args_kind != syntax::PathArgsKind::Angle) continue;
        for (const syntax::GenericArg& arg : last.args) {
            if (arg.kind == syntax::GenericArgKind::Lifetime && arg.lifetime != "static") return true;
            if (arg.kind == syntax::GenericArgKind::Type && arg.type) pending.push_back(arg.type.get());
        }
    }
    return false;
}

}  // namespace faultline

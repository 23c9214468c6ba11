// The rules on where helper attributes may stand and how they combine. Each rule is
// checked in a fixed order and the first one broken is the only one reported.
#include "valid.hpp"

#include "prop.hpp"

namespace faultline {
// Named, not anonymous: impl/build.rs compiles neighbouring files as one unit, where
// their helpers (several share names) must not meet.
namespace valid_local {

// Each rule reports through these, out of line: a `Status` built at every rule would be
// code to compile at every one.
bool fail_over(SyntaxError& err, const Attribute* attribute, const char* message) {
    err = error_spanned(attribute->span.first, attribute->span.last, message);
    return false;
}

bool fail_over(SyntaxError& err, const NodeSpan& span, const char* message) {
    err = error_spanned(span.first, span.last, message);
    return false;
}

const Field* first_with_source(const Vec<Field>& fields) {
    for (const Field& field : fields)
        if (field.attrs.source) return &field;
    return nullptr;
}

bool check_non_field_attrs(const Attrs& attrs, SyntaxError& err) {
    if (attrs.from)
        return fail_over(err, attrs.from, "not expected here; the #[from] attribute belongs on a specific field");
    if (attrs.source)
        return fail_over(err, attrs.source, "not expected here; the #[source] attribute belongs on a specific field");
    if (attrs.backtrace)
        return fail_over(err, attrs.backtrace,
                         "not expected here; the #[backtrace] attribute belongs on a specific field");
    if (attrs.display && attrs.transparent)
        return fail_over(err, attrs.display->attribute,
                         "cannot have both #[error(transparent)] and a display attribute");
    return true;
}

bool check_field(const Field& f, SyntaxError& err) {
    if (f.attrs.display)
        return fail_over(
            err, f.attrs.display->attribute,
            "not expected here; the #[error(...)] attribute belongs on top of a struct or an enum variant");
    return true;
}

bool check_field_attrs(const Vec<Field>& fields, SyntaxError& err) {
    const Field* from = nullptr;
    const Field* source = nullptr;
    const Field* backtrace = nullptr;
    bool has_backtrace = false;
    for (const Field& field : fields) {
        if (field.attrs.from) {
            if (from) return fail_over(err, field.attrs.from, "duplicate #[from] attribute");
            from = &field;
        }
        if (field.attrs.source) {
            if (source) return fail_over(err, field.attrs.source, "duplicate #[source] attribute");
            source = &field;
        }
        if (field.attrs.backtrace) {
            if (backtrace) return fail_over(err, field.attrs.backtrace, "duplicate #[backtrace] attribute");
            backtrace = &field;
            has_backtrace = true;
        }
        if (field.attrs.transparent)
            return fail_over(
                err, field.attrs.transparent->attribute,
                "#[error(transparent)] needs to go outside the enum or struct, not on an individual field");
        has_backtrace = has_backtrace || field.is_backtrace();
    }
    if (from && source && !same_member(*from, *source))
        return fail_over(err, from->attrs.from, "#[from] is only supported on the source field, not any other field");
    if (from) {
        std::size_t max_fields;
        if (backtrace)
            max_fields = same_member(*backtrace, *from) ? 1 : 2;
        else
            max_fields = has_backtrace ? 2 : 1;
        if (fields.size() > max_fields)
            return fail_over(err, from->attrs.from, "deriving From requires no fields other than source and backtrace");
    }
    // A field that is the source only by its name is left alone here.
    if (const Field* checked = source ? source : from) {
        if (contains_non_static_lifetime(*checked->field_type))
            return fail_over(err, checked->field_type->span,
                             "non-static lifetimes are not allowed in the source of an error, because "
                             "std::error::Error requires the source is dyn Error + 'static");
    }
    return true;
}

// What a struct and a variant check alike. A transparent one without exactly one field is
// reported over `count_span`, or over its attribute when that is null.
bool check_item(const Attrs& attrs, const Vec<Field>& fields, const NodeSpan* count_span, const char* source_message,
                SyntaxError& err) {
    if (!check_non_field_attrs(attrs, err)) return false;
    if (attrs.transparent) {
        if (fields.size() != 1) {
            const char* message = "#[error(transparent)] requires exactly one field";
            return count_span ? fail_over(err, *count_span, message)
                              : fail_over(err, attrs.transparent->attribute, message);
        }
        if (const Field* field = first_with_source(fields)) return fail_over(err, field->attrs.source, source_message);
    }
    if (!check_field_attrs(fields, err)) return false;
    for (const Field& field : fields)
        if (!check_field(field, err)) return false;
    return true;
}

bool check_enum(const Enum& e, SyntaxError& err) {
    if (!check_non_field_attrs(e.attrs, err)) return false;
    bool has_display = e.has_display();
    for (const Variant& variant : e.variants) {
        if (!check_item(variant.attrs, variant.fields, &variant.node->span,
                        "transparent variant can't contain #[source]", err))
            return false;
        if (has_display && !variant.attrs.display && !variant.attrs.transparent)
            return fail_over(err, variant.node->span, "missing #[error(\"...\")] display attribute");
    }
    // Two `From` impls for the same source type would collide. Types are compared as
    // written, so `io::Error` and `std::io::Error` pass here and meet the compiler.
    FlatSet<Str> from_types;
    for (const Variant& variant : e.variants) {
        const Field* from = variant.from_field();
        if (!from) continue;
        if (!from_types.insert(to_text(from->field_type->tokens)))
            return fail_over(err, from->node->span,
                             "cannot derive From because another variant has the same source type");
    }
    return true;
}

}  // namespace valid_local

bool valid_into(const Input& input, SyntaxError& err) {
    if (input.is_enum) return valid_local::check_enum(input.enum_model, err);
    return valid_local::check_item(input.struct_model.attrs, input.struct_model.fields, nullptr,
                                   "transparent error struct can't contain #[source]", err);
}

bool same_member(const Field& a, const Field& b) { return a.member == b.member; }

bool contains_non_static_lifetime(const Type& ty) {
    // A worklist instead of recursion: type arguments nest as deep as the user writes them.
    Vec<const Type*> pending;
    pending.push_back(&ty);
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

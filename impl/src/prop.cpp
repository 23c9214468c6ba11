// Which field is the source, the backtrace and the `From` field: explicit attributes
// first, then the conventions (a field named `source`, a type named `Backtrace`).
#include "prop.hpp"

namespace faultline {

const Field* from_field(const std::vector<Field>& fields) {
    for (const Field& field : fields)
        if (field.attrs.from) return &field;
    return nullptr;
}

const Field* source_field(const std::vector<Field>& fields) {
    for (const Field& field : fields)
        if (field.attrs.from || field.attrs.source) return &field;
    for (const Field& field : fields)
        if (field.member.named() && field.member.ident->is_ident("source")) return &field;
    return nullptr;
}

const Field* backtrace_field(const std::vector<Field>& fields) {
    for (const Field& field : fields)
        if (field.attrs.backtrace) return &field;
    for (const Field& field : fields)
        if (field.is_backtrace()) return &field;
    return nullptr;
}

const Field* distinct_backtrace_field(const Field& backtrace, const Field* from) {
    if (from && from->member == backtrace.member) return nullptr;
    return &backtrace;
}

bool type_is_backtrace(const Type& written) {
    const Type& ty = peel_groups(written);
    if (ty.kind != TypeKind::Path || ty.path.segments.empty()) return false;
    const syntax::PathSegment& last = ty.path.segments.back();
    bool no_arguments = last.args_kind == syntax::PathArgsKind::None ||
                        (last.args_kind == syntax::PathArgsKind::Angle && last.args.empty());
    return no_arguments && last.ident.is_ident("Backtrace");
}

bool Field::is_backtrace() const { return field_type != nullptr && type_is_backtrace(*field_type); }

Span Field::source_span() const {
    if (attrs.source) return attrs.source->path_span.first;
    if (attrs.from) return attrs.from->path_span.first;
    return member_span(member);
}

namespace prop_local {

const Field* distinct_backtrace_of(const std::vector<Field>& fields) {
    const Field* backtrace = backtrace_field(fields);
    if (!backtrace) return nullptr;
    return distinct_backtrace_field(*backtrace, from_field(fields));
}

}  // namespace prop_local

const Field* Struct::from_field() const { return faultline::from_field(fields); }
const Field* Struct::source_field() const { return faultline::source_field(fields); }
const Field* Struct::backtrace_field() const { return faultline::backtrace_field(fields); }
const Field* Struct::distinct_backtrace_field() const { return prop_local::distinct_backtrace_of(fields); }

const Field* Variant::from_field() const { return faultline::from_field(fields); }
const Field* Variant::source_field() const { return faultline::source_field(fields); }
const Field* Variant::backtrace_field() const { return faultline::backtrace_field(fields); }
const Field* Variant::distinct_backtrace_field() const { return prop_local::distinct_backtrace_of(fields); }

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

}  // namespace faultline

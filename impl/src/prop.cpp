// What a field's type says about its role: a `Backtrace`, an `Option<T>`.
#include "prop.hpp"

namespace faultline {

const Field* distinct_backtrace_field(const Field& backtrace, const Field* from) {
    if (from && from->member == backtrace.member) return nullptr;
    return &backtrace;
}

const Type* type_parameter_of_option(const Type& written) {
    // Recognised by the last segment's name alone: a type alias or re-export named
    // `Option` is treated as the real one, which is what users who write one expect.
    const Type& ty = peel_groups(written);
    if (ty.kind != TypeKind::Path || ty.path.segments.empty()) return nullptr;
    const syntax::PathSegment& last = ty.path.segments.back();
    if (!last.ident.is_ident("Option")) return nullptr;
    if (last.args_kind != syntax::PathArgsKind::Angle || last.args.size() != 1) return nullptr;
    const syntax::GenericArg& arg = last.args[0];
    if (arg.kind != syntax::GenericArgKind::Type || !arg.type) return nullptr;
    return arg.type.get();
}

bool type_is_backtrace(const Type& written) {
    const Type& ty = peel_groups(written);
    if (ty.kind != TypeKind::Path || ty.path.segments.empty()) return false;
    const syntax::PathSegment& last = ty.path.segments.back();
    bool no_arguments = last.args_kind == syntax::PathArgsKind::None ||
                        (last.args_kind == syntax::PathArgsKind::Angle && last.args.empty());
    return no_arguments && last.ident.is_ident("Backtrace");
}

}  // namespace faultline

// Fragments the struct and enum generators share: field patterns, `From` bodies, the
// `AsDisplay` import, and the recognition of `Option<T>` fields.
#include <stdexcept>
#include <string>

#include "expand.hpp"
#include "syntax/quote.hpp"

namespace faultline {

const Type* type_parameter_of_option(const Type& ty) {
    // Recognised by the last segment's name alone: a type alias or re-export named
    // `Option` is treated as the real one, which is what users who write one expect.
    if (ty.kind != TypeKind::Path || ty.path.segments.empty()) return nullptr;
    const syntax::PathSegment& last = ty.path.segments.back();
    if (!last.ident.is_ident("Option")) return nullptr;
    if (last.args_kind != syntax::PathArgsKind::Angle || last.args.size() != 1) return nullptr;
    const syntax::GenericArg& arg = last.args[0];
    if (arg.kind != syntax::GenericArgKind::Type || !arg.type) return nullptr;
    return arg.type.get();
}

bool type_is_option(const Type& ty) { return type_parameter_of_option(ty) != nullptr; }

TokenStream unoptional_type(const Type& ty) {
    const Type* inner = type_parameter_of_option(ty);
    return inner ? inner->tokens : ty.tokens;
}

TokenStream fields_pat(const std::vector<Field>& fields) {
    TokenStream members;
    if (fields.empty()) return quote("{}");
    bool named = fields.front().member.named();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Member& member = fields[i].member;
        if (member.named() != named)
            throw std::logic_error("internal error: named and positional fields in one field list");
        if (i) members.push(make_punct(','));
        if (named) {
            members.push(member.token());
        } else {
            // The `_N` names the display format's rewritten placeholders refer to.
            members.push(make_ident("_" + std::to_string(member.index), member_span(member)));
        }
    }
    if (named) return quote("{ $MEMBERS }", {{"MEMBERS", members}});
    return quote("($MEMBERS)", {{"MEMBERS", members}});
}

TokenStream from_initializer(const Field& from_field, const Field* backtrace_field) {
    TokenStream some_source = type_is_option(*from_field.field_type)
                                  ? quote("::core::option::Option::Some(source)")
                                  : quote("source");
    TokenStream backtrace_init;
    if (backtrace_field) {
        TokenTree backtrace = backtrace_field->member.token();
        if (type_is_option(*backtrace_field->field_type)) {
            backtrace_init = quote("$BACKTRACE: ::core::option::Option::Some(std::backtrace::Backtrace::capture()),",
                                   {{"BACKTRACE", backtrace}});
        } else {
            backtrace_init = quote("$BACKTRACE: ::core::convert::From::from(std::backtrace::Backtrace::capture()),",
                                   {{"BACKTRACE", backtrace}});
        }
    }
    return quote("{ $FROM_MEMBER: $SOME_SOURCE, $BACKTRACE_INIT }",
                 {{"FROM_MEMBER", from_field.member.token()},
                  {"SOME_SOURCE", some_source},
                  {"BACKTRACE_INIT", backtrace_init}});
}

TokenStream use_as_display(bool uses_as_display) {
    if (!uses_as_display) return TokenStream{};
    return quote("use faultline::__private::AsDisplay as _;");
}

}  // namespace faultline

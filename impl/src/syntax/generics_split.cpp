// The input's generics as an impl header needs them: after `impl`, after the type name,
// and as the where clause.
#include "syntax/parse.hpp"

namespace faultline {
namespace syntax {
namespace {

// Brackets and separators keep their input spans but not their spacing: what follows
// them in generated code is not what followed them in the input.
TokenTree alone(const TokenTree& punct) {
    TokenTree t = punct;
    t.spacing = Spacing::Alone;
    return t;
}

TokenTree separator_after(const Opt<TokenTree>& comma) { return comma ? alone(*comma) : make_punct(','); }

// `part` is the parameter's declaration or its name: a member pointer, not a callable,
// so the two lists share one function.
TokenStream angle_list(const Generics& generics, TokenStream GenericParam::*part) {
    TokenStream out;
    if (generics.params.empty()) return out;
    out.push(generics.lt_token ? alone(*generics.lt_token) : make_punct('<'));
    // Lifetimes first, as the language requires of the parameters of an impl.
    const GenericParam* previous = nullptr;
    for (int lifetimes = 1; lifetimes >= 0; --lifetimes) {
        for (const GenericParam& param : generics.params) {
            if ((param.kind == GenericParamKind::Lifetime) != (lifetimes == 1)) continue;
            if (previous) out.push(separator_after(previous->comma));
            out.append(param.*part);
            previous = &param;
        }
    }
    out.push(generics.gt_token ? alone(*generics.gt_token) : make_punct('>'));
    return out;
}

}  // namespace

TokenStream impl_generics(const Generics& generics) { return angle_list(generics, &GenericParam::declaration); }

TokenStream type_generics(const Generics& generics) { return angle_list(generics, &GenericParam::name); }

TokenStream where_clause_tokens(const Opt<WhereClause>& clause) {
    TokenStream out;
    if (!clause || clause->predicates.empty()) return out;
    out.push(clause->where_token);
    const auto& predicates = clause->predicates;
    for (std::size_t i = 0; i < predicates.size(); ++i) {
        out.append(predicates[i].tokens);
        if (i + 1 < predicates.size() || clause->trailing_comma) out.push(separator_after(predicates[i].comma));
    }
    return out;
}

}  // namespace syntax
}  // namespace faultline

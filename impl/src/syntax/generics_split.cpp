// The input's generics as an impl header needs them: after `impl`, after the type name,
// and as the where clause.
#include "syntax/parse.hpp"

namespace faultline {
namespace syntax {
namespace {

// Brackets and separators keep their input spans but not their spacing: what follows
// them in generated code is not what followed them in the input. `fallback` at the call
// site where the input has none.
void push_alone(TokenStream& out, const Opt<TokenTree>& token, char fallback) {
    if (!token) return out.push(make_punct(fallback));
    out.trees.push_back(*token);
    out.trees.back().spacing = Spacing::Alone;
}

// `part` is the parameter's declaration or its name: a member pointer, not a callable,
// so the two lists share one function.
TokenStream angle_list(const Generics& generics, TokenStream GenericParam::*part) {
    TokenStream out;
    if (generics.params.empty()) return out;
    push_alone(out, generics.lt_token, '<');
    // Lifetimes first, as the language requires of the parameters of an impl.
    const GenericParam* previous = nullptr;
    for (int lifetimes = 1; lifetimes >= 0; --lifetimes) {
        for (const GenericParam& param : generics.params) {
            if ((param.kind == GenericParamKind::Lifetime) != (lifetimes == 1)) continue;
            if (previous) push_alone(out, previous->comma, ',');
            out.append(param.*part);
            previous = &param;
        }
    }
    push_alone(out, generics.gt_token, '>');
    return out;
}

}  // namespace

TokenStream impl_generics(const Generics& generics) { return angle_list(generics, &GenericParam::declaration); }

TokenStream type_generics(const Generics& generics) { return angle_list(generics, &GenericParam::name); }

TokenStream where_clause_tokens(const WhereClause& clause) {
    TokenStream out;
    if (clause.predicates.empty()) return out;
    out.trees.push_back(clause.where_token);
    const auto& predicates = clause.predicates;
    for (std::size_t i = 0; i < predicates.size(); ++i) {
        out.append(predicates[i].tokens);
        if (i + 1 < predicates.size() || clause.trailing_comma) push_alone(out, predicates[i].comma, ',');
    }
    return out;
}

}  // namespace syntax
}  // namespace faultline

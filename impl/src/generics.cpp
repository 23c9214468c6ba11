// Type-parameter scope of one input, and the predicates inferred for one generated impl.
#include "generics.hpp"

#include "expand_internal.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"
#ifdef FAULTLINE_CHECKED
#include "syntax/cursor.hpp"
#endif

namespace faultline {
// Named, not anonymous: impl/build.rs compiles neighbouring files as one unit, where
// their helpers (several share names) must not meet.
namespace generics_local {

// Only path types are looked into: a parameter behind a reference, in a tuple or in a
// trait object does not need the bound on its own for the generated code to compile, and
// adding one could reject types the user meant to accept.
void crawl(const FlatSet<Str>& names, const Type& written, bool& found) {
    const Type& ty = peel_groups(written);
    if (ty.kind != TypeKind::Path) return;
    const syntax::Path& path = ty.path;
    if (!ty.qself && !path.leading_colon && path.segments.size() == 1 &&
        path.segments[0].args_kind == syntax::PathArgsKind::None && names.contains(path.segments[0].ident.ident_text()))
        found = true;
    for (const syntax::PathSegment& segment : path.segments) {
        if (segment.args_kind != syntax::PathArgsKind::Angle) continue;
        for (const syntax::GenericArg& arg : segment.args)
            if (arg.kind == syntax::GenericArgKind::Type && arg.type) crawl(names, *arg.type, found);
    }
}

// `to_text` of each trait's path (render_trait), by which its bounds are told apart.
const char TRAIT_TEXTS[][28] = {
    ":: core :: fmt :: Debug",    ":: core :: fmt :: Display",  ":: core :: fmt :: Octal",
    ":: core :: fmt :: LowerHex", ":: core :: fmt :: UpperHex", ":: core :: fmt :: Pointer",
    ":: core :: fmt :: Binary",   ":: core :: fmt :: LowerExp", ":: core :: fmt :: UpperExp",
};

}  // namespace generics_local

struct InferredBounds::Entry {
    using relocatable = void;  // syntax/core.hpp
    TokenStream ty;            // as first inserted
    FlatSet<Str> seen;
    Vec<TokenStream> bounds;
};

InferredBounds::InferredBounds() = default;
InferredBounds::~InferredBounds() = default;

ParamsInScope::ParamsInScope(const Generics& generics) {
    for (const syntax::GenericParam& param : generics.params)
        if (param.kind == syntax::GenericParamKind::Type) names.insert(param.ident.ident_text());
}

bool ParamsInScope::intersects(const Type& ty) const {
    bool found = false;
    generics_local::crawl(names, ty, found);
    return found;
}

void InferredBounds::insert(const TokenStream& ty, Trait bound, const char* ty_text) {
    insert(ty, render_trait(bound), ty_text, generics_local::TRAIT_TEXTS[static_cast<std::size_t>(bound)]);
}

void InferredBounds::insert(const TokenStream& ty, const TokenStream& bound, const char* ty_text,
                            const char* bound_text) {
    Str key = ty_text ? Str(ty_text) : to_text(ty);
    const auto* found = index_.find_not_less({key, 0});
    std::size_t position;
    if (found != index_.end() && found->first == key) {
        position = found->second;
    } else {
        position = entries_.size();
        entries_.emplace_back().ty.append(ty);
        index_.insert({faultline::move(key), position});
    }
    Entry& entry = entries_[position];
    if (entry.seen.insert(bound_text ? Str(bound_text) : to_text(bound))) entry.bounds.push_back(bound);
}

TokenStream InferredBounds::augment_where_clause(const Generics& generics) const {
    // Printed as `where_clause_tokens` would print the user's clause with these predicates
    // appended, without copying the clause: the user's predicates keep their separators, and
    // a call-site comma stands wherever the user wrote none.
    const syntax::WhereClause& user = generics.where_clause;
    if (entries_.empty()) return syntax::where_clause_tokens(user);
    TokenStream out;
    if (!user.predicates.empty()) {
        out = syntax::where_clause_tokens(user);
        // The parser keeps a last predicate's comma exactly when it is a trailing one.
        if (!user.trailing_comma) out.push(make_punct(','));
    } else {
        out.push(user.present ? user.where_token : make_ident("where"));
    }
    for (std::size_t e = 0; e < entries_.size(); ++e) {
        const Entry& entry = entries_[e];
        if (e) out.push(make_punct(','));
#ifdef FAULTLINE_CHECKED
        const std::size_t start = out.size();
#endif
        // Built in place: a predicate of its own is made only to be checked.
        out.append(entry.ty);
        out.push(make_punct(':'));
        for (std::size_t i = 0; i < entry.bounds.size(); ++i) {
            if (i) out.push(make_punct('+'));
            out.append(entry.bounds[i]);
        }
        // Every bounded type was parsed from the input (or is `Self`) and every bound is
        // a trait path, so a predicate that does not parse is a fault of the derive, not of
        // the user. Checked where the engine is tested; the proc macro, where parsing it
        // again cost a tenth of the derive, takes it as it is, which is what a parse keeps.
#ifdef FAULTLINE_CHECKED
        TokenStream tokens;
        for (std::size_t k = start; k < out.size(); ++k) tokens.push(out.trees[k]);
        TokenBuffer buffer(tokens);
        Parser parser(buffer.begin());
        syntax::WherePredicate parsed;
        SyntaxError err;
        if (!syntax::where_predicate_into(parser, parsed, err) || !parser.is_empty())
            internal_error("internal error: inferred where predicate `" + to_text(tokens) + "` does not parse");
#endif
    }
    return out;
}

}  // namespace faultline

// Which field types mention a type parameter of the input, and the where-clause
// predicates a generated impl needs on top of the user's own.
#pragma once

#include "flat_set.hpp"
#include "fmt_trait.hpp"
#include "syntax/core.hpp"
#include "syntax/tree.hpp"
#include "syntax/vec.hpp"

namespace faultline {

// `::core::fmt::$TRAIT_NAME` (expand_helpers.cpp).
TokenStream render_trait(Trait t);

struct ParamsInScope {
    FlatSet<Str> names;  // identifier texts of the type parameters

    explicit ParamsInScope(const Generics& generics);
    bool intersects(const Type& ty) const;
};

class InferredBounds {
   public:
    // Out of line, with the entries' type: only generics.cpp makes and drops them.
    InferredBounds();
    ~InferredBounds();
    InferredBounds(const InferredBounds&) = delete;
    InferredBounds& operator=(const InferredBounds&) = delete;

    // `ty_text` and `bound_text`, when given, are `to_text` of `ty` and `bound`: printing
    // either for its key cost more than the rest of an insertion.
    void insert(const TokenStream& ty, const TokenStream& bound, const char* ty_text = nullptr,
                const char* bound_text = nullptr);
    // A trait's path as the bound, known by its kind without printing it.
    void insert(const TokenStream& ty, Trait bound, const char* ty_text = nullptr);
    void insert(const Type& ty, const TokenStream& bound) { insert(ty.tokens, bound); }
    // Only the tests insert a trait by the field's type; inline, so that no clean build compiles it.
    void insert(const Type& ty, Trait bound) { insert(ty.tokens, bound); }
    // The user's where clause (or an empty one) with the inferred predicates appended;
    // prints as nothing when there are no predicates at all.
    TokenStream augment_where_clause(const Generics& generics) const;

   private:
    struct Entry;
    Vec<Entry> entries_;  // in the order of first insertion
    // Each bounded type's text and its position in `entries_`.
    FlatSet<Pair<Str, std::size_t>> index_;
};

}  // namespace faultline

// Syntax nodes of a derive input. Each node keeps the tokens it was parsed from, so that
// generated code can copy them with their spans, and the spans of its first and last
// token, so that an error can be spanned over the whole node.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "syntax/token.hpp"

namespace faultline {
namespace syntax {

struct NodeSpan {
    Span first = CALL_SITE;
    Span last = CALL_SITE;
};

// ---------------------------------------------------------------- attributes

enum class MetaKind { Path, List, NameValue };

struct Attribute {
    NodeSpan span;              // from `#` to the closing `]`
    bool inner = false;         // `#![...]`
    TokenStream tokens;         // the whole attribute, `#` and bracket group
    // Path: its identifiers in order. `leading_colon` for `::a::b`.
    bool leading_colon = false;
    std::vector<TokenTree> path;
    NodeSpan path_span;
    MetaKind meta = MetaKind::Path;
    TokenTree list;             // MetaKind::List: the delimited group after the path
    Span eq_span = CALL_SITE;   // MetaKind::NameValue: the `=` sign
    TokenStream value;          // MetaKind::NameValue: the tokens after `=`

    // The path is exactly this single identifier: no `::`, one segment.
    bool is(const char* name) const {
        return !leading_colon && path.size() == 1 && !path[0].raw && path[0].text == name;
    }
};

// ---------------------------------------------------------------- types

struct Type;
using TypePtr = std::shared_ptr<const Type>;

enum class GenericArgKind { Lifetime, Type, Const, AssocType, AssocConst, Constraint };

struct GenericArg {
    GenericArgKind kind = GenericArgKind::Type;
    TypePtr type;          // Type; AssocType: the bound type (`Item = T` gives T)
    std::string lifetime;  // Lifetime: the name without `'` (`static`, `a`, `_`)
    TokenStream tokens;    // the argument as written
};

enum class PathArgsKind { None, Angle, Paren };

struct PathSegment {
    TokenTree ident;
    PathArgsKind args_kind = PathArgsKind::None;
    std::vector<GenericArg> args;  // Angle only (`<>` gives an empty list)
    TokenStream args_tokens;       // `<...>` / `::<...>` / `(...) -> R` as written
};

struct Path {
    bool leading_colon = false;
    std::vector<PathSegment> segments;
    TokenStream tokens;
};

enum class TypeKind {
    Path,         // `a::B<C>`, `<X as Tr>::Y`
    Reference,    // `&'a mut T`
    Ptr,          // `*const T`
    Slice,        // `[T]`
    Array,        // `[T; N]`
    Tuple,        // `()`, `(A, B)`
    BareFn,       // `fn(A) -> B`, `unsafe extern "C" fn()`, `for<'a> fn(&'a u8)`
    TraitObject,  // `dyn A + B`
    ImplTrait,    // `impl A + B`
    Paren,        // `(T)`
    Group,        // an invisible group holding a type
    Never,        // `!`
    Infer,        // `_`
    Macro,        // `m!(...)`
};

struct Type {
    TypeKind kind = TypeKind::Path;
    TokenStream tokens;  // the whole type as written
    NodeSpan span;
    // Path
    TypePtr qself;             // `<X as Tr>::Y`: X
    std::size_t qself_position = 0;  // number of `path` segments inside the angle brackets (`Tr`)
    Path path;
    // Reference: `lifetime` is the name without `'`, empty when none is written.
    std::string lifetime;
    bool has_lifetime = false;
    bool mutable_ = false;
    // Reference, Ptr, Slice, Array, Paren, Group: the element type.
    TypePtr elem;
    // Tuple
    std::vector<TypePtr> elems;
};

// ---------------------------------------------------------------- generics

enum class GenericParamKind { Lifetime, Type, Const };

struct GenericParam {
    GenericParamKind kind = GenericParamKind::Type;
    TokenTree ident;             // `a` of `'a`, `T`, `N`
    TokenStream declaration;     // attributes, name, bounds / const type; default left out
    TokenStream name;            // `'a`, `T`, `N`
    TokenStream default_value;   // after `=`; empty when none
};

struct WherePredicate {
    TokenStream tokens;
};

struct WhereClause {
    TokenTree where_token;  // the `where` keyword
    std::vector<WherePredicate> predicates;
    bool trailing_comma = false;
};

struct Generics {
    std::vector<GenericParam> params;
    std::optional<WhereClause> where_clause;

    bool has_type_params() const {
        for (const auto& p : params)
            if (p.kind == GenericParamKind::Type) return true;
        return false;
    }
};

// ---------------------------------------------------------------- items

struct Field {
    std::vector<Attribute> attrs;
    TokenStream vis;
    std::optional<TokenTree> ident;
    Type ty;
    NodeSpan span;  // attributes, name and type
};

enum class FieldsKind { Named, Unnamed, Unit };

struct Fields {
    FieldsKind kind = FieldsKind::Unit;
    std::vector<Field> fields;
};

struct Variant {
    std::vector<Attribute> attrs;
    TokenTree ident;
    Fields fields;
    TokenStream discriminant;  // tokens after `=`; empty when none
    NodeSpan span;             // attributes through the discriminant
};

enum class DataKind { Struct, Enum, Union };

struct DeriveInput {
    std::vector<Attribute> attrs;
    TokenStream vis;
    TokenTree ident;
    Generics generics;
    DataKind kind = DataKind::Struct;
    Fields fields;                  // struct and union
    std::vector<Variant> variants;  // enum
    NodeSpan span;                  // the whole definition
};

}  // namespace syntax

// Names without a model record of the same name are used unqualified.
using syntax::Attribute;
using syntax::DeriveInput;
using syntax::Generics;
using syntax::NodeSpan;
using syntax::Type;
using syntax::TypeKind;

}  // namespace faultline

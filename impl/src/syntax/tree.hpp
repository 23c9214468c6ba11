// Syntax nodes of a derive input. Each node keeps the tokens it was parsed from, so that
// generated code can copy them with their spans, and the spans of its first and last
// token, so that an error can be spanned over the whole node. Type nodes keep theirs as
// slices of the input (TokenSlice reads like a TokenStream and converts to one).
//
// The big nodes are made and dropped by functions defined once, in tree.cpp: an inline
// copy of each would be code that every unit of a clean build compiles again. The engine
// never copies or moves them (a Vec relocates its elements by copying bytes), so their
// copies and moves are defined beside the tests and tools that make them
// (tests/support/nodes.cpp), and no clean build compiles them: engine code that needs one
// fails to link the proc macro.
#pragma once

#include "syntax/opt.hpp"
#include "syntax/rc.hpp"
#include "syntax/token.hpp"
#include "syntax/token_slice.hpp"
#include "syntax/vec.hpp"

namespace faultline {
namespace syntax {

struct NodeSpan {
    Span first = CALL_SITE;
    Span last = CALL_SITE;
};

// ---------------------------------------------------------------- attributes

enum class MetaKind { Path, List, NameValue };

struct Attribute {
    using relocatable = void;  // syntax/core.hpp
    Attribute();
    Attribute(const Attribute&);
    Attribute(Attribute&&) noexcept;
    Attribute& operator=(const Attribute&);
    Attribute& operator=(Attribute&&);
    ~Attribute();

    NodeSpan span;  // from `#` to the closing `]`
    // Path: its identifiers in order. `leading_colon` for `::a::b`.
    bool leading_colon = false;
    Vec<TokenTree> path;
    NodeSpan path_span;
    MetaKind meta = MetaKind::Path;
    TokenTree list;            // MetaKind::List: the delimited group after the path
    Span eq_span = CALL_SITE;  // MetaKind::NameValue: the `=` sign; the value after it is stepped over

    // The path is exactly this single identifier: no `::`, one segment. These few
    // functions are in tree.cpp, so that not every unit of a clean build parses them.
    bool is(const char* name) const;
};

// ---------------------------------------------------------------- types
//
// A type node keeps what the engine reads of a type: its kind, its tokens and span, and
// for a path its segments with their angle-bracketed lifetimes and types, for a reference
// its lifetime, for an invisible group the type inside. The rest of a type (tuple
// elements, fn pointer parameters, bounds, array lengths...) is recognised and stepped
// over: accepted and rejected as before, with the same messages, and left to its tokens.

struct Type;
using TypePtr = Rc<const Type>;

enum class GenericArgKind { Lifetime, Type, Const, AssocType, AssocConst, Constraint };

struct GenericArg {
    using relocatable = void;  // syntax/core.hpp

    GenericArgKind kind = GenericArgKind::Type;
    TypePtr type;  // Type only
    Str lifetime;  // Lifetime: the name without `'` (`static`, `a`, `_`)
};

enum class PathArgsKind { None, Angle, Paren };

struct PathSegment {
    using relocatable = void;  // syntax/core.hpp

    TokenTree ident;
    PathArgsKind args_kind = PathArgsKind::None;
    Vec<GenericArg> args;  // Angle only (`<>` gives an empty list)
};

struct Path {
    using relocatable = void;  // syntax/core.hpp
    bool leading_colon = false;
    Vec<PathSegment> segments;
};

enum class TypeKind {
    Path,         // `a::B<C>`, `<X as Tr>::Y`
    Reference,    // `&'a mut T`
    Ptr,          // `*const T`
    Slice,        // `[T]`
    Array,        // `[T; N]`
    Tuple,        // `()`, `(A, B)`
    BareFn,       // `fn(A) -> B`, `unsafe extern "C" fn()`, `for<'a> fn(&'a u8)`
    TraitObject,  // `dyn A + B`, also written without `dyn`: `Box<Error + Send>`
    ImplTrait,    // `impl A + B`
    Paren,        // `(T)`
    Group,        // an invisible group holding a type
    Never,        // `!`
    Infer,        // `_`
    Macro,        // `m!(...)`
};

struct Type {
    using relocatable = void;  // syntax/core.hpp
    Type();
    Type(const Type&);
    Type(Type&&) noexcept;
    Type& operator=(const Type&);
    Type& operator=(Type&&);
    ~Type();

    TypeKind kind = TypeKind::Path;
    TokenSlice tokens;  // the whole type as written
    NodeSpan span;
    // Path: `qself` for a qualified path (`<X as Tr>::Y`, `<X>::Y`), whose `path` holds
    // the segments after `as` and those after `>::` in one list (`Tr`, `Y`). Read only in a
    // node of kind Path: one read as a path that turned out a macro or a trait object
    // (`m!()`, `Tr + Send`) keeps what was read of it.
    bool qself = false;
    Path path;
    // Reference: `lifetime` is the name without `'`, empty when none is written.
    Str lifetime;
    bool has_lifetime = false;
    TypePtr elem;  // Group: the type inside
};

// The type inside any invisible groups around `ty`: a macro's `$t:ty` fragment reaches
// the derive wrapped in one, and the type it holds is the type the user wrote.
const Type& peel_groups(const Type& ty);

// ---------------------------------------------------------------- generics

enum class GenericParamKind { Lifetime, Type, Const };

struct GenericParam {
    using relocatable = void;  // syntax/core.hpp
    GenericParam();
    GenericParam(const GenericParam&);
    GenericParam(GenericParam&&) noexcept;
    GenericParam& operator=(const GenericParam&);
    GenericParam& operator=(GenericParam&&);
    ~GenericParam();

    GenericParamKind kind = GenericParamKind::Type;
    TokenTree ident;          // `a` of `'a`, `T`, `N`
    TokenStream declaration;  // attributes, name, bounds / const type; default left out
    TokenStream name;         // `'a`, `T`, `N`
    Vec<Attribute> attrs;
    Opt<TokenTree> comma;  // the `,` written after the parameter
    NodeSpan span;         // attributes through the default, which is stepped over
};

struct WherePredicate {
    using relocatable = void;  // syntax/core.hpp
    TokenStream tokens;
    Opt<TokenTree> comma;  // the `,` written after the predicate, if any
};

// Printed by `where_clause_tokens`: between two predicates the first one's `comma` (a
// call-site `,` when it has none), after the last one its comma only if `trailing_comma`.
struct WhereClause {
    using relocatable = void;  // syntax/core.hpp
    // Whether the input writes `where` (perhaps with no predicates after it). A flag, not an
    // Opt: that would be two more functions for a clean build to compile.
    bool present = false;
    TokenTree where_token;  // the `where` keyword
    Vec<WherePredicate> predicates;
    bool trailing_comma = false;
};

struct Generics {
    using relocatable = void;  // syntax/core.hpp
    Vec<GenericParam> params;
    WhereClause where_clause;
    // The angle brackets as written; absent when the input has no `<...>`.
    Opt<TokenTree> lt_token;
    Opt<TokenTree> gt_token;

    bool has_type_params() const;
};

// ---------------------------------------------------------------- items

struct Field {
    using relocatable = void;  // syntax/core.hpp
    Field();
    Field(const Field&);
    Field(Field&&) noexcept;
    Field& operator=(const Field&);
    Field& operator=(Field&&);
    ~Field();

    Vec<Attribute> attrs;
    Opt<TokenTree> ident;
    Type ty;
    NodeSpan span;  // attributes, visibility (stepped over), name and type
};

enum class FieldsKind { Named, Unnamed, Unit };

struct Fields {
    using relocatable = void;  // syntax/core.hpp
    FieldsKind kind = FieldsKind::Unit;
    Vec<Field> fields;
};

struct Variant {
    using relocatable = void;  // syntax/core.hpp
    Variant();
    Variant(const Variant&);
    Variant(Variant&&) noexcept;
    Variant& operator=(const Variant&);
    Variant& operator=(Variant&&);
    ~Variant();

    Vec<Attribute> attrs;
    TokenTree ident;
    Fields fields;
    NodeSpan span;  // attributes through the discriminant, which is stepped over
};

enum class DataKind { Struct, Enum, Union };

struct DeriveInput {
    using relocatable = void;  // syntax/core.hpp
    DeriveInput();
    DeriveInput(const DeriveInput&);
    DeriveInput(DeriveInput&&) noexcept;
    DeriveInput& operator=(const DeriveInput&);
    DeriveInput& operator=(DeriveInput&&);
    ~DeriveInput();

    Vec<Attribute> attrs;
    TokenTree ident;  // after the visibility and keyword, which are stepped over
    Generics generics;
    DataKind kind = DataKind::Struct;
    Fields fields;          // struct and union
    Vec<Variant> variants;  // enum
    NodeSpan span;          // the whole definition
};

}  // namespace syntax

// Names without a model record of the same name are used unqualified.
using syntax::Attribute;
using syntax::DeriveInput;
using syntax::Generics;
using syntax::NodeSpan;
using syntax::peel_groups;
using syntax::Type;
using syntax::TypeKind;

}  // namespace faultline

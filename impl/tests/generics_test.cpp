// Which field types mention a type parameter, and the where clauses built from inferred bounds.
#include "generics.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "parsed_input.hpp"

namespace faultline {
namespace {

using Parsed = testkit::ParsedInput;

// Actual and expected streams are both printed through to_text, so a comparison sees token texts
// and not where the tokens came from. Spans are lost here, which is why the span tests below look
// at the trees themselves.
std::string text(const TokenStream& stream) { return to_text(stream); }
// Lexes the expected source and prints it the same way as the actual stream. The spacing typed in
// a table row therefore does not have to match the printer's own.
std::string expected(const std::string& source) { return text(testkit::tokens(source)); }

// The result refers into `parsed`, so it is valid only as long as that object lives. An index past
// the last field makes at() throw instead of reading out of range.
const Type& field_type(const Parsed& parsed, std::size_t i) { return parsed.input.fields.fields.at(i).ty; }

TokenStream toks(const std::string& text) { return testkit::tokens(text); }

// `ty` is the source of one field type, pasted into a struct declaration. `mentions` is the answer
// intersects() must give for it.
struct IntersectsCase {
    const char* ty;
    bool mentions;
};

// The search follows plain path arguments, however deep, and stops at every other kind of type:
// references, arrays, slices, tuples, `dyn` and `fn`. A parameter counts only as a bare
// one-segment path, so `T::Assoc`, `::T` and `T<u8>` do not match. In `<X as Tr<T>>::Assoc` the T
// is an argument of the trait path and counts, while in `<T as Tr>::Assoc` it is the self type and
// does not. `Iter<Item = T>` shows that an associated type binding is not followed either.
TEST(GenericsParamsInScope, IntersectsOnlyThroughPathTypes) {
    const IntersectsCase CASES[] = {
        {"T", true},
        {"Vec<T>", true},
        {"Option<Box<T>>", true},
        {"::std::vec::Vec<T>", true},
        {"Result<String, T>", true},
        {"<X as Tr<T>>::Assoc", true},
        {"HashMap<u8, Vec<Option<U>>>", true},
        {"&T", false},
        {"&'a T", false},
        {"[T; 4]", false},
        {"(T, u8)", false},
        {"Box<[T]>", false},
        {"Box<dyn Fn(T)>", false},
        {"fn(T)", false},
        {"T::Assoc", false},
        {"<T as Tr>::Assoc", false},
        {"Iter<Item = T>", false},
        {"::T", false},
        {"T<u8>", false},
        {"Foo<'a>", false},
        {"[u8; N]", false},
        {"N", false},
        {"Tee", false},
    };
    for (const auto& c : CASES) {
        // The struct declares a lifetime, two types and a const, so the rows with `'a` and `N` use
        // names that really are declared. They are false because of the kind of parameter, not
        // because the name is unknown.
        Parsed parsed(std::string("struct S<'a, T, U, const N: usize> { f: ") + c.ty + " }");
        ParamsInScope scope(parsed.input.generics);
        EXPECT_EQ(scope.intersects(field_type(parsed, 0)), c.mentions) << c.ty;
    }
}

// `$( ... )` is an invisible group, as a macro's `$t:ty` fragment arrives: the type inside
// is the type the user wrote.
TEST(GenericsParamsInScope, SeesThroughInvisibleGroups) {
    const IntersectsCase CASES[] = {
        {"$(T)", true},
        {"$($(T))", true},
        {"Vec<$(T)>", true},
        {"$(Option<Box<T>>)", true},
        {"Result<String, $(Vec<$(T)>)>", true},
        {"$(&T)", false},
        {"$((T, u8))", false},
        {"$(T::Assoc)", false},
        {"$(u8)", false},
    };
    for (const auto& c : CASES) {
        // The extra `true` goes with the `$( ... )` notation of these rows; the other tests in
        // this file leave it out.
        Parsed parsed(std::string("struct S<T> { f: ") + c.ty + " }", true);
        // Proves that the row tests what it claims: the field type is a Group exactly when its
        // text starts with `$`. If the parser dropped the groups, the intersects() check below
        // could pass without seeing one. `Vec<$(T)>` starts with V, so there the group sits inside
        // an ordinary path.
        ASSERT_EQ(field_type(parsed, 0).kind == TypeKind::Group, c.ty[0] == '$') << c.ty;
        ParamsInScope scope(parsed.input.generics);
        EXPECT_EQ(scope.intersects(field_type(parsed, 0)), c.mentions) << c.ty;
    }
}

TEST(GenericsParamsInScope, HoldsTypeParametersOnly) {
    Parsed parsed("struct S<'a, T: Clone + 'a, const N: usize, U = u8> where T: Copy { f: u8 }");
    ParamsInScope scope(parsed.input.generics);
    // `'a` and `N` are left out. U stays although it has a default, and neither the inline bound
    // nor the where clause on T adds a name.
    EXPECT_EQ(scope.names, (FlatSet<Str>{"T", "U"}));

    // The field uses a T that the struct does not declare. The set must stay empty, because names
    // come from the generics and not from the field types.
    Parsed lifetimes_only("struct S<'a, 'b: 'a> { f: &'a T }");
    EXPECT_TRUE(ParamsInScope(lifetimes_only.input.generics).names.empty());
}

// One call of insert(): a type and a bound, both as source text that is lexed just before the
// call.
struct Insertion {
    const char* ty;
    const char* bound;
};

// `insertions` are applied in the order listed, which the expected `where` depends on. `where` is
// the whole clause, including whatever the struct already wrote.
struct BoundsCase {
    const char* input;
    Vec<Insertion> insertions;
    const char* where;
};

// With Box<T>: A, then T: B, then Box<T>: C, the third call finds the entry of the first and
// appends to it, so Box<T> keeps its place ahead of T and reads A + C. Merging happens among
// inserted bounds alone: a user's `T: Clone` and an inserted `T: X` remain two predicates.
TEST(GenericsInferredBounds, AugmentWhereClause) {
    const BoundsCase CASES[] = {
        {"struct S<T>;", {}, ""},
        {"struct S<T>;", {{"T", "std::error::Error + 'static"}}, "where T: std::error::Error + 'static"},
        // A repeated pair is kept once.
        {"struct S<T>;",
         {{"T", "std::error::Error + 'static"}, {"T", "std::error::Error + 'static"}},
         "where T: std::error::Error + 'static"},
        // Types in first-insertion order, bounds per type in first-insertion order.
        {"struct S<T>;", {{"Box<T>", "A"}, {"T", "B"}, {"Box<T>", "C"}}, "where Box<T>: A + C, T: B"},
        // Bounds differ by their whole text.
        {"struct S<T>;",
         {{"T", "std::error::Error"}, {"T", "std::error::Error + 'static"}, {"T", "std::error::Error"}},
         "where T: std::error::Error + std::error::Error + 'static"},
        {"struct S<T>;",
         {{"T", "std::error::Error + 'static"}, {"T", "std::error::Error"}},
         "where T: std::error::Error + 'static + std::error::Error"},
        // The user's clause comes first, its trailing comma kept as the separator.
        {"struct S<T> where T: Clone, ;",
         {{"T", "std::error::Error + 'static"}, {"Self", "::core::fmt::Debug"}, {"Self", "::core::fmt::Display"}},
         "where T: Clone, T: std::error::Error + 'static, Self: ::core::fmt::Debug + ::core::fmt::Display"},
        {"struct S<T> where T: Clone ;", {{"T", "X"}}, "where T: Clone, T: X"},
        {"struct S<T> where T: Clone, U: Copy ;", {{"T", "X"}}, "where T: Clone, U: Copy, T: X"},
        // Nothing inserted: the user's clause as written, or nothing at all.
        {"struct S<T> where T: Clone, ;", {}, "where T: Clone,"},
        {"struct S<T> where T: Clone ;", {}, "where T: Clone"},
        {"struct S<T> where ;", {}, ""},
        {"struct S<T> where ;", {{"T", "X"}}, "where T: X"},
        {"struct S<'a, T> where for<'x> &'x T: Clone ;", {{"T", "X"}}, "where for<'x> &'x T: Clone, T: X"},
    };
    for (const auto& c : CASES) {
        Parsed parsed(c.input);
        InferredBounds bounds;
        // The bounds are collected without knowing the struct; its generics, and with them the
        // user's clause, come in only at augment_where_clause().
        for (const auto& i : c.insertions) bounds.insert(toks(i.ty), toks(i.bound));
        EXPECT_EQ(text(bounds.augment_where_clause(parsed.input.generics)), expected(c.where)) << c.input;
    }
}

// Passes parsed field types and trait kinds instead of lexed text. Field 0 comes back after field
// 1, once with a new trait and once with a repeated one, so Vec<T> ends with two bounds and stays
// first.
TEST(GenericsInferredBounds, TraitsAndFieldTypesRenderAsTokens) {
    Parsed parsed("struct S<T> { a: Vec<T>, b: T }");
    InferredBounds bounds;
    bounds.insert(field_type(parsed, 0), Trait::Debug);
    bounds.insert(field_type(parsed, 1), Trait::LowerHex);
    bounds.insert(field_type(parsed, 0), Trait::Display);
    bounds.insert(field_type(parsed, 0), Trait::Debug);
    EXPECT_EQ(text(bounds.augment_where_clause(parsed.input.generics)),
              expected("where Vec<T>: ::core::fmt::Debug + ::core::fmt::Display, T: ::core::fmt::LowerHex"));
}

// A trait inserted by its kind is keyed without printing its path; it must still meet the
// same path inserted as tokens, and the type given with its text the same type printed.
TEST(GenericsInferredBounds, TraitKindsAndTextsMeetTheirPrintedForms) {
    // The paths are written out by hand, so render_trait() is checked against text that it did not
    // produce itself.
    const struct {
        Trait trait;
        const char* path;
    } TRAITS[] = {
        {Trait::Debug, "::core::fmt::Debug"},       {Trait::Display, "::core::fmt::Display"},
        {Trait::Octal, "::core::fmt::Octal"},       {Trait::LowerHex, "::core::fmt::LowerHex"},
        {Trait::UpperHex, "::core::fmt::UpperHex"}, {Trait::Pointer, "::core::fmt::Pointer"},
        {Trait::Binary, "::core::fmt::Binary"},     {Trait::LowerExp, "::core::fmt::LowerExp"},
        {Trait::UpperExp, "::core::fmt::UpperExp"},
    };
    Parsed parsed("struct S<T>;");
    for (const auto& t : TRAITS) {
        EXPECT_EQ(text(render_trait(t.trait)), expected(t.path));
        InferredBounds bounds;
        // Self gets the trait by kind first and then as tokens, T the other way round. In both
        // orders the second call must be recognised as a repeat, or the trait would show up twice
        // in the clause.
        bounds.insert(toks("Self"), t.trait, "Self");
        bounds.insert(toks("Self"), toks(t.path));
        bounds.insert(toks("T"), toks(t.path));
        bounds.insert(toks("T"), t.trait);
        // Adds a second, different trait after the repeat, to show that the Self entry can still
        // grow. Debug is paired with Display and the others with Debug; for Octal the clause is
        // `where Self: ::core::fmt::Octal + ::core::fmt::Debug, T: ::core::fmt::Octal`.
        bounds.insert(toks("Self"), Trait::Debug == t.trait ? Trait::Display : Trait::Debug, "Self");
        const char* other = Trait::Debug == t.trait ? "::core::fmt::Display" : "::core::fmt::Debug";
        EXPECT_EQ(text(bounds.augment_where_clause(parsed.input.generics)),
                  expected(std::string("where Self: ") + t.path + " + " + other + ", T: " + t.path))
            << t.path;
    }
}

// Both fields have type T, equal as text but written at different places. The merged predicate has
// room for one of them, and it must be the one inserted first.
TEST(GenericsInferredBounds, FirstInsertionDecidesTheSpansOfTheType) {
    Parsed parsed("struct S<T> { first: T, second: T }");
    InferredBounds bounds;
    bounds.insert(field_type(parsed, 0), toks("A"));
    bounds.insert(field_type(parsed, 1), toks("B"));
    TokenStream where = bounds.augment_where_clause(parsed.input.generics);
    ASSERT_EQ(text(where), expected("where T: A + B"));
    // Tree 0 is the `where` keyword, so tree 1 is the T of the predicate.
    const TokenTree& ty = where.trees.at(1);
    EXPECT_EQ(ty.span, field_type(parsed, 0).tokens.trees[0].span);
    // Also shows that the two fields have different spans, without which the check above would
    // prove nothing.
    EXPECT_NE(ty.span, field_type(parsed, 1).tokens.trees[0].span);
    EXPECT_EQ(where.trees.at(0).span, CALL_SITE);  // the `where` made for the inferred predicates
}

TEST(GenericsInferredBounds, UserWhereKeywordKeepsItsSpan) {
    Parsed parsed("struct S<T> where T: Clone { f: T }");
    InferredBounds bounds;
    bounds.insert(field_type(parsed, 0), toks("X"));
    TokenStream where = bounds.augment_where_clause(parsed.input.generics);
    ASSERT_FALSE(where.empty());
    // The same span is given as start and end, so the slice is the text of that one token. It must
    // lead back to the `where` in the struct's source.
    EXPECT_EQ(parsed.source.slice(where.trees[0].span, where.trees[0].span), "where");
}

TEST(GenericsInferredBounds, UnparsablePredicateIsAnInternalError) {
    Parsed parsed("struct S<T>;");
    InferredBounds bounds;
    // `= =` lexes without trouble but is no type. insert() stands outside the lambda, so the fault
    // has to come from augment_where_clause(), where the predicate is put together.
    bounds.insert(toks("= ="), toks("A"));
    std::string fault = testkit::fault_of([&] { (void)bounds.augment_where_clause(parsed.input.generics); });
    // rfind() with position 0 can match only at the very start, which makes this a test for a
    // prefix. What follows the backquote is left open.
    EXPECT_EQ(fault.rfind("internal error: inferred where predicate `", 0), 0u) << fault;
}

}  // namespace
}  // namespace faultline

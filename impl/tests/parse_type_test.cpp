/*
 * Feeds short Rust snippets to the type, path, turbofish and where-predicate parsers and compares
 * what comes back with the expected structure, token text and spans. Most tests go through
 * parse_text, which takes a Source and a lambda that receives the Parser. Tests that inspect what
 * is left over mostly build the TokenBuffer and then the Parser themselves. Results are checked
 * with ok() before they are dereferenced. Table text goes through testkit::canon before it is
 * compared with to_text output, so both sides have one spelling, while slices of the source are
 * compared verbatim.
 */
#include <gtest/gtest.h>

#include "parse_support.hpp"

namespace faultline {
namespace {

using namespace parse_support;
using testkit::Source;

struct TypeCase {
    const char* source;
    // The notation printed by describe. `P:` starts a path, whose type arguments are described in
    // turn, and `<..>` stands for a qualified self type. Other kinds give a name, or `&` with its
    // lifetime, followed by their own tokens in brackets with nothing described inside. So
    // `Box<dyn Fn(T)>` becomes `P:Box<Dyn[dyn Fn(T)]>`: the path is opened up, the trait object is
    // not.
    const char* structure;
};

// The field types the bound inference looks into, and every other kind of type: a path by
// the structure the engine reads, the kinds it steps over by kind and tokens.
const TypeCase TYPE_CASES[] = {
    {"T", "P:T"},
    {"Vec<T>", "P:Vec<P:T>"},
    {"Option<Box<T>>", "P:Option<P:Box<P:T>>"},
    {"::std::vec::Vec<T>", "P:::std::vec::Vec<P:T>"},
    {"Result<String, T>", "P:Result<P:String,P:T>"},
    {"&T", "&[&T]"},
    {"&'a T", "&'a[&'a T]"},
    {"&'a mut T", "&'a[&'a mut T]"},
    {"&&mut T", "&[&&mut T]"},
    {"[T; 4]", "Array[[T;4]]"},
    {"[u8; N]", "Array[[u8;N]]"},
    {"[u8; { N + 1 }]", "Array[[u8;{N+1}]]"},
    {"[T]", "Slice[[T]]"},
    {"(T, u8)", "Tuple[(T,u8)]"},
    {"()", "Tuple[()]"},
    {"(T,)", "Tuple[(T,)]"},
    {"(T)", "Paren[(T)]"},
    {"Box<[T]>", "P:Box<Slice[[T]]>"},
    {"Box<dyn Fn(T)>", "P:Box<Dyn[dyn Fn(T)]>"},
    {"fn(T)", "Fn[fn(T)]"},
    {"T::Assoc", "P:T::Assoc"},
    {"<T as Tr>::Assoc", "P:<..> Tr::Assoc"},
    {"Iter<Item = T>", "P:Iter<AssocType>"},
    {"<X as Tr<T>>::Assoc", "P:<..> Tr<P:T>::Assoc"},
    {"<T>::X", "P:<..> X"},
    {"<T as ::a::Tr>::X::Y", "P:<..> ::a::Tr::X::Y"},
    {"<Vec<T> as IntoIterator>::Item", "P:<..> IntoIterator::Item"},
    {"<<T as A>::B as C>::D", "P:<..> C::D"},
    {"Foo<'a>", "P:Foo<'a>"},
    {"Foo<'static, '_>", "P:Foo<'static,'_>"},
    {"Vec<Vec<T>>", "P:Vec<P:Vec<P:T>>"},
    {"Vec<Vec<Vec<T>>>", "P:Vec<P:Vec<P:Vec<P:T>>>"},
    {"Vec::<u8>", "P:Vec<P:u8>"},
    {"a::B::<C>::D<E>", "P:a::B<P:C>::D<P:E>"},
    {"Foo<-1, {N + 1}, 3, true, 'x', N>", "P:Foo<Const,Const,Const,Const,Const,P:N>"},
    {"Tr<Item: Clone + Send>", "P:Tr<Constraint>"},
    {"Tr<Assoc<'a> = T>", "P:Tr<AssocType>"},
    {"Tr<Assoc<'a>: Copy>", "P:Tr<Constraint>"},
    {"Tr<N = 3>", "P:Tr<AssocConst>"},
    {"Tr<N = { 1 }, Item = Vec<u8>>", "P:Tr<AssocConst,AssocType>"},
    {"Foo<>", "P:Foo<>"},
    {"Foo<T,>", "P:Foo<P:T>"},
    {"Fn(A, B) -> C", "P:Fn(..)"},
    {"Fn()", "P:Fn(..)"},
    {"FnOnce(&str) -> Box<dyn Error>", "P:FnOnce(..)"},
    {"*const T", "Ptr[*const T]"},
    {"*mut *const T", "Ptr[*mut*const T]"},
    {"fn()", "Fn[fn()]"},
    {"fn(u8) -> u16", "Fn[fn(u8)->u16]"},
    {"unsafe extern \"C\" fn(a: A, ...) -> B", "Fn[unsafe extern \"C\" fn(a:A,...)->B]"},
    {"extern fn(_: u8, b: &mut [u8])", "Fn[extern fn(_:u8,b:&mut[u8])]"},
    {"for<'a> fn(&'a u8) -> &'a u8", "Fn[for<'a>fn(&'a u8)->&'a u8]"},
    {"for<'a> unsafe fn(&'a u8)", "Fn[for<'a>unsafe fn(&'a u8)]"},
    {"fn(#[attr] x: u8)", "Fn[fn(#[attr]x:u8)]"},
    {"dyn A + B + 'a", "Dyn[dyn A+B+'a]"},
    {"dyn (A) + Send", "Dyn[dyn(A)+Send]"},
    {"dyn for<'a> Fn(&'a u8) + Send", "Dyn[dyn for<'a>Fn(&'a u8)+Send]"},
    {"dyn ?Sized + Tr", "Dyn[dyn?Sized+Tr]"},
    {"dyn Tr<T> +", "Dyn[dyn Tr<T>+]"},
    {"Box<dyn Error + Send + Sync + 'static>", "P:Box<Dyn[dyn Error+Send+Sync+'static]>"},
    {"impl A + B", "Impl[impl A+B]"},
    {"impl Iterator<Item = u8> + use<'a, T>", "Impl[impl Iterator<Item=u8>+use<'a,T>]"},
    {"impl ~const Tr", "Impl[impl~const Tr]"},
    {"Box<Error + Send>", "P:Box<Dyn[Error+Send]>"},
    {"(Tr) + Send", "Dyn[(Tr)+Send]"},
    {"for<'a> Tr<'a> + Send", "Dyn[for<'a>Tr<'a>+Send]"},
    {"!", "Never[!]"},
    {"_", "Infer[_]"},
    {"Vec<_>", "P:Vec<Infer[_]>"},
    {"m!(x)", "Macro[m!(x)]"},
    {"path::m![y, z]", "Macro[path::m![y,z]]"},
    {"m! { a }", "Macro[m!{a}]"},
    {"Self", "P:Self"},
    {"Self::Item", "P:Self::Item"},
    {"crate::x::Y", "P:crate::x::Y"},
    {"super::Y<self::Z>", "P:super::Y<P:self::Z>"},
    {"r#type::r#struct", "P:r#type::r#struct"},
    {"&'a dyn Fn() -> u8", "&'a[&'a dyn Fn()->u8]"},
    {"Box<dyn Fn() -> u8 + Send>", "P:Box<Dyn[dyn Fn()->u8+Send]>"},
    {"fn() -> fn() -> u8", "Fn[fn()->fn()->u8]"},
    {"[[u8; 2]; 3]", "Array[[[u8;2];3]]"},
    {"((A, B), (C,))", "Tuple[((A,B),(C,))]"},
    {"<[T] as Tr>::X", "P:<..> Tr::X"},
    {"((Tr) + Send, u8)", "Tuple[((Tr)+Send,u8)]"},
    {"Box<dyn Tr<Assoc<'a> = u8>>", "P:Box<Dyn[dyn Tr<Assoc<'a>=u8>]>"},
};

// Holds no state; it binds TypeCase as the parameter so that a table row runs, and fails, as a
// test of its own.
class ParseTypeKinds : public ::testing::TestWithParam<TypeCase> {};

// Checks a row from four sides: the parser used up the input, the structure matches, the node kept
// its tokens, and its span covers the text.
TEST_P(ParseTypeKinds, StructureTokensAndSpan) {
    const TypeCase& c = GetParam();
    Source src(c.source);
    bool all = false;
    // The last argument receives whether the parser reached the end of the input. Without it a
    // type cut short, such as `Vec` out of `Vec<T>`, would show up only in the later comparisons.
    Result<Type> ty = parse_text(
        src, [](Parser& p) { return parse_type(p); }, &all);
    ASSERT_TRUE(ty.ok()) << c.source << ": " << ty.error().message;
    EXPECT_TRUE(all) << c.source << ": tokens left over";
    EXPECT_EQ(describe(*ty), c.structure) << c.source;
    EXPECT_EQ(to_text(ty->tokens), testkit::canon(c.source)) << c.source;
    // The slice is raw source text, so it is compared with the row itself and not with its
    // canonical form. A row must therefore begin and end exactly on the type's own tokens, with no
    // surrounding blanks.
    EXPECT_EQ(src.slice(ty->span.first, ty->span.last), c.source);
}

// Tests are numbered by row, so a row inserted in the middle renumbers those after it. The
// messages carry the source text for that reason as much as for readability.
INSTANTIATE_TEST_SUITE_P(Table, ParseTypeKinds, ::testing::ValuesIn(TYPE_CASES));

// Reads the kind field directly instead of through describe. Near neighbours are what matter here:
// `()` is a tuple but `(u8)` is a paren, and `[u8]` is a slice but `[u8; 1]` an array. The Group
// kind needs an invisible group and is covered by InvisibleGroups.
TEST(ParseType, KindOfEachForm) {
    const std::pair<const char*, TypeKind> CASES[] = {
        {"a::B", TypeKind::Path},         {"<X as Tr>::Y", TypeKind::Path}, {"&u8", TypeKind::Reference},
        {"*const u8", TypeKind::Ptr},     {"[u8]", TypeKind::Slice},        {"[u8; 1]", TypeKind::Array},
        {"(u8, u16)", TypeKind::Tuple},   {"()", TypeKind::Tuple},          {"fn()", TypeKind::BareFn},
        {"dyn A", TypeKind::TraitObject}, {"impl A", TypeKind::ImplTrait},  {"(u8)", TypeKind::Paren},
        {"!", TypeKind::Never},           {"_", TypeKind::Infer},           {"m!()", TypeKind::Macro},
    };
    for (const auto& c : CASES) {
        // The Source is a temporary that is gone after this statement, so the loop reads nothing
        // but the returned node.
        Result<Type> ty = parse_text(Source(c.first), [](Parser& p) { return parse_type(p); });
        ASSERT_TRUE(ty.ok()) << c.first;
        EXPECT_EQ(ty->kind, c.second) << c.first;
    }
}

// What the parameter crawl and the `Option<T>` recognition read off a path type.
TEST(ParseType, QualifiedPathStructure) {
    Source src("<X as Tr<T>>::Assoc");
    Result<Type> ty = parse_text(src, [](Parser& p) { return parse_type(p); });
    ASSERT_TRUE(ty.ok());
    EXPECT_EQ(ty->kind, TypeKind::Path);
    // The self type is recorded as a flag, not as a segment. `X` is therefore absent from the
    // segments, which begin with the trait: `Tr` at 0 and `Assoc` at 1.
    EXPECT_TRUE(ty->qself);
    // The `::` after the closing `>` joins the trait path to `Assoc`; it does not count as a
    // leading colon.
    EXPECT_FALSE(ty->path.leading_colon);
    ASSERT_EQ(ty->path.segments.size(), 2u);
    const PathSegment& tr = ty->path.segments[0];
    EXPECT_EQ(tr.ident.text, "Tr");
    ASSERT_EQ(tr.args_kind, PathArgsKind::Angle);
    ASSERT_EQ(tr.args.size(), 1u);
    EXPECT_EQ(tr.args[0].kind, GenericArgKind::Type);
    EXPECT_EQ(to_text(tr.args[0].type->tokens), "T");
    // The two closing `>` stand next to each other in the source. The argument's span has to stop
    // before both of them, leaving just `T`.
    EXPECT_EQ(src.slice(tr.args[0].type->span.first, tr.args[0].type->span.last), "T");
    EXPECT_EQ(ty->path.segments[1].ident.text, "Assoc");
    EXPECT_EQ(ty->path.segments[1].args_kind, PathArgsKind::None);
    // The tokens still hold the whole text, so this is where the self type `X` can be found again.
    EXPECT_EQ(compact(ty->tokens), "<X as Tr<T>>::Assoc");

    Result<Type> plain = parse_text(Source("<T>::X"), [](Parser& p) { return parse_type(p); });
    ASSERT_TRUE(plain.ok());
    EXPECT_TRUE(plain->qself);
    // With no `as` there is no trait to contribute segments, so `X` is the single one.
    ASSERT_EQ(plain->path.segments.size(), 1u);
    EXPECT_EQ(plain->path.segments[0].ident.text, "X");

    Result<Type> rooted = parse_text(Source("<T as ::a::Tr>::X"), [](Parser& p) { return parse_type(p); });
    ASSERT_TRUE(rooted.ok());
    EXPECT_TRUE(rooted->qself);
    // Here the leading colon is the one written after `as`, in front of the trait path. The
    // segments are `a`, `Tr` and `X`.
    EXPECT_TRUE(rooted->path.leading_colon);
    EXPECT_EQ(rooted->path.segments.size(), 3u);

    // Written without the angle-bracket prefix, this yields the same two segment names as the
    // first case, `Tr` and `Assoc`. Code that reads the segments alone cannot tell the two apart
    // and must look at qself.
    Result<Type> unqualified = parse_text(Source("Tr<T>::Assoc"), [](Parser& p) { return parse_type(p); });
    ASSERT_TRUE(unqualified.ok());
    EXPECT_FALSE(unqualified->qself);
    EXPECT_EQ(unqualified->path.segments.size(), 2u);
}

TEST(ParseType, ArgumentKindsAndTokens) {
    Source src("Foo<'a, T, 3, Item = u8, N = 4, Bound: Copy, Gat<'b> = V>");
    Result<Type> ty = parse_text(src, [](Parser& p) { return parse_type(p); });
    ASSERT_TRUE(ty.ok()) << ty.error().message;
    const auto& args = ty->path.segments.at(0).args;
    // Serves twice: as the expected kinds, in the order of the arguments in the source above, and
    // as the argument texts spliced into a fresh path further down. Keep both in step when adding
    // an argument kind.
    const std::pair<GenericArgKind, const char*> EXPECTED[] = {
        {GenericArgKind::Lifetime, "'a"},
        {GenericArgKind::Type, "T"},
        {GenericArgKind::Const, "3"},
        {GenericArgKind::AssocType, "Item = u8"},
        {GenericArgKind::AssocConst, "N = 4"},
        {GenericArgKind::Constraint, "Bound: Copy"},
        {GenericArgKind::AssocType, "Gat<'b> = V"},
    };
    // Has to be an ASSERT, because the loops below index EXPECTED by positions in args.
    ASSERT_EQ(args.size(), std::size(EXPECTED));
    for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(args[i].kind, EXPECTED[i].first) << i;
    // The name is stored without its apostrophe.
    EXPECT_EQ(args[0].lifetime, "a");
    EXPECT_EQ(to_text(args[1].type->tokens), "T");
    // The type member is set for a plain type argument and for no other kind. `Item = u8` and
    // `Gat<'b> = V` also contain a type, but theirs is not exposed here, so a caller must test the
    // pointer before following it.
    for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(bool(args[i].type), i == 1) << i;
    EXPECT_EQ(to_text(ty->tokens), testkit::canon(src.text));

    // Each argument ends where its text does: the one after it is read whole.
    for (const auto& e : EXPECTED) {
        // For `Bound: Copy` this builds `Foo<Bound: Copy, X>`. An argument that ran past its comma
        // would swallow `X` and change the count of two; one that stopped early would not leave a
        // clean second argument.
        std::string text = std::string("Foo<") + e.second + ", X>";
        bool all = false;
        Result<Type> one = parse_text(
            Source(text), [](Parser& p) { return parse_type(p); }, &all);
        ASSERT_TRUE(one.ok()) << text << ": " << one.error().message;
        EXPECT_TRUE(all) << text;
        const auto& two = one->path.segments.at(0).args;
        ASSERT_EQ(two.size(), 2u) << text;
        EXPECT_EQ(two[0].kind, e.first) << text;
        ASSERT_EQ(two[1].kind, GenericArgKind::Type) << text;
        EXPECT_EQ(to_text(two[1].type->tokens), "X") << text;
    }
}

TEST(ParseType, ParenthesisedArgumentsAndReference) {
    Source src("&'a mut dyn FnMut(u8, &str) -> bool");
    Result<Type> ty = parse_text(src, [](Parser& p) { return parse_type(p); });
    ASSERT_TRUE(ty.ok());
    EXPECT_EQ(ty->kind, TypeKind::Reference);
    EXPECT_TRUE(ty->has_lifetime);
    EXPECT_EQ(ty->lifetime, "a");
    // The reference reaches to the end of the return type: `-> bool` belongs to the `FnMut` bound
    // inside it, not to something after it.
    EXPECT_EQ(src.slice(ty->span.first, ty->span.last), src.text);

    Source fn("FnMut(u8, &str) -> bool");
    bool all = false;
    Result<Type> path = parse_text(
        fn, [](Parser& p) { return parse_type(p); }, &all);
    ASSERT_TRUE(path.ok());
    EXPECT_TRUE(all);
    EXPECT_EQ(path->kind, TypeKind::Path);
    ASSERT_EQ(path->path.segments.size(), 1u);
    EXPECT_EQ(path->path.segments[0].ident.text, "FnMut");
    EXPECT_EQ(path->path.segments[0].args_kind, PathArgsKind::Paren);
    // Parenthesised arguments are marked by their kind alone, and the list stays empty. The inputs
    // and the return type survive in the path's tokens, as the compact text below shows.
    EXPECT_TRUE(path->path.segments[0].args.empty());
    EXPECT_EQ(compact(path->tokens), "FnMut(u8,&str)->bool");

    // Without a lifetime the flag is false and the string empty, whether or not `mut` follows the
    // `&`.
    for (const char* source : {"&T", "&mut T"}) {
        Result<Type> no_lifetime = parse_text(Source(source), [](Parser& p) { return parse_type(p); });
        ASSERT_TRUE(no_lifetime.ok()) << source;
        EXPECT_EQ(no_lifetime->kind, TypeKind::Reference) << source;
        EXPECT_FALSE(no_lifetime->has_lifetime) << source;
        EXPECT_TRUE(no_lifetime->lifetime.empty()) << source;
    }
}

// `x as u32 + 1` and `&dyn A + B`: without bounds the type ends before `+`.
TEST(ParseType, NoBoundsStopsBeforePlus) {
    // The limit also reaches the last type inside a larger one, such as the target of `&dyn A` or
    // the return type of `fn() -> u8`. It is lifted within angle brackets: `Vec<dyn A + B> + C`
    // keeps the inner `+` and stops at the outer one.
    const std::pair<const char*, const char*> CASES[] = {
        {"u32 + 1", "u32"},
        {"dyn A + B", "dyn A"},
        {"impl A + B", "impl A"},
        {"&dyn A + B", "&dyn A"},
        {"Vec<dyn A + B> + C", "Vec<dyn A + B>"},
        {"fn() -> u8 + Send", "fn() -> u8"},
    };
    for (const auto& c : CASES) {
        Source src(c.first);
        TokenBuffer buffer(src.lexed.tokens);
        Parser p(buffer.begin());
        Result<Type> ty = parse_type_no_bounds(p);
        ASSERT_TRUE(ty.ok()) << c.first << ": " << ty.error().message;
        EXPECT_EQ(to_text(ty->tokens), testkit::canon(c.second)) << c.first;
        // The `+` must still be the next token, unread, so that the caller can treat it as an
        // operator.
        EXPECT_TRUE(p.peek_punct('+')) << c.first;
    }
}

TEST(ParseType, StopsAtWhatCannotContinueIt) {
    // Each row follows a type with a token that belongs to the surrounding grammar. In `Vec<u8>>=
    // 1` the punctuation run has to be split: the first `>` closes the list and the rest stays
    // behind.
    const std::pair<const char*, const char*> CASES[] = {
        {"Vec<u8>, x", "Vec<u8>"}, {"u8 = 3", "u8"}, {"T: Clone", "T"}, {"A {}", "A"}, {"Vec<u8>>= 1", "Vec<u8>"},
    };
    for (const auto& c : CASES) {
        Source src(c.first);
        TokenBuffer buffer(src.lexed.tokens);
        Parser p(buffer.begin());
        Result<Type> ty = parse_type(p);
        ASSERT_TRUE(ty.ok()) << c.first << ": " << ty.error().message;
        EXPECT_EQ(to_text(ty->tokens), testkit::canon(c.second)) << c.first;
        // Confirms that something was left, without comparing what. The token text above is what
        // fixes the exact end.
        EXPECT_FALSE(p.is_empty()) << c.first;
    }
}

// Wraps the tokens of source in a group without delimiters, placed at CALL_SITE rather than at a
// position in some source text.
TokenTree none_group(const std::string& source) {
    return make_group(Delimiter::None, testkit::tokens(source), CALL_SITE);
}

// `$t:ty` fragments arrive as invisible groups.
TEST(ParseType, InvisibleGroups) {
    TokenStream whole;
    whole.push(none_group("Vec<T>"));
    // The Source and the Parser passed in are ignored. The lambda parses the hand-built stream
    // instead, and its buffer is gone by the time the node is described.
    Result<Type> ty = parse_text(Source(""), [&](Parser&) {
        TokenBuffer buffer(whole);
        Parser p(buffer.begin());
        return parse_type(p);
    });
    ASSERT_TRUE(ty.ok()) << ty.error().message;
    EXPECT_EQ(describe(*ty), "Group(P:Vec<P:T>)");
    // One tree, the group itself: the node keeps the invisible wrapper rather than the four tokens
    // inside it.
    EXPECT_EQ(ty->tokens.size(), 1u);

    // The stream is put together from three pieces so that the group sits where a generic argument
    // goes. `Option<` can be lexed alone because `<` is ordinary punctuation, not a delimiter that
    // must be balanced.
    TokenStream nested = testkit::tokens("Option<");
    nested.push(none_group("&'a str"));
    nested.append(testkit::tokens(">"));
    TokenBuffer buffer(nested);
    Parser p(buffer.begin());
    Result<Type> opt = parse_type(p);
    ASSERT_TRUE(opt.ok()) << opt.error().message;
    EXPECT_EQ(describe(*opt), "P:Option<Group(&'a[&'a str])>");
    EXPECT_TRUE(p.is_empty());
}

// Nodes share the stream they were parsed from, and outlive the buffer.
TEST(ParseType, NestedTokensOutliveTheBuffer) {
    Result<Type> ty = parse_text(Source("Option<Vec<(A, B)>>"), [](Parser& p) { return parse_type(p); });
    ASSERT_TRUE(ty.ok());
    // This and tuple refer into ty, so ty has to stay alive while they are used.
    const Type& vec = *ty->path.segments[0].args[0].type;
    EXPECT_EQ(compact(vec.tokens), "Vec<(A,B)>");
    const Type& tuple = *vec.path.segments[0].args[0].type;
    EXPECT_EQ(tuple.kind, TypeKind::Tuple);
    EXPECT_EQ(compact(tuple.tokens), "(A,B)");
    TokenStream copy = vec.tokens;
    // Four trees: `Vec`, `<`, the parenthesised group, which counts as one, and `>`.
    EXPECT_EQ(copy.size(), 4u);
    EXPECT_EQ(vec.tokens.trees.front().text, "Vec");
}

// Splits an expression in two: path and rest together make up source, apart from spacing.
struct PathCase {
    const char* source;
    const char* path;  // what parse_expr_path takes
    const char* rest;  // what it leaves
};

// In an expression a bare `<` is a comparison, so `a::b < c` stops at `b` and arguments need the
// `::<` form. The `!` of a macro call, a field access and a call's parentheses are left behind as
// well.
const PathCase EXPR_PATHS[] = {
    {"a::b::<T>::c", "a::b::<T>::c", ""},
    {"<T as Tr>::f", "<T as Tr>::f", ""},
    {"<T as Tr<U>>::f::<V>", "<T as Tr<U>>::f::<V>", ""},
    {"<Vec<u8>>::new", "<Vec<u8>>::new", ""},
    {"::std::x", "::std::x", ""},
    {"Self", "Self", ""},
    {"self", "self", ""},
    {"super::x", "super::x", ""},
    {"crate::x", "crate::x", ""},
    {"Vec::<Vec<u8>>::new()", "Vec::<Vec<u8>>::new", "()"},
    {"a::b < c", "a::b", "< c"},
    {"f!(x)", "f", "!(x)"},
    {"x.y", "x", ". y"},
    {"a::b, c", "a::b", ", c"},
};

TEST(ParseExprPath, TakesThePathOnly) {
    for (const PathCase& c : EXPR_PATHS) {
        Source src(c.source);
        TokenBuffer buffer(src.lexed.tokens);
        Parser p(buffer.begin());
        Result<TokenStream> path = parse_expr_path(p);
        ASSERT_TRUE(path.ok()) << c.source << ": " << path.error().message;
        EXPECT_EQ(to_text(*path), testkit::canon(c.path)) << c.source;
        // take_rest empties the parser, so it comes after the path has been taken. An empty rest
        // in the table means that the path used every token.
        EXPECT_EQ(to_text(p.take_rest()), testkit::canon(c.rest)) << c.source;
    }
}

TEST(ParseTurbofish, TakesTheArguments) {
    // The leading `::` is part of the result, and parsing ends at the matching `>`. In
    // `::<Vec<u8>>()` the first `>` closes `Vec`, the second closes the list, and `()` is not
    // taken.
    const std::pair<const char*, const char*> CASES[] = {
        {"::<A, B>", "::<A, B>"},
        {"::<Vec<u8>>()", "::<Vec<u8>>"},
        {"::<>", "::<>"},
        {"::<'a, 3, {N}, Item = T>.x", "::<'a, 3, {N}, Item = T>"},
    };
    for (const auto& c : CASES) {
        Source src(c.first);
        TokenBuffer buffer(src.lexed.tokens);
        Parser p(buffer.begin());
        Result<TokenStream> args = parse_turbofish(p);
        ASSERT_TRUE(args.ok()) << c.first << ": " << args.error().message;
        EXPECT_EQ(to_text(*args), testkit::canon(c.second)) << c.first;
    }
}

TEST(ParseWherePredicate, Forms) {
    // An empty bound list is accepted, as in `'a:` and `T:`. The longer rows mix higher-ranked
    // lifetimes, associated types with their own arguments, and a parenthesised trait that begins
    // a sum of bounds, as in `((Tr) + Send, u8)`.
    const char* const CASES[] = {
        "T: A + B",
        "'a: 'b + 'c",
        "'a:",
        "T:",
        "for<'a> T: F<'a>",
        "for<'a> &'a T: IntoIterator<Item = &'a u8>",
        "Self: ::core::fmt::Debug + ::core::fmt::Display",
        "Box<T>: A + C",
        "T: std::error::Error + 'static",
        "T::Assoc: Copy",
        "<T as Tr>::X: Y",
        "[T; 2]: Sized",
        "T: ?Sized",
        "T: (Clone) + for<'a> Fn(&'a u8)",
        "T: ~const Tr + async Fn()",
        "T: Tr<Assoc<'a> = u8, Gat<'b>: Copy, Assoc::<'c> = u16>",
        "T: Into<((Tr) + Send, u8)>",
        "for<'a> T: Fn(Box<dyn Tr<Assoc<'a> = u8>>)",
    };
    for (const char* c : CASES) {
        bool all = false;
        Result<WherePredicate> pred = parse_text(
            Source(c), [](Parser& p) { return parse_where_predicate(p); }, &all);
        ASSERT_TRUE(pred.ok()) << c << ": " << pred.error().message;
        EXPECT_TRUE(all) << c;
        // The predicate has to keep its tokens in full, including a leading `for<'a>` and the
        // colon.
        EXPECT_EQ(to_text(pred->tokens), testkit::canon(c));
    }
}

}  // namespace
}  // namespace faultline

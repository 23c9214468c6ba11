/*
 * Runs the derive-input parser over tables of Rust source and checks the nodes, spans and error
 * messages it returns. Most tests lex a string into a `Source`, parse it through `derive_input`,
 * and compare a compact rendering or a slice of the source with the expected text. A span only
 * means something together with the `Source` it came from, so that object must stay alive as long
 * as slices are taken. Some tests call the smaller parsers directly and then keep the token buffer
 * themselves. The last groups feed in truncated, mutated and very deeply nested input, where
 * returning an error in good order matters as much as parsing.
 */
#include <gtest/gtest.h>

#include <string>

#include "parse_support.hpp"
#include "syntax/parse_internal.hpp"

namespace faultline {
namespace {

using namespace parse_support;
using testkit::Source;

// The token buffer dies inside `parse_text`, so each test that goes through here also checks that
// the returned nodes own what they hold. Leftover tokens need no check of their own: the parser
// reports them, as the `struct S;;` row of the error table shows.
Result<DeriveInput> derive_input(const Source& src) {
    return parse_text(src, [](Parser& p) { return parse_derive_input(p); });
}

// One row of the structure table. `source` is used twice: it is parsed, and it must equal the
// slice under the item's span, so it may not have blanks before or after the item.
struct InputCase {
    const char* source;
    // Written in the notation of `describe`, in which generics and where clauses do not appear.
    const char* structure;
};

// `#2` counts attributes, `P:` marks a path type, and kinds whose parts are stepped over show
// their tokens in brackets. Several rows check where a variant ends: in `B = <T as Tr<X, Y>>::V, C
// = 1 < 2 && 3 > 2` the comma between `X` and `Y` belongs to the discriminant and the one after
// `V` ends it, while the `<` in `1 < 2` opens no list. `pub A` inside an enum parses, but the
// rendering starts at the variant's name and so drops the `pub`. `struct union;` shows that
// `union` is still usable as a name.
const InputCase INPUT_CASES[] = {
    {"struct S;", "struct S"},
    {"pub struct S {}", "pub struct S {}"},
    {"struct S { a: A, pub b: B }", "struct S {a: P:A, pub b: P:B}"},
    {"struct S { a: A, }", "struct S {a: P:A}"},
    {"struct S(A, pub B);", "struct S(P:A, pub P:B)"},
    {"struct S();", "struct S()"},
    {"struct S(pub (A, B));", "struct S(pub Tuple[(A,B)])"},
    {"struct S(pub(crate) A, pub(self) B, pub(super) C, pub(in a::b) D);",
     "struct S(pub(crate) P:A, pub(self) P:B, pub(super) P:C, pub(in a::b) P:D)"},
    {"pub(crate) struct S<T>(T) where T: X;", "pub(crate) struct S(P:T)"},
    {"struct S<T> where T: X { a: T }", "struct S {a: P:T}"},
    {"struct S<T> where T: X;", "struct S"},
    {"struct S { r#type: u8, #[source] e: E }", "struct S {r#type: P:u8, e: P:E}"},
    {"#[derive(Error)] #[error(\"x\")] struct S;", "#2 struct S"},
    {"/// Docs.\nstruct S;", "#1 struct S"},
    {"struct S { a: Vec<Vec<u8>>, b: &'static str, c: fn(u8) -> u8 }",
     "struct S {a: P:Vec<P:Vec<P:u8>>, b: &'static[&'static str], c: Fn[fn(u8)->u8]}"},
    {"enum E {}", "enum E {}"},
    {"enum E { A, B(T), C { x: u8 } }", "enum E {A, B(P:T), C {x: P:u8}}"},
    {"enum E { A = 1, B = 1 << 2, C = -3, }", "enum E {A = 1, B = 1<<2, C = -3}"},
    {"enum E { A = f::<u8, u16>(), B = <T as Tr<X, Y>>::V, C = 1 < 2 && 3 > 2 }",
     "enum E {A = f::<u8,u16>(), B = <T as Tr<X,Y>>::V, C = 1<2&&3>2}"},
    {"enum E { A = (1, 2).0, B = { 3 }, C = [1, 2][0] }", "enum E {A = (1,2).0, B = {3}, C = [1,2][0]}"},
    {"enum E { #[error(\"a\")] A(#[from] io::Error), #[error(transparent)] B(Box<dyn Error>) }",
     "enum E {#1 A(P:io::Error), #1 B(P:Box<Dyn[dyn Error]>)}"},
    {"enum E<T> where T: Copy { V(T) }", "enum E {V(P:T)}"},
    {"pub enum E { pub A }", "pub enum E {A}"},
    {"union U { a: u8, b: f32 }", "union U {a: P:u8, b: P:f32}"},
    {"union U<T: Copy> where T: 'static { a: T }", "union U {a: P:T}"},
    {"struct union;", "struct union"},
};

// Makes each row a test of its own, so a failing row does not stop the ones after it.
class ParseDeriveInputs : public ::testing::TestWithParam<InputCase> {};

TEST_P(ParseDeriveInputs, Structure) {
    const InputCase& c = GetParam();
    Source src(c.source);
    Result<DeriveInput> input = derive_input(src);
    // Must be an ASSERT, since the lines below dereference the result. The streamed message is
    // evaluated only on failure, so `input.error()` is not touched when the parse succeeded.
    ASSERT_TRUE(input.ok()) << c.source << ": " << input.error().message << " at `"
                            << src.slice(input.error().start, input.error().end) << "`";
    std::string got = describe(src, *input);
    // Field types print as canonical token text; compare in that form.
    EXPECT_EQ(got, c.structure) << c.source;
    // The item's span reaches from its first attribute to its closing `;` or brace. For a doc
    // comment it starts at the `///`.
    EXPECT_EQ(src.slice(input->span.first, input->span.last), c.source);
}

INSTANTIATE_TEST_SUITE_P(Table, ParseDeriveInputs, ::testing::ValuesIn(INPUT_CASES));

// Looks at single nodes and their spans, which the one-line structures of the table cannot show.
// The three variants cover named, unnamed and unit fields, with and without a discriminant.
TEST(ParseDeriveInput, FieldAndVariantNodes) {
    Source src(
        "enum E<T> {\n"
        "    #[error(\"x\")] A { #[source] pub a: Vec<T>, b: u8 },\n"
        "    B(u8, &'static str) = 4,\n"
        "    C,\n"
        "}");
    Result<DeriveInput> input = derive_input(src);
    ASSERT_TRUE(input.ok()) << input.error().message;
    EXPECT_EQ(input->kind, DataKind::Enum);
    // This item has no attributes and no visibility, so the text between its start and its name is
    // just the keyword.
    EXPECT_EQ(compact(item_vis_and_keyword(src, *input)), "enum");
    EXPECT_EQ(src.slice(input->ident.span, input->ident.span), "E");
    ASSERT_EQ(input->variants.size(), 3u);

    const Variant& a = input->variants[0];
    EXPECT_EQ(a.fields.kind, FieldsKind::Named);
    ASSERT_EQ(a.fields.fields.size(), 2u);
    const Field& fa = a.fields.fields[0];
    // A field's span begins at its attributes, which is why `field_vis` has to start reading after
    // the last of them.
    EXPECT_EQ(src.slice(fa.span.first, fa.span.last), "#[source] pub a: Vec<T>");
    EXPECT_EQ(compact(field_vis(src, fa)), "pub");
    // Field `b` has neither attributes nor visibility, so the range read starts and ends at the
    // first character of its name and is empty.
    EXPECT_TRUE(field_vis(src, a.fields.fields[1]).empty());
    ASSERT_EQ(fa.attrs.size(), 1u);
    EXPECT_TRUE(fa.attrs[0].is("source"));
    EXPECT_EQ(src.slice(fa.ty.span.first, fa.ty.span.last), "Vec<T>");
    // The variant's span takes in its attributes and its fields but not the comma that follows.
    EXPECT_EQ(src.slice(a.span.first, a.span.last), "#[error(\"x\")] A { #[source] pub a: Vec<T>, b: u8 }");

    const Variant& b = input->variants[1];
    EXPECT_EQ(b.fields.kind, FieldsKind::Unnamed);
    EXPECT_EQ(b.fields.fields.size(), 2u);
    // Unnamed fields have no identifier, so `field_vis` measures up to the type instead.
    EXPECT_FALSE(b.fields.fields[0].ident);
    // After the name come the group `(u8, &'static str)`, `=` and `4`. `variant_tail` drops the
    // first tree for any variant that is not a unit, which leaves `=4`.
    EXPECT_EQ(compact(variant_tail(src, b)), "=4");
    EXPECT_EQ(src.slice(b.span.first, b.span.last), "B(u8, &'static str) = 4");
    EXPECT_EQ(src.slice(b.fields.fields[1].span.first, b.fields.fields[1].span.last), "&'static str");

    const Variant& c = input->variants[2];
    EXPECT_EQ(c.fields.kind, FieldsKind::Unit);
    // A unit variant without a discriminant ends where its name ends, so there is nothing between
    // the two offsets.
    EXPECT_TRUE(variant_tail(src, c).empty());
    EXPECT_EQ(src.slice(c.span.first, c.span.last), "C");
}

// One row of the attribute table. The source is also the text expected under the attribute's whole
// span.
struct AttrCase {
    const char* source;  // attributes before `struct S;`
    MetaKind meta;
    const char* path;
    // In the spacing of `to_text`, not of `compact`: the second row has a blank before its comma.
    // Empty for a bare path, where it is not compared.
    const char* args;  // the list group, or the value after `=`
};

// The three `error` rows differ in their delimiter, which has to survive in the list group. The
// `/// x` row expects the value `" x"`, because the blank after the slashes is part of the
// documentation text.
const AttrCase ATTR_CASES[] = {
    {"#[source]", MetaKind::Path, "source", ""},
    {"#[error(\"a {}\", b)]", MetaKind::List, "error", "(\"a {}\" , b)"},
    {"#[error[\"a\"]]", MetaKind::List, "error", "[\"a\"]"},
    {"#[error{transparent}]", MetaKind::List, "error", "{ transparent }"},
    {"#[doc = \"x\"]", MetaKind::NameValue, "doc", "\"x\""},
    {"/// x", MetaKind::NameValue, "doc", "\" x\""},
    {"#[a::b(c)]", MetaKind::List, "a::b", "(c)"},
    {"#[::a]", MetaKind::Path, "::a", ""},
    {"#[unsafe(no_mangle)]", MetaKind::List, "unsafe", "(no_mangle)"},
    {"#[path = 1 + 2]", MetaKind::NameValue, "path", "1 + 2"},
};

// The attribute's run of the top-level tokens, by its span: `#` and the bracket group.
TokenStream attribute_trees(const Source& src, const Attribute& a) {
    // Skips trees until one has the attribute's first span, then collects up to the group with its
    // last span. Asking for a group as well as the span matters where `#` and its brackets carry
    // the same span, since the run would otherwise stop at the `#`.
    TokenStream run;
    for (const TokenTree& t : src.lexed.tokens.trees) {
        if (run.empty() && t.span != a.span.first) continue;
        run.push(t);
        if (t.is_group() && t.span == a.span.last) break;
    }
    return run;
}

// A name-value attribute's value, which the parser steps over: the tokens after the `=`
// at its `eq_span`, inside the bracket group.
TokenStream attribute_value(const Source& src, const Attribute& a) {
    TokenStream run = attribute_trees(src, a);
    TokenStream value;
    // The placeholder text matches no expected value, so a wrong span shows up as a readable
    // mismatch in the caller instead of an access to an empty run.
    if (run.empty() || !run.trees[run.size() - 1].is_group()) return testkit::tokens("<no group>");
    bool after_eq = false;
    for (const TokenTree& t : run.trees[run.size() - 1].stream().trees) {
        // Pushing comes before the flag is set, so the `=` itself stays out of the value. For
        // `#[path = 1 + 2]` the result is `1 + 2`.
        if (after_eq) value.push(t);
        // The span picks out the very `=` the parser recorded, and the character test keeps out
        // neighbours that share that span, as can happen when one span stands for a whole doc
        // comment.
        if (t.is_punct() && t.ch == '=' && t.span == a.eq_span) after_eq = true;
    }
    return after_eq ? value : testkit::tokens("<no `=`>");
}

TEST(ParseAttributes, PathAndArgumentForm) {
    for (const AttrCase& c : ATTR_CASES) {
        // The line break is needed for the `/// x` row: on the same line, `struct S;` would be
        // part of the comment.
        Source src(std::string(c.source) + "\nstruct S;");
        Result<DeriveInput> input = derive_input(src);
        ASSERT_TRUE(input.ok()) << c.source << ": " << input.error().message;
        ASSERT_EQ(input->attrs.size(), 1u) << c.source;
        const Attribute& a = input->attrs[0];
        EXPECT_EQ(a.meta, c.meta) << c.source;
        std::string path = a.leading_colon ? "::" : "";
        // Joins the segments with `::`, and a leading `::` is kept apart in `leading_colon`. Thus
        // `#[a::b(c)]` gives `a::b` and `#[::a]` gives `::a`.
        for (std::size_t i = 0; i < a.path.size(); ++i) path += (i ? "::" : "") + a.path[i].ident_text();
        EXPECT_EQ(path, c.path) << c.source;
        if (c.meta == MetaKind::List) {
            EXPECT_EQ(to_text(a.list), c.args) << c.source;
        }
        if (c.meta == MetaKind::NameValue) {
            EXPECT_EQ(to_text(attribute_value(src, a)), c.args) << c.source;
            // A doc comment has no `=` in its text, so the span recorded for it covers the whole
            // comment.
            EXPECT_EQ(src.slice(a.eq_span, a.eq_span), c.source[0] == '/' ? "/// x" : "=") << c.source;
        }
        EXPECT_EQ(attribute_trees(src, a).size(), 2u) << c.source;
        EXPECT_EQ(src.slice(a.span.first, a.span.last), c.source) << c.source;
    }
}

TEST(ParseAttributes, SpansOfPathAndWhole) {
    Source src("#[error(transparent)] #[a::b] struct S;");
    Result<DeriveInput> input = derive_input(src);
    ASSERT_TRUE(input.ok());
    ASSERT_EQ(input->attrs.size(), 2u);
    EXPECT_TRUE(input->attrs[0].is("error"));
    // `is` must compare the whole path, not its last segment: `a::b` is not `b`.
    EXPECT_FALSE(input->attrs[1].is("b"));
    EXPECT_EQ(src.slice(input->attrs[0].path_span.first, input->attrs[0].path_span.last), "error");
    EXPECT_EQ(src.slice(input->attrs[1].path_span.first, input->attrs[1].path_span.last), "a::b");
    EXPECT_EQ(src.slice(input->attrs[0].span.first, input->attrs[0].span.last), "#[error(transparent)]");
}

// One row of the generics table: an item, and the three pieces that a generated impl for it is put
// together from.
struct SplitCase {
    const char* source;
    // The parameter list after `impl`: bounds and parameter attributes stay, defaults go.
    const char* impl;
    // The argument list after the type's name: parameter names only.
    const char* type;
    // The where clause with its keyword, or empty when it has no predicates.
    const char* where;
};

// In the first row `T: Clone + 'a = u8` becomes `T: Clone + 'a` in the impl list and plain `T` in
// the type list. An empty `<>` and a `where` without predicates yield no tokens at all. A trailing
// comma is kept in the where clause but dropped from the parameter lists. The where clause may
// stand after the fields, as in tuple structs, or before them.
const SplitCase SPLIT_CASES[] = {
    {"struct S<'a, T: Clone + 'a = u8, const N: usize = 3> where T: Copy, {}", "<'a, T: Clone + 'a, const N: usize>",
     "<'a, T, N>", "where T: Copy,"},
    {"struct S;", "", "", ""},
    {"struct S<>;", "", "", ""},
    {"struct S<T, 'a>(T, &'a u8);", "<'a, T>", "<'a, T>", ""},
    {"struct S<T: ?Sized>(Box<T>) where T: Debug;", "<T: ?Sized>", "<T>", "where T: Debug"},
    {"struct S<#[cfg(x)] T: Iterator<Item = u8>>(T);", "<#[cfg(x)] T: Iterator<Item = u8>>", "<T>", ""},
    {"struct S<T: Tr<U>, U>(T, U);", "<T: Tr<U>, U>", "<T, U>", ""},
    {"struct S<'a: 'b + 'c, 'b, 'c, T>(&'a T) where for<'x> T: Fn(&'x u8) -> &'x u8, [T; 2]: Sized, "
     "<T as Tr>::X: Y, T::Assoc: Copy, T: (Clone) + 'a;",
     "<'a: 'b + 'c, 'b, 'c, T>", "<'a, 'b, 'c, T>",
     "where for<'x> T: Fn(&'x u8) -> &'x u8, [T; 2]: Sized, <T as Tr>::X: Y, T::Assoc: Copy, T: (Clone) + 'a"},
    {"struct S<const N: usize = { 1 + 2 }, T = Vec<u8>, const M: i8 = -1, const K: bool = X>;",
     "<const N: usize, T, const M: i8, const K: bool>", "<N, T, M, K>", ""},
    {"struct S<T,>(T);", "<T>", "<T>", ""},
    {"struct S<T> where {}", "<T>", "<T>", ""},
    {"struct S<T> where T: Clone, T: Copy {}", "<T>", "<T>", "where T: Clone, T: Copy"},
    {"enum E<T: Clone> where T: Copy { A }", "<T: Clone>", "<T>", "where T: Copy"},
    {"union U<'a, T: Copy> where T: 'a { a: &'a T }", "<'a, T: Copy>", "<'a, T>", "where T: 'a"},
};

TEST(ParseGenerics, ImplTypeAndWhereRenderings) {
    for (const SplitCase& c : SPLIT_CASES) {
        Source src(c.source);
        Result<DeriveInput> input = derive_input(src);
        ASSERT_TRUE(input.ok()) << c.source << ": " << input.error().message;
        const Generics& g = input->generics;
        // The expected text is lexed and printed the same way as the result, so the spacing used
        // in the table has no effect on the comparison.
        EXPECT_EQ(compact(impl_generics(g)), compact(testkit::tokens(c.impl))) << c.source;
        EXPECT_EQ(compact(type_generics(g)), compact(testkit::tokens(c.type))) << c.source;
        EXPECT_EQ(compact(where_clause_tokens(g.where_clause)), compact(testkit::tokens(c.where))) << c.source;
    }
}

TEST(ParseGenerics, ParametersAndSpans) {
    Source src("struct S<'a, T: Clone + 'a = u8, const N: usize = 3> where T: Copy, {}");
    Result<DeriveInput> input = derive_input(src);
    ASSERT_TRUE(input.ok());
    const Generics& g = input->generics;
    ASSERT_EQ(g.params.size(), 3u);
    EXPECT_EQ(g.params[0].kind, GenericParamKind::Lifetime);
    // The identifier leaves out the apostrophe of a lifetime, while `name` holds the tokens with
    // it.
    EXPECT_EQ(g.params[0].ident.text, "a");
    EXPECT_EQ(to_text(g.params[0].name), "'a");
    EXPECT_EQ(g.params[1].kind, GenericParamKind::Type);
    EXPECT_EQ(g.params[2].kind, GenericParamKind::Const);
    // The defaults are stepped over: the parameters' spans reach through them, and the
    // declarations leave them out.
    EXPECT_EQ(src.slice(g.params[2].span.first, g.params[2].span.last), "const N: usize = 3");
    EXPECT_EQ(to_text(g.params[1].declaration), testkit::canon("T: Clone + 'a"));
    EXPECT_EQ(to_text(g.params[2].declaration), testkit::canon("const N: usize"));
    EXPECT_EQ(src.slice(g.params[1].span.first, g.params[1].span.last), "T: Clone + 'a = u8");
    EXPECT_TRUE(g.has_type_params());

    ASSERT_TRUE(g.where_clause.present);
    EXPECT_EQ(g.where_clause.predicates.size(), 1u);
    EXPECT_TRUE(g.where_clause.trailing_comma);

    // Generated impl headers keep the input's spans.
    TokenStream impl = impl_generics(g);
    // An error in the generated header can then point at the user's own code. The brackets are
    // taken from the input, and the loop below requires that no token at the top level falls back
    // to the call site.
    EXPECT_EQ(src.slice(impl.trees.front().span, impl.trees.front().span), "<");
    EXPECT_EQ(src.slice(impl.trees.back().span, impl.trees.back().span), ">");
    for (const TokenTree& t : impl.trees) EXPECT_NE(t.span, CALL_SITE) << to_text(t);
    TokenStream where = where_clause_tokens(g.where_clause);
    // The trailing comma belongs to the clause and keeps its position too.
    EXPECT_EQ(src.slice(where.trees.front().span, where.trees.back().span), "where T: Copy,");
}

// What follows the brackets and commas in generated code is not what followed them in
// the input, so they must not stay joined to it (`S<T>;` has `>` joint to `;`).
TEST(ParseGenerics, RenderedSeparatorsStandAlone) {
    // Written without blanks on purpose: `,` touches `>` and `;`, so these separators are joint in
    // the input. With blanks between them they would stand alone from the start and the test would
    // prove nothing. The `Source` is a temporary, so no spans may be sliced afterwards; only
    // spacing and text are read.
    Result<DeriveInput> input = derive_input(Source("struct S<'a,T,>(&'a T)where T:X,;"));
    ASSERT_TRUE(input.ok());
    // The list holds all three renderings for the length of the loop.
    for (const TokenStream& out : {impl_generics(input->generics), type_generics(input->generics),
                                   where_clause_tokens(input->generics.where_clause)}) {
        for (const TokenTree& t : out.trees) {
            if (t.is_punct('<') || t.is_punct('>') || t.is_punct(',')) {
                EXPECT_EQ(t.spacing, Spacing::Alone) << to_text(out);
            }
        }
    }
}

// A const parameter is not a type parameter, so `'a` and `N` together still give false.
TEST(ParseGenerics, OnlyLifetimesHaveNoTypeParams) {
    Result<DeriveInput> input = derive_input(Source("struct S<'a, const N: usize>(&'a [u8; N]);"));
    ASSERT_TRUE(input.ok());
    EXPECT_FALSE(input->generics.has_type_params());
}

TEST(ParseGenerics, StandaloneParseStopsAfterTheList) {
    // The first `>` closes `Tr<U` and the second closes the parameter list. The parser must stop
    // right there and leave `rest` to its caller.
    Source src("<T: Tr<U>> rest");
    TokenBuffer buffer(src.lexed.tokens);
    Parser p(buffer.begin());
    Result<Generics> g = parse_generics(p);
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(g->params.size(), 1u);
    EXPECT_TRUE(p.peek_keyword("rest"));
    // With no `where` next, the result is a successful, empty clause and not an error, so callers
    // need not look ahead.
    Result<WhereClause> none = parse_where_clause(p);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->present);
    EXPECT_TRUE(none->predicates.empty());
}

// A where clause appended to by the bound inference prints its separators as they were.
TEST(ParseGenerics, WhereClauseSeparators) {
    Source src("struct S<T> where T: A, T: B, {}");
    Result<DeriveInput> input = derive_input(src);
    ASSERT_TRUE(input.ok());
    // A copy, so the predicate added below does not change the parsed input.
    WhereClause clause = input->generics.where_clause;
    TokenBuffer buffer(testkit::tokens("T: C"));
    Parser p(buffer.begin());
    Result<WherePredicate> extra = parse_where_predicate(p);
    ASSERT_TRUE(extra.ok());
    // This predicate comes from a different source text, so its spans must not be looked up in
    // `src`.
    clause.predicates.push_back(*extra);
    // The input ends in `T: B,`. Clearing the flag turns that last comma into the separator before
    // `T: C`, and no comma follows the new end.
    clause.trailing_comma = false;
    TokenStream out = where_clause_tokens(clause);
    EXPECT_EQ(to_text(out), testkit::canon("where T: A, T: B, T: C"));
    // The user's commas keep their spans.
    int input_commas = 0;
    // Counts the commas whose span leads back to a comma in the input, which are the one after `A`
    // and the one after `B`.
    for (const TokenTree& t : out.trees)
        if (t.is_punct(',') && src.slice(t.span, t.span) == ",") ++input_commas;
    EXPECT_EQ(input_commas, 2);
}

// One row of the error tables: a source that must fail, the exact message, and the place it points
// to.
struct ErrorCase {
    const char* source;
    const char* message;
    // `<call site>` is what the slice gives when no token is left to point at.
    const char* at;  // the source text the error span covers
};

// Running out of tokens inside a group is reported at its closing delimiter, so `struct S { a: }`
// points at `}`, while running out at the top level points at the call site. The alternatives
// listed depend on what has been read: `struct S` still offers `<`, `struct S<T>` no longer does.
// An error may also cover several tokens, as for `impl 'a + 'b`. In `union {}` no name follows, so
// `union` is not taken as the keyword.
const ErrorCase DERIVE_ERRORS[] = {
    {"", "unexpected end of input, expected one of: `struct`, `enum`, `union`", "<call site>"},
    {"fn f() {}", "expected one of: `struct`, `enum`, `union`", "fn"},
    {"pub trait T {}", "expected one of: `struct`, `enum`, `union`", "trait"},
    {"union {}", "expected one of: `struct`, `enum`, `union`", "union"},
    {"struct", "unexpected end of input, expected identifier", "<call site>"},
    {"struct {}", "expected identifier", "{"},
    {"struct fn;", "expected identifier", "fn"},
    {"struct S", "unexpected end of input, expected one of: `<`, `where`, `{`, `(`, `;`", "<call site>"},
    {"struct S !", "expected one of: `<`, `where`, `{`, `(`, `;`", "!"},
    {"struct S { a: A b: B }", "expected `,`", "b"},
    {"struct S { a }", "unexpected end of input, expected `:`", "}"},
    {"struct S { a: }", "unexpected end of input, expected type", "}"},
    {"struct S { fn: u8 }", "expected identifier", "fn"},
    {"struct S(A B);", "expected `,`", "B"},
    {"struct S(A)", "unexpected end of input, expected `where` or `;`", "<call site>"},
    {"struct S<T>(T) where T: Clone", "unexpected end of input, expected `,` or `;`", "<call site>"},
    {"struct S<T>(T) where T: Clone {}", "expected `,` or `;`", "{"},
    {"struct S<T> where T: Clone Copy {}", "expected one of: `,`, `{`, `;`", "Copy"},
    {"struct S<T> where T {}", "expected `:`", "{"},
    {"struct S<T {}", "expected `,` or `>`", "{"},
    {"struct S<T>", "unexpected end of input, expected one of: `where`, `{`, `(`, `;`", "<call site>"},
    {"struct S<'a: 'b, const> {}", "expected identifier", ">"},
    {"struct S<const N = 3>;", "expected `:`", "="},
    {"struct S<T = >;", "expected type", ">"},
    {"struct S<const N: u8 = +>;", "expected one of: literal, `{`, path", "+"},
    {"struct S<, T>;", "expected one of: lifetime, identifier, `const`, `>`", ","},
    {"struct S;;", "unexpected token after the item", ";"},
    {"enum E;", "expected one of: `<`, `where`, `{`", ";"},
    {"enum E { A B }", "expected `,`", "B"},
    {"enum E { A = }", "unexpected end of input, expected expression", "}"},
    {"enum E { A = , B }", "expected expression", ","},
    {"enum E { 1 }", "expected identifier", "1"},
    {"enum E { A = f::<u8 }", "unexpected end of input, expected `,` or `>`", "}"},
    {"union U(u8);", "expected one of: `<`, `where`, `{`", "("},
    {"#[] struct S;", "unexpected end of input, expected identifier", "]"},
    {"#[a b] struct S;", "expected one of: `::`, `=`, `(`, `]`", "b"},
    {"#[a(x) y] struct S;", "unexpected token in attribute", "y"},
    {"#[a =] struct S;", "unexpected end of input, expected expression", "]"},
    {"#[a::] struct S;", "unexpected end of input, expected identifier", "]"},
    {"#![a] struct S;", "an inner attribute is not permitted in this context", "!"},
    {"# struct S;", "expected `[`", "struct"},
    {"#", "unexpected end of input, expected `[`", "<call site>"},
    {"pub(in) struct S;", "unexpected end of input, expected identifier", ")"},
    {"pub(in a b) struct S;", "expected `)`", "b"},
    {"struct S { a: Vec<u8 }", "unexpected end of input, expected `,` or `>`", "}"},
    {"struct S { a: Vec<u8, }", "unexpected end of input, expected type", "}"},
    {"struct S { a: &'a }", "unexpected end of input, expected type", "}"},
    {"struct S { a: *u8 }", "expected `const` or `mut`", "u8"},
    {"struct S { a: [u8; ] }", "unexpected end of input, expected array length", "]"},
    {"struct S { a: [u8 4] }", "expected `;` or `]`", "4"},
    {"struct S { a: [] }", "unexpected end of input, expected type", "]"},
    {"struct S { a: (u8 u16) }", "expected `,`", "u16"},
    {"struct S { a: <T as Tr::X }", "unexpected end of input, expected `>`", "}"},
    {"struct S { a: <T Tr>::X }", "expected `as` or `>`", "Tr"},
    {"struct S { a: <T>X }", "expected `::`", "X"},
    {"struct S { a: T:: }", "unexpected end of input, expected identifier", "}"},
    {"struct S { a: T::fn }", "expected identifier", "fn"},
    {"struct S { a: dyn 'a }", "at least one trait is required for an object type", "dyn 'a"},
    {"struct S { a: impl 'a + 'b }", "at least one trait must be specified", "impl 'a + 'b"},
    {"struct S { a: dyn }", "unexpected end of input, expected trait bound", "}"},
    {"struct S { a: fn u8 }", "expected `(`", "u8"},
    {"struct S { a: unsafe u8 }", "expected `fn`", "u8"},
    {"struct S { a: fn(u8 u8) }", "expected `,`", "u8"},
    {"struct S { a: for<T: X> fn() }", "expected `,` or `>`", ":"},
    {"struct S { a: Fn(u8) -> }", "unexpected end of input, expected type", "}"},
    {"struct S { a: Tr<Item = > }", "expected type", ">"},
    {"struct S { a: use }", "expected type", "use"},
    {"struct S { a: 'a }", "expected type", "'a"},
    {"struct S { a: (dyn A) + }", "expected `,`", "+"},
    // Where nothing is built: `=` after a path that is no lone segment, `+` after a
    // parenthesised path that is qualified.
    {"struct S<T: Tr<a::B<u8> = u8>>;", "expected `,` or `>`", "="},
    {"struct S<T: Into<((<T>::X) + Send, u8)>>;", "expected `,`", "+"},
};

TEST(ParseErrors, DeriveInputs) {
    for (const ErrorCase& c : DERIVE_ERRORS) {
        Source src(c.source);
        Result<DeriveInput> input = derive_input(src);
        ASSERT_FALSE(input.ok()) << c.source << " parsed";
        EXPECT_EQ(input.error().message, c.message) << c.source;
        // Start and end are separate spans, so this checks the full extent of the error and not
        // just its first token.
        EXPECT_EQ(src.slice(input.error().start, input.error().end), c.at) << c.source;
    }
}

// Reaches parsers that a whole item would only call in a certain context, among them those for
// expression paths and turbofish.
TEST(ParseErrors, SubParsers) {
    struct SubCase {
        const char* source;
        int parser;  // 0 type, 1 expr path, 2 turbofish, 3 where predicate, 4 generics
        const char* message;
        const char* at;
    };
    // These sources are bare fragments with no braces around them, so a cut-off one is reported at
    // the call site.
    const SubCase CASES[] = {
        {"", 0, "unexpected end of input, expected type", "<call site>"},
        {",", 0, "expected type", ","},
        {"Vec<u8", 0, "unexpected end of input, expected `,` or `>`", "<call site>"},
        {"<T as>::f", 1, "expected identifier", ">"},
        {"1", 1, "expected identifier", "1"},
        {":: u8", 2, "expected `<`", "u8"},
        {"<u8>", 2, "expected `::`", "<"},
        {"::<u8", 2, "unexpected end of input, expected `,` or `>`", "<call site>"},
        {"T Clone", 3, "expected `:`", "Clone"},
        {"'a 'b", 3, "expected `:`", "'b"},
        {"<T", 4, "unexpected end of input, expected `,` or `>`", "<call site>"},
    };
    for (const SubCase& c : CASES) {
        Source src(c.source);
        TokenBuffer buffer(src.lexed.tokens);
        Parser p(buffer.begin());
        // Each parser returns a different `Result` type that lives only within its case, so the
        // error is copied out for the shared checks below. `failed` starts as false, so a row with
        // an unknown parser number fails the assertion.
        SyntaxError error;
        bool failed = false;
        switch (c.parser) {
            case 0: {
                auto r = parse_type(p);
                failed = !r.ok();
                if (failed) error = r.error();
                break;
            }
            case 1: {
                auto r = parse_expr_path(p);
                failed = !r.ok();
                if (failed) error = r.error();
                break;
            }
            case 2: {
                auto r = parse_turbofish(p);
                failed = !r.ok();
                if (failed) error = r.error();
                break;
            }
            case 3: {
                auto r = parse_where_predicate(p);
                failed = !r.ok();
                if (failed) error = r.error();
                break;
            }
            case 4: {
                auto r = parse_generics(p);
                failed = !r.ok();
                if (failed) error = r.error();
                break;
            }
        }
        ASSERT_TRUE(failed) << c.source;
        EXPECT_EQ(error.message, c.message) << c.source;
        EXPECT_EQ(src.slice(error.start, error.end), c.at) << c.source;
    }
}

// The first `n` tokens of `stream` in reading order, groups cut open where `n` ends in them.
TokenStream truncate(const TokenStream& stream, std::size_t& n) {
    // `n` is a budget shared by all levels through the reference. With `S(a b) c` and 3, `S` takes
    // one, the group itself one and `a` the last; the group is closed around `a` alone, and the
    // outer loop then stops before `c`. Groups thus stay balanced, as the parser expects of its
    // tokens.
    TokenStream out;
    for (const TokenTree& t : stream.trees) {
        if (n == 0) break;
        --n;
        if (t.is_group()) {
            // The rebuilt group keeps the spans of the original and of both its delimiters.
            out.push(make_group(t.delim, truncate(t.stream(), n), t.span, t.open, t.close));
        } else {
            out.push(t);
        }
    }
    return out;
}

// Counts a group as one plus its contents, just as `truncate` spends its budget, so the total is
// the smallest budget that keeps everything. `S(a b) c` counts 5.
std::size_t count_tokens(const TokenStream& stream) {
    std::size_t n = 0;
    for (const TokenTree& t : stream.trees) n += 1 + (t.is_group() ? count_tokens(t.stream()) : 0);
    return n;
}

// Every prefix of a valid input is an error or a valid item, never a crash or a hang.
TEST(ParseErrors, TruncatedInputs) {
    const char* const SOURCES[] = {
        "#[error(\"x\")] pub struct S<'a, T: Clone + 'a = u8, const N: usize = 3>(pub &'a T, [u8; N]) where T: Copy;",
        "enum E<T> where T: Tr<Item = u8> { A { a: <T as Tr>::Item }, B(fn(u8) -> Box<dyn Fn() + Send>) = 3, C }",
        "union U { a: Box<dyn for<'a> Fn(&'a u8) -> Vec<Vec<u8>> + Send + 'static>, b: impl Tr }",
    };
    for (const char* full : SOURCES) {
        TokenStream tokens = testkit::tokens(full);
        std::size_t total = count_tokens(tokens);
        // The upper bound is included, so the complete input is tried as well and must parse.
        for (std::size_t n = 0; n <= total; ++n) {
            // `truncate` uses up its argument, so it gets a copy and the loop counter stays
            // intact.
            std::size_t budget = n;
            TokenBuffer buffer(truncate(tokens, budget));
            Parser p(buffer.begin());
            // For lengths in between, either outcome is fine. A cut right after a body's opening
            // brace leaves an empty group, and something like `enum E {}` is a valid item.
            Result<DeriveInput> input = parse_derive_input(p);
            if (n == total) {
                EXPECT_TRUE(input.ok()) << full << ": " << input.error().message;
            } else if (n == 0) {
                EXPECT_FALSE(input.ok());
            }
        }
    }
}

// Each token of a valid input dropped, doubled, or replaced by a token that opens or
// closes something: every variant parses or fails cleanly.
TEST(ParseErrors, MutatedInputs) {
    const char* const SOURCES[] = {
        "pub struct S<'a, T: Tr<Item = u8> + ?Sized, const N: usize = { 1 }>(&'a T, [u8; N]) where T: 'a;",
        "enum E { A = f::<u8>(), B(<T as Tr<X>>::Y, fn(u8, ...) -> !), C { x: dyn for<'a> Fn(&'a u8) + Send } }",
    };
    const char* const REPLACEMENTS[] = {"<", ">", ",", "::", "'a", "+", "(x)", "#", "=", "dyn", "for"};
    for (const char* source : SOURCES) {
        // Mutated at token boundaries in the source text, so groups are reached too.
        testkit::Source src(source);
        const auto& ranges = src.lexed.ranges;
        for (std::size_t i = 1; i < ranges.size(); ++i) {
            std::string token = src.text.substr(ranges[i].begin, ranges[i].end - ranges[i].begin);
            // A longer range that starts with an opening delimiter is a whole group. It is skipped
            // because changing it would remove everything inside at once; the tokens within have
            // ranges of their own.
            if (token.size() > 1 && (token[0] == '(' || token[0] == '[' || token[0] == '{')) continue;
            // The token dropped, then the token doubled. The blank between the two copies keeps
            // `T` from turning into the single word `TT`. With the eleven replacements this makes
            // 13 variants for each token.
            Vec<std::string> variants = {
                src.text.substr(0, ranges[i].begin) + src.text.substr(ranges[i].end),
                src.text.substr(0, ranges[i].end) + " " + token + src.text.substr(ranges[i].end),
            };
            // No blanks are added around the replacement, so it can merge with its neighbours:
            // putting `dyn` for the `<` in `S<'a` gives `Sdyn'a`.
            for (const char* r : REPLACEMENTS)
                variants.push_back(src.text.substr(0, ranges[i].begin) + r + src.text.substr(ranges[i].end));
            for (const std::string& v : variants) {
                LexResult lexed = lex(v);
                if (!lexed.ok) continue;  // unbalanced delimiters never reach the parser
                TokenBuffer buffer(lexed.output.tokens);
                Parser p(buffer.begin());
                Result<DeriveInput> input = parse_derive_input(p);
                // A mutated input may still be valid, so success is accepted. A failure has to say
                // something, though its wording is left open.
                if (!input.ok()) {
                    EXPECT_FALSE(input.error().message.empty()) << v;
                }
            }
        }
    }
}

// Gives an empty string for zero or less, so `deep_cases(1)` yields a bare `T` without wrappers.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// How deep the nodes of a type go, counted without recursion: type arguments and
// invisible groups are kept as nodes, the other kinds' parts are stepped over.
int depth_of(const Type& ty) {
    // The type itself counts as level one, and each step goes to the first argument of the last
    // path segment or into a group. `Vec<Vec<T>>` gives 3. A loop keeps the measuring from using
    // up the stack on the very types it is meant for.
    int depth = 1;
    const Type* t = &ty;
    for (;;) {
        const Type* next = nullptr;
        if (t->kind == TypeKind::Group)
            next = t->elem.get();
        else if (t->kind == TypeKind::Path && !t->path.segments.empty() && !t->path.segments.back().args.empty())
            next = t->path.segments.back().args[0].type.get();
        if (!next) return depth;
        t = next;
        ++depth;
    }
}

// One way of nesting a type, built to a requested number of levels.
struct DeepCase {
    const char* name;
    std::string source;
    TypeKind kind;
    // Equals the number of levels only where the parser keeps inner types as nodes, and is 1 where
    // it steps over them.
    int depth;  // of the nodes kept
};

// Each source has `n` levels: `n - 1` wrappers and the `T` in the middle. For 3, the first case is
// `Vec<Vec<T>>`.
Vec<DeepCase> deep_cases(int n) {
    std::string qself = "T";
    // Wraps from the inside out, since the text grows on both sides: for 3 the result is `<<T as
    // A>::B as A>::B`.
    for (int i = 0; i < n - 1; ++i) qself = "<" + qself + " as A>::B";
    // The tuple case closes with `,)` because `(T)` without the comma would be a parenthesised
    // type and repeat the case above it.
    return {
        {"generic args", repeat("Vec<", n - 1) + "T" + repeat(">", n - 1), TypeKind::Path, n},
        {"parentheses", repeat("(", n - 1) + "T" + repeat(")", n - 1), TypeKind::Paren, 1},
        {"tuples", repeat("(", n - 1) + "T" + repeat(",)", n - 1), TypeKind::Tuple, 1},
        {"references", repeat("&", n - 1) + "T", TypeKind::Reference, 1},
        {"fn returns", repeat("fn() -> ", n - 1) + "T", TypeKind::BareFn, 1},
        {"qualified self", qself, TypeKind::Path, 1},
        {"arrays", repeat("[", n - 1) + "T" + repeat("; 1]", n - 1), TypeKind::Array, 1},
    };
}

TEST(ParseDeep, NestingRustcAcceptsParses) {
    for (const DeepCase& c : deep_cases(1000)) {
        Source src("struct S { a: " + c.source + " }");
        Result<DeriveInput> input = derive_input(src);
        ASSERT_TRUE(input.ok()) << c.name << ": " << input.error().message;
        const Type& ty = input->fields.fields.at(0).ty;
        EXPECT_EQ(ty.kind, c.kind) << c.name;
        EXPECT_EQ(depth_of(ty), c.depth) << c.name;
        // The tokens must hold the complete type even where the nodes stop at the first level,
        // because nothing else keeps the inner parts.
        EXPECT_EQ(to_text(ty.tokens), testkit::canon(c.source)) << c.name;
    }
}

TEST(ParseDeep, BeyondTheLimitIsAnErrorNotACrash) {
    for (const DeepCase& c : deep_cases(5000)) {
        Source src("struct S { a: " + c.source + " }");
        Result<DeriveInput> input = derive_input(src);
        ASSERT_FALSE(input.ok()) << c.name;
        // The message is spelled out here, while the test of the exact limit uses the constant, so
        // a change to its wording is noticed.
        EXPECT_EQ(input.error().message, "type nested too deeply") << c.name;
    }
    // Parentheses around a trait bound nest without being types themselves and are not among the
    // cases above, so their depth is checked separately.
    Source bounds("struct S { a: dyn " + repeat("(", 5000) + "A" + repeat(")", 5000) + " }");
    Result<DeriveInput> input = derive_input(bounds);
    ASSERT_FALSE(input.ok());
    EXPECT_EQ(input.error().message, "type nested too deeply");
}

// Nodes kept or stepped over, every level counts the same towards the limit.
TEST(ParseDeep, EveryKindNestsToTheSameLimit) {
    // Tries the last depth that is accepted and the first that is not. Since `deep_cases` counts
    // the innermost `T` as a level, each kind of nesting has to fail at exactly the same `n`.
    for (int n : {detail::MAX_DEPTH, detail::MAX_DEPTH + 1}) {
        for (const DeepCase& c : deep_cases(n)) {
            // The `Source` is gone after this line, which is fine because only the outcome and the
            // message are read.
            Result<DeriveInput> input = derive_input(Source("struct S { a: " + c.source + " }"));
            if (n == detail::MAX_DEPTH) {
                EXPECT_TRUE(input.ok()) << c.name << ": " << input.error().message;
            } else {
                ASSERT_FALSE(input.ok()) << c.name;
                EXPECT_EQ(input.error().message, detail::TOO_DEEP) << c.name;
            }
        }
    }
}

TEST(ParseDeep, DeepGenericsAndWhereClauses) {
    // 800 wrappers around `T`. The type is used four times below: in a bound, as a default, as the
    // subject of a predicate and in that predicate's bound. These stand side by side and not
    // inside one another.
    std::string ty = repeat("Vec<", 800) + "T" + repeat(">", 800);
    Source src("struct S<T: Tr<" + ty + "> = " + ty + "> where " + ty + ": Tr<" + ty + "> { a: T }");
    Result<DeriveInput> input = derive_input(src);
    ASSERT_TRUE(input.ok()) << input.error().message;
    const auto& param = input->generics.params[0];
    // The default is not kept as a node, yet the parameter's span must still run to its last `>`,
    // the one before the bracket that closes the list.
    EXPECT_EQ(src.slice(param.span.first, param.span.last), "T: Tr<" + ty + "> = " + ty);
    EXPECT_EQ(input->generics.where_clause.predicates.size(), 1u);
}

}  // namespace
}  // namespace faultline

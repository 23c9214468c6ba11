/*
 * Checks which names an argument list such as `, a = 1, b = f(x)` binds at its top level. The text
 * is tokenized, then read either through a parser over a token buffer or as a whole token stream,
 * and both routes must give the same name set. Behind them stand two strategies that the later
 * tests call directly: a scan that steps over whole expressions, and a token-level fallback for
 * lists the scan rejects. Groups without delimiters, as macros produce, are built by hand because
 * plain text cannot spell them.
 */
#include <gtest/gtest.h>

#include <string>

#include "flat_set.hpp"
#include "fmt.hpp"
#include "testkit.hpp"

namespace faultline {
namespace {

using Names = FlatSet<Str>;

struct NamesCase {
    const char* arguments;
    Names names;
};

class FmtArgsExplicit : public ::testing::TestWithParam<NamesCase> {};

// The parser must end at the end of input even when no name is found or the expression scan has
// failed, so a failed first attempt may not leave tokens behind.
TEST_P(FmtArgsExplicit, FindsTopLevelNamesAndConsumesAll) {
    TokenBuffer buffer(testkit::tokens(GetParam().arguments));
    Parser input(buffer.begin());
    FmtArguments args = explicit_named_args(input);
    EXPECT_EQ(args.explicit_names, GetParam().names);
    EXPECT_TRUE(input.is_empty());
}

// The form for a whole list, which skips the scan where no `=` stands outside a group.
TEST_P(FmtArgsExplicit, AWholeListGivesTheSameNames) {
    EXPECT_EQ(explicit_named_args(testkit::tokens(GetParam().arguments)).explicit_names, GetParam().names);
}

// In `, a b, [c = 1], d = 2` the scan fails at `a b`, and the fallback then finds only `d`, since
// the bracket group is a single tree that hides `c`. In `x = 1, y = 2` the list lacks its leading
// comma, so `x` is not counted but `y` is. `==` never makes a name, and in `a = b = c` only the
// first `=` does.
INSTANTIATE_TEST_SUITE_P(
    Scan, FmtArgsExplicit,
    ::testing::Values(NamesCase{", a = 1, b = f(x)", {"a", "b"}}, NamesCase{", x == y, z", {}},
                      NamesCase{", f(a = 1)", {}}, NamesCase{", r#type = 1", {"r#type"}},
                      NamesCase{", |a| a + 1, n = 2", {"n"}}, NamesCase{"", {}}, NamesCase{",", {}},
                      NamesCase{", a = 1,", {"a"}}, NamesCase{", self = 1, type = 2", {"self", "type"}},
                      NamesCase{", a = b = c", {"a"}}, NamesCase{", a = x == y, b", {"a"}},
                      NamesCase{", if a { b } else { c }, d = 1", {"d"}}, NamesCase{", |a, b| a == b, c = 1", {"c"}},
                      // Generic arguments are stepped over as part of the path.
                      NamesCase{", f::<A, B = C>(), d = 1", {"d"}},
                      // When the expression scan fails, every top-level `, name =` counts.
                      NamesCase{", f::<A, B = C>(), a b", {"B"}}, NamesCase{", a = 1, if c, b = 2", {"a", "b"}},
                      NamesCase{", x = 1 y, z = 2", {"x", "z"}}, NamesCase{", a =", {"a"}},
                      NamesCase{"x = 1, y = 2", {"y"}}, NamesCase{", a b, [c = 1], d = 2", {"d"}}));

TEST(FmtArgsStrategies, ExpressionScanStepsOverGenericArguments) {
    TokenBuffer buffer(testkit::tokens(", f::<A, B = C>()"));
    Parser first(buffer.begin());
    Result<FmtArguments> scanned = try_explicit_named_args(first);
    ASSERT_TRUE(scanned.ok()) << scanned.error().message;
    EXPECT_TRUE(scanned->explicit_names.empty());
    EXPECT_TRUE(first.is_empty());

    // A second parser from the same buffer is needed because the first has already reached the
    // end. The fallback knows nothing of generics, so it takes `, B =` inside `<...>` for a name,
    // where the scan found none.
    Parser fallback(buffer.begin());
    Result<FmtArguments> tokens = fallback_explicit_named_args(fallback);
    ASSERT_TRUE(tokens.ok());
    EXPECT_EQ(tokens->explicit_names, (Names{"B"}));
    EXPECT_TRUE(fallback.is_empty());
}

TEST(FmtArgsStrategies, ExpressionScanFailsOnWhatItCannotStepOver) {
    // In turn: two expressions with no comma between them, no leading comma, a leftover token
    // after a value, an `if` without its block, and an empty slot between commas.
    for (const char* text : {", a b", "x", ", a = 1 2", ", if c", ", a,, b"}) {
        TokenBuffer buffer(testkit::tokens(text));
        Parser input(buffer.begin());
        EXPECT_FALSE(try_explicit_named_args(input).ok()) << text;
    }
}

TEST(FmtArgsStrategies, NoCompleteExpressionParser) { EXPECT_FALSE(HAS_FULL_EXPRESSION_PARSER); }

TEST(FmtArgsStrategies, HeadSeenThroughInvisibleGroup) {
    // `, $name = 1` where a macro passed the name in.
    TokenStream stream = testkit::tokens(",");
    // The stream becomes a comma, a group holding just `a`, then `= 1, b == 2`, so the name and
    // its `=` sit at different levels.
    stream.push(make_group(Delimiter::None, testkit::tokens("a")));
    stream.append(testkit::tokens("= 1, b == 2"));
    TokenBuffer buffer(stream);
    Parser input(buffer.begin());
    EXPECT_EQ(explicit_named_args(input).explicit_names, (Names{"a"}));
    EXPECT_TRUE(input.is_empty());
}

// A `=` that only an invisible group holds still counts for the whole list's form.
TEST(FmtArgsStrategies, AWholeListLooksThroughInvisibleGroups) {
    struct Case {
        const char* before;
        const char* inside;
        const char* after;
        Names names;
    };
    // In the first row the sole `=` lies inside the group, so a check of the outer trees alone
    // would wrongly skip the scan and return no names. In the third, `x y` makes the scan fail and
    // the fallback passes over the group whole, so `b` is not reported.
    const Case CASES[] = {
        {",", "a =", "1", {"a"}},          {",", "a", "= 1, b == 2", {"a"}}, {", x y", "q, b = 1", "", {}},
        {", f(x)", "y", ", c = 2", {"c"}}, {", f(x)", "y", ", c", {}},
    };
    for (const Case& c : CASES) {
        TokenStream stream = testkit::tokens(c.before);
        stream.push(make_group(Delimiter::None, testkit::tokens(c.inside)));
        stream.append(testkit::tokens(c.after));
        EXPECT_EQ(explicit_named_args(stream).explicit_names, c.names) << c.before << " " << c.inside;
        // The same stream goes through the parser form as well, which has to agree with the
        // whole-list form.
        TokenBuffer buffer(stream);
        Parser input(buffer.begin());
        EXPECT_EQ(explicit_named_args(input).explicit_names, c.names) << c.before << " " << c.inside;
    }
}

TEST(FmtArgsStrategies, InvisibleGroupIsOneTokenTreeToTheFallback) {
    // The `, b =` inside the group is not at the top level of the list.
    TokenStream stream = testkit::tokens(", x y");
    // The outer list is `, x y` plus this one tree, so the fallback meets no `, name =` at its own
    // level yet still consumes everything.
    stream.push(make_group(Delimiter::None, testkit::tokens("q, b = 1")));
    TokenBuffer buffer(stream);
    Parser input(buffer.begin());
    Result<FmtArguments> args = fallback_explicit_named_args(input);
    ASSERT_TRUE(args.ok());
    EXPECT_TRUE(args->explicit_names.empty());
    EXPECT_TRUE(input.is_empty());
}

}  // namespace
}  // namespace faultline

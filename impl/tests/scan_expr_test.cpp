/*
 * Checks how far `scan_expr` advances over a token stream: it must step over one whole expression
 * and stop, without consuming it, at the comma that follows or at the end. Source text is lexed,
 * scanned through `scan`, and the tokens left over are compared as canonical text. The accepted
 * tables run twice, with and without a following `, rest`, while the rejected table also checks
 * which token is blamed. Later tests wrap tokens in groups without delimiters, where a comma or
 * operator may be seen or hidden depending on the position, and try very long inputs.
 */
#include "scan_expr.hpp"

#include <gtest/gtest.h>

#include <string>

#include "testkit.hpp"

namespace faultline {
namespace {

// Scans `stream` and returns the error, or the canonical text of what is left.
struct Scanned {
    bool ok;
    // Holds the leftover tokens when `ok`, and the error message otherwise, so a failed assertion
    // can print it in both cases.
    std::string rest_or_message;
    // Has a meaning only when `ok` is false; a success fills in `CALL_SITE`.
    Span error_span;
};

// The parser walks a buffer local to this call, so the leftovers are turned into text before
// returning and no cursor escapes. Tests that need the cursor itself build their own buffer and
// parser.
Scanned scan(const TokenStream& stream) {
    TokenBuffer buffer(stream);
    Parser input(buffer.begin());
    Status status = scan_expr(input);
    if (!status.ok()) return Scanned{false, status.error().message, status.error().start};
    return Scanned{true, to_text(input.take_rest()), CALL_SITE};
}

// Gives a stream of exactly one tree, a group with `Delimiter::None`, however many tokens the
// source has.
TokenStream invisible(const std::string& source) {
    return TokenStream{{make_group(Delimiter::None, testkit::tokens(source))}};
}

// The parts of an initializer list are const, so each is appended as a copy and not moved.
TokenStream concat(std::initializer_list<TokenStream> parts) {
    TokenStream out;
    for (const TokenStream& p : parts) out.append(p);
    return out;
}

class ScanExprAccepted : public ::testing::TestWithParam<const char*> {};

// Inner commas must not stop the scan: `f(a, b), rest` has to leave `, rest`, not `, b), rest`.
// The comma itself stays in the input for the caller to read.
TEST_P(ScanExprAccepted, StopsInFrontOfTheNextTopLevelComma) {
    std::string source = std::string(GetParam()) + ", rest";
    Scanned s = scan(testkit::tokens(source));
    ASSERT_TRUE(s.ok) << source << ": " << s.rest_or_message;
    EXPECT_EQ(s.rest_or_message, testkit::canon(", rest")) << source;
}

// The same texts without a follower: where a value is optional, as in `return` or `a..`, running
// out of tokens must also count as a complete expression.
TEST_P(ScanExprAccepted, StopsAtTheEnd) {
    Scanned s = scan(testkit::tokens(GetParam()));
    ASSERT_TRUE(s.ok) << GetParam() << ": " << s.rest_or_message;
    EXPECT_EQ(s.rest_or_message, "") << GetParam();
}

// `&raw const v` is a raw borrow, but in a lone `&raw` the word is an ordinary variable, so the
// scan cannot decide on `raw` alone. Operators such as `<<=` arrive as separate punctuation tokens
// and must be taken as a whole.
INSTANTIATE_TEST_SUITE_P(Operators, ScanExprAccepted,
                         ::testing::Values("a + b * c", "-x", "!done", "*ptr", "&mut v", "&raw const v", "&raw mut v",
                                           "&raw", "&x", "x?", "x as u32 + 1", "a != b", "a == b", "a <<= 2", "a >>= b",
                                           "a && b || !c", "x = y", "a = b = c", "_ = x", "-1", "a - -1",
                                           "x as &dyn Error", "x?.y?", "a | b", "&&x"));

// Angle brackets are plain punctuation, not groups, so the generic arguments in
// `collect::<Vec<_>>()` have to be matched up by parsing. `x.r#match()` is accepted because the
// raw form is an identifier; the rejected table has the bare keyword.
INSTANTIATE_TEST_SUITE_P(Postfix, ScanExprAccepted,
                         ::testing::Values("v.iter().map(|x| x * 2).collect::<Vec<_>>()", "t.0", "t.0.1", "fut.await",
                                           "f(a, b)", "a[i, j]", "x.f::<u8>()", "self.field", "Vec::<u8>::new()",
                                           "<T as Tr>::f(x)", "::std::mem::take(&mut x)", "a.b.c", "r#type",
                                           "x.r#match()", "\"text\".len()", "'c'", "b'x'", "true && false", "1.5e3"));

// A finished construct is an operand that can go on, as in `match a { x => x }.len()` or the `+ 1`
// after an `else` block. In `if p == Point { x: 1 } {}` two brace groups follow the path, and the
// scan must get past both.
INSTANTIATE_TEST_SUITE_P(Constructs, ScanExprAccepted,
                         ::testing::Values("if a { 1 } else if b { 2 } else { 3 }", "if a { 1 }", "match v { _ => 0 }",
                                           "while n > 0 { n -= 1 }", "for i in 0..n { }", "loop { break 5 }",
                                           "'outer: loop { continue 'outer }", "if let Some(x) = y { x } else { 0 }",
                                           "while let Some(x) = it.next() { }", "for (a, b) in pairs { }",
                                           "for &mut ref x in v { }", "if p == Point { x: 1 } {}",
                                           "match a { x => x }.len()", "if a { b } else { c } + 1", "let x = 1",
                                           "let Some(x) = y", "let 1..=2 | 3 = v", "let x @ _ = -1"));

// The commas between the bars belong to the parameters: stopping at the first one in `|a, b| a +
// b` would leave `, b| a + b`. After `async move` either a block or a closure may follow, so both
// are listed.
INSTANTIATE_TEST_SUITE_P(Closures, ScanExprAccepted,
                         ::testing::Values("|a, b| a + b", "move || x", "async move { 1 }", "async { x }", "async || 1",
                                           "|x| -> u8 { x }", "for<'a> |x: &'a u8| *x", "|| ()", "static || 1",
                                           "async move |x| x", "const || 1", "|(a, b): (u8, u8)| a"));

// Ranges may lack either end or both. `{ a, b }` is no valid block, yet it passes, because a
// delimited group is stepped over without a look at its contents.
INSTANTIATE_TEST_SUITE_P(Others, ScanExprAccepted,
                         ::testing::Values("Point { x: 1 }", "m!(a, b)", "m![a]", "m! { a }", "..", "a..", "..=b",
                                           "a..b", "a..=b", "..b.c", "x[..]", "#[attr] value", "unsafe { f() }",
                                           "const { 1 }", "return", "return x", "break", "break 'a", "break 'a 1",
                                           "break x", "yield", "yield 1", "continue", "continue 'a", "(a, b)", "[1, 2]",
                                           "{ a, b }", "a.0 .. b.1"));

// After `return`, `yield` and `break` the value is optional: what follows either starts
// an operand or continues an expression that is already complete.
INSTANTIATE_TEST_SUITE_P(ExpressionStart, ScanExprAccepted,
                         ::testing::Values("return !x", "return ::f()", "return 'a: loop {}", "return #[a] x",
                                           "return 1", "return true", "return (x)", "return ..", "yield &x",
                                           "break 'a !x", "break 'a 'b: loop {}", "return -= 1", "return *= 2",
                                           "return |= 1", "return &= 1", "return <= 1", "return <<= 1", "return != 1",
                                           "return as u8", "break 'a as u8"));

struct RejectCase {
    const char* source;
    const char* at;  // the token the error points at, or null when it is at the end
};

class ScanExprRejected : public ::testing::TestWithParam<RejectCase> {};

// The source object is kept so that the error's span can be turned back into the text of the token
// it points at. Where `at` is null only the message is checked, not the position.
TEST_P(ScanExprRejected, ReportsUnsupportedExpression) {
    const RejectCase& c = GetParam();
    testkit::Source source(c.source);
    Scanned s = scan(source.lexed.tokens);
    ASSERT_FALSE(s.ok) << c.source << " left " << s.rest_or_message;
    EXPECT_EQ(s.rest_or_message, "unsupported expression") << c.source;
    if (c.at) {
        EXPECT_EQ(source.slice(s.error_span, s.error_span), c.at) << c.source;
    }
}

// A comma ends an expression only when that expression is complete: in `if c, d` the `if` still
// waits for its block, so the comma is the error. In `a b` the first operand is complete and `b`
// is neither an operator nor a separator.
INSTANTIATE_TEST_SUITE_P(Table, ScanExprRejected,
                         ::testing::Values(RejectCase{"a b", "b"}, RejectCase{"x y z", "y"},
                                           RejectCase{"if c", nullptr}, RejectCase{"match v", nullptr},
                                           RejectCase{"if c, d", ","}, RejectCase{"while x, y", ","},
                                           RejectCase{"1 2", "2"}, RejectCase{"'a x", "x"}, RejectCase{"loop x", "x"},
                                           RejectCase{"x.", nullptr}, RejectCase{"#x", "x"}, RejectCase{"f() g", "g"},
                                           RejectCase{"if a {} else x", "x"}, RejectCase{"x.match", "match"},
                                           RejectCase{"x.self", "self"}));

// A leading comma is as bad as no tokens at all, since no operand has been read yet. Only the
// failure is checked, not its wording.
TEST(ScanExprRejected, EmptyInputFailsInThePathParser) {
    EXPECT_FALSE(scan(TokenStream{}).ok);
    EXPECT_FALSE(scan(testkit::tokens(", x")).ok);
}

TEST(ScanExprRejected, SubParserErrorsEndTheScan) {
    // The cast's type and the turbofish are parsed, and their errors stand.
    EXPECT_FALSE(scan(testkit::tokens("x as , y")).ok);
    // The argument list is opened by `<` and never closed.
    EXPECT_FALSE(scan(testkit::tokens("x.f::<u8()")).ok);
    EXPECT_FALSE(scan(testkit::tokens("|x| -> { x }")).ok);
}

// The name labels a failure, because these streams are assembled from pieces and have no single
// source text to print.
struct InvisibleCase {
    const char* name;
    TokenStream tokens;
    bool accepted;
};

// Tokens passed in by another macro arrive wrapped in groups without delimiters.
TEST(ScanExprInvisible, MatchersLookThroughOrTakeWhole) {
    // In the closure case the parameters are `|`, a group holding `a |`, then `, |`. Looking into
    // the group would close the list at the inner bar and leave a comma where the body should
    // start. In the `if` case the scan must do the opposite and find the brace inside the group.
    const InvisibleCase cases[] = {
        // Taken whole as one operand: its contents are never examined.
        {"operand", concat({invisible("a b"), testkit::tokens("* c")}), true},
        {"operand then operand", concat({invisible("a"), testkit::tokens("b")}), false},
        {"binary operator", concat({testkit::tokens("a"), invisible("+"), testkit::tokens("b")}), true},
        {"keyword", concat({testkit::tokens("x"), invisible("as"), testkit::tokens("u8")}), true},
        {"body brace of if", concat({testkit::tokens("if c"), invisible("{ 1 }")}), true},
        {"brace of block", concat({testkit::tokens("unsafe"), invisible("{ f() }")}), true},
        {"lifetime after break", concat({testkit::tokens("break"), invisible("'a"), testkit::tokens("x")}), true},
        {"tuple index", concat({testkit::tokens("t."), invisible("0")}), true},
        {"method name", concat({testkit::tokens("t."), invisible("len"), testkit::tokens("()")}), true},
        // Where an operand must begin, an invisible group is that operand, whatever it holds.
        {"operator as operand", concat({invisible("!"), testkit::tokens("x")}), false},
        {"expression start", concat({testkit::tokens("return"), invisible("*")}), true},
        // Closure parameters are any tokens, and an invisible group is one of them.
        {"closure parameter", concat({testkit::tokens("|"), invisible("a |"), testkit::tokens(", | c")}), true},
    };
    for (const InvisibleCase& c : cases) {
        Scanned s = scan(concat({c.tokens, testkit::tokens(", rest")}));
        EXPECT_EQ(s.ok, c.accepted) << c.name << ": " << s.rest_or_message;
        // A rejected case has a message here instead of leftovers, so there is nothing to compare.
        if (c.accepted) {
            EXPECT_EQ(s.rest_or_message, testkit::canon(", rest")) << c.name;
        }
    }
}

// Calls `scan_expr` directly, because the check is about where the cursor stands, which the text
// from `scan` would not show.
TEST(ScanExprInvisible, CommaInsideInvisibleGroupEndsTheExpression) {
    // After `..` nothing takes a group before the end test, which sees the comma inside.
    TokenStream stream = concat({testkit::tokens("a.."), invisible(", y")});
    TokenBuffer buffer(stream);
    Parser input(buffer.begin());
    ASSERT_TRUE(scan_expr(input).ok());
    const TokenTree* next = input.peek_tree();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->is_group() && next->delim == Delimiter::None);
    // Both peeks start from the same position: `peek_tree` gives the group itself, while
    // `peek_punct` looks through it to the comma. The scan therefore stopped before the group
    // without entering it.
    EXPECT_TRUE(input.peek_punct(','));
}

TEST(ScanExprInvisible, AfterAnOperandInvisibleGroupIsTakenWhole) {
    // Behind an operand a group is stepped over before the end test runs, commas and all.
    Scanned s = scan(concat({testkit::tokens("x"), invisible(", y"), testkit::tokens(", rest")}));
    // The comma inside the group did not end the expression; the first one outside it did. With
    // `a..` in front, the same kind of group stops the scan.
    ASSERT_TRUE(s.ok) << s.rest_or_message;
    EXPECT_EQ(s.rest_or_message, testkit::canon(", rest"));
}

// Covers 2000 linked constructs in two shapes. In the first, each `if` gets its block before the
// next begins, so the chain is complete at the final `{ c }`.
TEST(ScanExprDepth, LongChainsOfConstructs) {
    std::string source;
    for (int i = 0; i < 2000; ++i) source += "if a { b } else ";
    source += "{ c }";
    Scanned s = scan(testkit::tokens(source + ", rest"));
    ASSERT_TRUE(s.ok) << s.rest_or_message;
    EXPECT_EQ(s.rest_or_message, testkit::canon(", rest"));

    std::string open;
    // Here each `if` opens inside the condition of the one before. The single `{}` at the end
    // serves the innermost, leaving 1999 without a block, so the scan must fail cleanly at the end
    // of input.
    for (int i = 0; i < 2000; ++i) open += "if a == ";
    EXPECT_FALSE(scan(testkit::tokens(open + "b {}")).ok);
}

}  // namespace
}  // namespace faultline

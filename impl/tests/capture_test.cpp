// Capturing format arguments: which leading dots become field bindings, and which are
// left for the compiler.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "attr.hpp"
#include "syntax/cursor.hpp"
#include "testkit.hpp"

namespace faultline {
namespace {

// Runs parse_token_expr over short snippets of format arguments and checks the tokens it returns,
// the source text their spans cover, or the error. The tests go through capture(), which lexes and
// parses one snippet and hands the source back beside the result, since span checks slice that
// source. Two tests drive the parser themselves instead: one builds an invisible group by hand,
// the other runs the parse on a thread with a small stack. The rewrite tests are tables of input
// and expected text that check_rewrites() walks.
struct Captured {
    testkit::Source source;
    Result<TokenStream> result;
    bool consumed_all;
};

// `expression_start` says whether the very first token may already begin an expression. It
// defaults to false, which is why the snippets open with a comma: the comma is what makes the next
// dot a shorthand.
Captured capture(const std::string& text, bool expression_start = false) {
    testkit::Source source(text);
    TokenBuffer buffer(source.lexed.tokens);
    Parser parser(buffer.begin());
    Result<TokenStream> result = parse_token_expr(parser, expression_start);
    return Captured{std::move(source), std::move(result), parser.is_empty()};
}

// Both members are source text. `captured` goes through testkit::canon before the comparison, so
// it has to match token by token, not in its blanks.
struct RewriteCase {
    const char* written;
    const char* captured;
};

// In `, .0.1` the lexer delivers the single float literal `0.1`, yet the result is the binding
// `_0` followed by `.1`. In `, x .y` the dot follows an operand and stays a field access, and in
// `, ..end` it belongs to a range.
const RewriteCase EXAMPLES[] = {
    {", .code, .limit", ", code, limit"},
    {", .0, .1", ", _0, _1"},
    {", .0.1", ", _0.1"},
    {", .source.len()", ", source.len()"},
    {", .a + .b", ", a + b"},
    {", f(.x), [.y]", ", f(x), [y]"},
    {", if .ok { .a } else { .b }", ", if ok { a } else { b }"},
    {", (.a).b", ", (a).b"},
    {", n = .count", ", n = count"},
    {", x .y", ", x .y"},
    {", ..end", ", ..end"},
};

// The index is read as a number, not copied as text, so `.007` becomes `_7`. 4294967295 is the
// largest index accepted; one more is an error in BadIndexFailsAtTheIntegerLiteral. Literals such
// as `1e5` or `1.5f32` cannot be split into two indices and keep their dot.
const RewriteCase EDGE_CASES[] = {
    {", x", ", x"},
    {", x.y", ", x.y"},
    {", .a,", ", a,"},
    {"", ""},
    {".a", ".a"},  // nothing before it starts an expression
    {", .r#type", ", r#type"},
    {", .self", ", .self"},  // a keyword is no field
    {", ._x", ", _x"},
    {", .007", ", _7"},
    {", .4294967295", ", _4294967295"},
    {", .1e5", ", .1e5"},
    {", .1.5f32", ", .1.5f32"},
    {", .0.1.2", ", _0.1 .2"},
    {", .\"s\"", ", .\"s\""},
    {", . 0", ", _0"},
    // Groups: the first token inside always starts an expression.
    {", x(.a)", ", x(a)"},
    {", x[.a]", ", x[a]"},
    {", x {.a}", ", x {a}"},
    {", ((.a, .b), [.0.1])", ", ((a, b), [_0.1])"},
    {", (a) .b", ", (a) .b"},
    // Every punctuation and keyword of the table, compound operators by their first character.
    {", a + .b - .c * .d / .e % .f", ", a + b - c * d / e % f"},
    {", a ^ .b & .c | .d ! .e", ", a ^ b & c | d ! e"},
    {", a = .b > .c < .d ; .e", ", a = b > c < d ; e"},
    {", a += .b && .c || .d != .e", ", a += b && c || d != e"},
    {", a == .b => .c >= .d >> .e", ", a == b => c >= d >> e"},
    {", a <= .b << .c -> .d", ", a <= b << c -> d"},
    {", ! .a, - .b, * .c, & .d", ", ! a, - b, * c, & d"},
    {", match .a { _ => .b }", ", match a { _ => b }"},
    {", break .a, continue .b, return .c", ", break a, continue b, return c"},
    {", for x in .xs, while .w, &mut .m", ", for x in xs, while w, &mut m"},
    // Tokens that do not start an expression.
    {", a ? .b : .c", ", a ? .b : .c"},
    {", a @ .b # .c", ", a @ .b # .c"},
    {", else .a, let .b, r#if .c", ", else .a, let .b, r#if .c"},
    {", 'a .b", ", 'a .b"},
    {", 1 .b", ", 1 .b"},
};

// The ASSERT leaves this helper at the first case that fails to parse, so the later rows of that
// table are not run. The trace names the row.
void check_rewrites(const RewriteCase* cases, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].written);
        Captured c = capture(cases[i].written);
        ASSERT_TRUE(c.result.ok()) << c.result.error().message;
        EXPECT_EQ(to_text(c.result.value()), testkit::canon(cases[i].captured));
        // A parse that stopped early could still return a matching prefix, so the input must also
        // be used up.
        EXPECT_TRUE(c.consumed_all);
    }
}

TEST(CaptureRewrite, ExamplesOfTheFormatAttributeLanguage) {
    check_rewrites(EXAMPLES, sizeof(EXAMPLES) / sizeof(EXAMPLES[0]));
}

TEST(CaptureRewrite, EdgeCases) { check_rewrites(EDGE_CASES, sizeof(EDGE_CASES) / sizeof(EDGE_CASES[0])); }

// With the flag set, the leading `.a` turns into `a`. The row `.a` in EDGE_CASES is the
// counterpart: the same start without the flag keeps its dot.
TEST(CaptureRewrite, ExpressionStartFromTheCaller) {
    Captured c = capture(".a + .b", true);
    ASSERT_TRUE(c.result.ok());
    EXPECT_EQ(to_text(c.result.value()), testkit::canon("a + b"));
}

TEST(CaptureSpans, BindingsTakeTheSpanOfTheIndexLiteral) {
    Captured c = capture(", .12, .3.4");
    ASSERT_TRUE(c.result.ok());
    const auto& t = c.result.value().trees;
    // The six trees are `,` `_12` `,` `_3` `.` `4`: the float `3.4` has been split into three.
    ASSERT_EQ(t.size(), 6u);
    EXPECT_TRUE(t[1].is_ident("_12"));
    // The span covers the digits without the dot before them, and the added underscore has no
    // source text of its own.
    EXPECT_EQ(c.source.slice(t[1].span, t[1].span), "12");
    // `_3`, `.`, `4` all point at the float literal `3.4`.
    EXPECT_TRUE(t[3].is_ident("_3"));
    EXPECT_TRUE(t[4].is_punct('.'));
    EXPECT_EQ(t[4].spacing, Spacing::Alone);
    EXPECT_TRUE(t[5].is_literal());
    EXPECT_EQ(t[5].text, "4");
    for (int i = 3; i < 6; ++i) EXPECT_EQ(c.source.slice(t[i].span, t[i].span), "3.4");
}

TEST(CaptureSpans, KeptTokensAndRewrittenGroupsKeepTheirSpans) {
    Captured c = capture(", f(.x)");
    ASSERT_TRUE(c.result.ok());
    const auto& t = c.result.value().trees;
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(c.source.slice(t[1].span, t[1].span), "f");
    const TokenTree& group = t[2];
    ASSERT_TRUE(group.is_group());
    EXPECT_EQ(group.delim, Delimiter::Parenthesis);
    // The span still reads `(.x)` although the group's content is now `x`, because spans refer to
    // what the user wrote. A rebuilt group must therefore carry over its span and both delimiter
    // spans.
    EXPECT_EQ(c.source.slice(group.span, group.span), "(.x)");
    EXPECT_EQ(c.source.slice(group.open, group.open), "(");
    EXPECT_EQ(c.source.slice(group.close, group.close), ")");
    ASSERT_EQ(group.stream().size(), 1u);
    EXPECT_EQ(c.source.slice(group.stream().trees[0].span, group.stream().trees[0].span), "x");
}

TEST(CaptureErrors, BadIndexFailsAtTheIntegerLiteral) {
    struct Case {
        const char* written;
        const char* message;
        const char* span_text;
    };
    // 4294967296 is 2^32, one past the largest index. The nested rows show that an error inside
    // groups reaches the caller with its own span, and the last row that the first of two bad
    // indices is the one reported.
    const Case cases[] = {
        {", .0u8", "expected unsuffixed integer", "0u8"},
        {", .4294967296", "number too large to fit in target type", "4294967296"},
        {", .99999999999999999999999", "number too large to fit in target type", "99999999999999999999999"},
        {", f(.1i32)", "expected unsuffixed integer", "1i32"},
        {", [x, { .2usize }]", "expected unsuffixed integer", "2usize"},
        {", .a, .0u8, .1u8", "expected unsuffixed integer", "0u8"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.written);
        Captured c = capture(k.written);
        ASSERT_FALSE(c.result.ok());
        EXPECT_EQ(c.result.error().message, k.message);
        EXPECT_EQ(c.source.slice(c.result.error().start, c.result.error().end), k.span_text);
    }
}

// The literals that are errors after a comma pass untouched here, since `x` and `a` are operands
// and the index check applies just to a dot that starts an expression.
TEST(CaptureErrors, SuffixedIntegerWhereNoExpressionStartsIsKept) {
    Captured c = capture(", x .0u8, a.4294967296");
    ASSERT_TRUE(c.result.ok()) << c.result.error().message;
    EXPECT_EQ(to_text(c.result.value()), testkit::canon(", x .0u8, a.4294967296"));
}

TEST(CaptureInvisibleGroup, TakenWholeAndNeverLookedInto) {
    // `, ⟦.a⟧ .b, .c`: tokens that another macro passed in arrive in an invisible group.
    TokenStream inner = testkit::tokens(".a");
    TokenStream input = testkit::tokens(",");
    input.push(make_group(Delimiter::None, inner));
    input.append(testkit::tokens(".b, .c"));
    TokenBuffer buffer(input);
    Parser parser(buffer.begin());
    Result<TokenStream> result = parse_token_expr(parser, false);
    ASSERT_TRUE(result.ok()) << result.error().message;
    const auto& t = result.value().trees;
    // The input has seven trees, `,` group `.` `b` `,` `.` `c`. Only the dot before `c` is
    // dropped, which leaves six and puts `c` at index 5.
    ASSERT_EQ(t.size(), 6u);
    ASSERT_TRUE(t[1].is_group());
    EXPECT_EQ(t[1].delim, Delimiter::None);
    EXPECT_EQ(to_text(t[1].stream()), testkit::canon(".a"));
    // The group is an operand: a dot after it is a field access, not a shorthand.
    EXPECT_TRUE(t[2].is_punct('.'));
    EXPECT_TRUE(t[3].is_ident("b"));
    EXPECT_TRUE(t[5].is_ident("c"));
    EXPECT_TRUE(parser.is_empty());
}

// pthread_create passes a single pointer, so the parser and the slot for the result travel
// together. Both point at locals of the test, which joins the thread before it reads them.
struct SmallStackRun {
    Parser* parser;
    Result<TokenStream>* result;
};

void* run_capture(void* arg) {
    auto* run = static_cast<SmallStackRun*>(arg);
    *run->result = parse_token_expr(*run->parser, false);
    return nullptr;
}

TEST(CaptureNesting, DeepGroupsDoNotExhaustTheStack) {
    // On a 256 KiB stack, one frame per nesting level would not survive 5000 levels.
    const int depth = 5000;
    std::string written = ", ";
    for (int i = 0; i < depth; ++i) written += "(";
    written += ".a";
    for (int i = 0; i < depth; ++i) written += ")";
    testkit::Source source(written);
    TokenBuffer buffer(source.lexed.tokens);
    Parser parser(buffer.begin());
    // Starts out as an error, so ok() can hold afterwards only if the thread has stored a result.
    Result<TokenStream> result = SyntaxError{};
    SmallStackRun run{&parser, &result};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, run_capture, &run), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    ASSERT_TRUE(result.ok());
    const TokenTree* t = &result.value().trees[1];
    int levels = 0;
    // Walks down in a loop, so the check itself uses no stack per level. Had the dot been kept,
    // the innermost group would hold two trees and the count would end at 4999.
    while (t->is_group() && t->stream().size() == 1) {
        ++levels;
        t = &t->stream().trees[0];
    }
    EXPECT_EQ(levels, depth);
    EXPECT_TRUE(t->is_ident("a"));
}

}  // namespace
}  // namespace faultline

// Templates and their holes: what a hole's tokens become, whether they are copied or
// moved, and what is left of the caller's tokens afterwards.
#include "syntax/quote.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <thread>

#include "syntax/opt.hpp"
#include "testkit.hpp"

namespace faultline {
namespace {

std::string text(const TokenStream& stream) { return to_text(stream); }

struct HoleCase {
    const char* tmpl;
    const char* expected;
};

// A stream handed over as an rvalue lands where a template names it, as a copied one does,
// also when the template names it twice (then it must be copied into both places).
TEST(QuoteHoles, SpentAndKeptStreamsFillTheSameText) {
    const HoleCase CASES[] = {
        {"x $S y", "x a + f(b) y"},
        {"$S", "a + f(b)"},
        {"{ $S } [$S]", "{ a + f(b) } [a + f(b)]"},
        {"fn g() { let v = ($S, $S); }", "fn g() { let v = (a + f(b), a + f(b)); }"},
        {"$T $S $T", "t a + f(b) t"},
        {"(($S)) $T", "((a + f(b))) t"},
    };
    for (const auto& c : CASES) {
        TokenStream kept = testkit::tokens("a + f(b)");
        TokenStream t = testkit::tokens("t");
        EXPECT_EQ(text(quote(c.tmpl, {{"S", kept}, {"T", t}})), testkit::canon(c.expected)) << c.tmpl;
        EXPECT_EQ(text(kept), testkit::canon("a + f(b)")) << c.tmpl;
        TokenStream spent = testkit::tokens("a + f(b)");
        EXPECT_EQ(text(quote(c.tmpl, {{"S", faultline::move(spent)}, {"T", testkit::tokens("t")}})),
                  testkit::canon(c.expected))
            << c.tmpl;
    }
}

// Each thread keeps a bounded number of templates; past that they are read again at every
// call, into one buffer the calls share. Holes filled by such calls, and calls again,
// still give each template's own tokens.
TEST(QuoteTemplates, TemplatesPastTheKeptOnesReadAtEveryCall) {
    // Kept for the whole run: a template is known by its address.
    static std::deque<std::string> templates;
    const int n = 400;
    for (int i = 0; i < n; ++i)
        templates.push_back("outer_" + std::to_string(i) + " ( $INNER ) [ x " + std::to_string(i) + " ]");
    for (int i = 0; i < n; ++i) templates.push_back("inner_" + std::to_string(i) + " { $T }");
    TokenStream t = testkit::tokens("t + 1");
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < n; ++i) {
            std::string k = std::to_string(i);
            TokenStream inner = quote(templates[n + i].c_str(), {{"T", t}});
            EXPECT_EQ(text(inner), testkit::canon("inner_" + k + " { t + 1 }"));
            TokenStream out = quote(templates[i].c_str(), {{"INNER", quote(templates[n + i].c_str(), {{"T", t}})}});
            EXPECT_EQ(text(out), testkit::canon("outer_" + k + " (inner_" + k + " { t + 1 }) [x " + k + "]"));
        }
    }
}

void expect_spans(const TokenStream& stream, Span span) {
    for (const TokenTree& t : stream.trees) {
        EXPECT_EQ(t.span, span) << to_text(t);
        if (!t.is_group()) continue;
        EXPECT_EQ(t.open, span);
        EXPECT_EQ(t.close, span);
        expect_spans(t.stream(), span);
    }
}

// A group without holes (nested ones too) at the call site's span is built once and its
// contents shared by every call; one with a hole, or at another span, is built per call.
// Dropping one call's tokens leaves the other's whole.
TEST(QuoteTemplates, GroupsWithoutHolesAreBuiltOnceAtTheCallSite) {
    // On a thread of its own, whose template cache starts empty: after the tests that fill
    // a thread's cache this template would not be kept, and nothing would be shared.
    std::thread([] {
        static const char* const TMPL = "#[allow(unused_qualifications)] fn f(&self) { g($V) }";
        const char* const EXPECTED[] = {"#[allow(unused_qualifications)] fn f(&self) { g(1) }",
                                        "#[allow(unused_qualifications)] fn f(&self) { g(2) }"};
        Opt<TokenStream> first(quote(TMPL, {{"V", testkit::tokens("1")}}));
        TokenStream second = quote(TMPL, {{"V", testkit::tokens("2")}});
        TokenStream spanned = quote(TMPL, {{"V", testkit::tokens("3")}}, 7);
        ASSERT_EQ(text(*first), testkit::canon(EXPECTED[0]));
        ASSERT_EQ(text(second), testkit::canon(EXPECTED[1]));
        ASSERT_EQ(first->size(), 6u);
        ASSERT_EQ(spanned.size(), 6u);
        for (std::size_t group : {1u, 4u}) {
            EXPECT_EQ(&first->trees[group].stream(), &second.trees[group].stream()) << group;
            EXPECT_NE(&first->trees[group].stream(), &spanned.trees[group].stream()) << group;
        }
        EXPECT_NE(&first->trees[5].stream(), &second.trees[5].stream());
        // Template tokens take the call's span, shared ones too.
        for (std::size_t group : {1u, 4u}) {
            expect_spans(TokenStream({second.trees[group]}), CALL_SITE);
            expect_spans(TokenStream({spanned.trees[group]}), 7);
        }
        first.reset();
        EXPECT_EQ(text(second), testkit::canon(EXPECTED[1]));
        EXPECT_EQ(text(quote(TMPL, {{"V", testkit::tokens("2")}})), testkit::canon(EXPECTED[1]));
    }).join();
}

TEST(QuoteHoles, SpentStreamNamedOnceIsMovedAndLeftEmpty) {
    TokenStream spent = testkit::tokens("a(b) c");
    const TokenStream* shared_group = &spent.trees[1].stream();
    TokenStream out = quote("x { $S } y", {{"S", faultline::move(spent)}});
    EXPECT_EQ(text(out), testkit::canon("x { a(b) c } y"));
    EXPECT_TRUE(spent.empty());
    // Moved, not rebuilt: the group's contents are the very ones handed over.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(&out.trees[1].stream().trees[1].stream(), shared_group);
}

TEST(QuoteHoles, HoleTokensKeepTheirSpansAndTemplateTokensTakeTheGivenOne) {
    TokenStream spent = testkit::respan(testkit::tokens("a(b)"), 7);
    TokenStream kept = testkit::respan(testkit::tokens("c"), 8);
    TokenStream out = quote("x($S) $K", {{"S", faultline::move(spent)}, {"K", kept}}, 3);
    ASSERT_EQ(text(out), testkit::canon("x(a(b)) c"));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out.trees[0].span, 3u);
    EXPECT_EQ(out.trees[1].span, 3u);
    EXPECT_EQ(out.trees[1].stream().trees[0].span, 7u);
    EXPECT_EQ(out.trees[1].stream().trees[1].span, 7u);
    EXPECT_EQ(out.trees[2].span, 8u);
}

// Template tokens of every kind, short and long words among them, each with its kind, text,
// spacing and the span of the call, filled in twice from the one literal with other spans.
TEST(QuoteTemplates, EveryTokenKeepsItsKindTextSpacingAndTheCallsSpan) {
    static const char* const TMPL = "a::automatically_derived => \"s\" \"a longer string text\" 42 'b x+=y";
    struct Expected {
        TokenKind kind;
        const char* text;  // punctuation: its character
        Spacing spacing;
    };
    const Expected EXPECTED[] = {
        {TokenKind::Ident, "a", Spacing::Alone},       {TokenKind::Punct, ":", Spacing::Joint},
        {TokenKind::Punct, ":", Spacing::Alone},       {TokenKind::Ident, "automatically_derived", Spacing::Alone},
        {TokenKind::Punct, "=", Spacing::Joint},       {TokenKind::Punct, ">", Spacing::Alone},
        {TokenKind::Literal, "\"s\"", Spacing::Alone}, {TokenKind::Literal, "\"a longer string text\"", Spacing::Alone},
        {TokenKind::Literal, "42", Spacing::Alone},    {TokenKind::Punct, "'", Spacing::Joint},
        {TokenKind::Ident, "b", Spacing::Alone},       {TokenKind::Ident, "x", Spacing::Alone},
        {TokenKind::Punct, "+", Spacing::Joint},       {TokenKind::Punct, "=", Spacing::Alone},
        {TokenKind::Ident, "y", Spacing::Alone},
    };
    for (Span span : {Span{5}, CALL_SITE, Span{9}}) {
        TokenStream out = quote(TMPL, {}, span);
        ASSERT_EQ(out.size(), sizeof(EXPECTED) / sizeof(EXPECTED[0]));
        for (std::size_t i = 0; i < out.size(); ++i) {
            const TokenTree& t = out.trees[i];
            const Expected& e = EXPECTED[i];
            EXPECT_EQ(t.kind, e.kind) << i;
            EXPECT_EQ(t.span, span) << i;
            if (e.kind == TokenKind::Punct) {
                EXPECT_EQ(t.ch, e.text[0]) << i;
                EXPECT_EQ(t.spacing, e.spacing) << i;
            } else {
                EXPECT_EQ(std::string(t.text), e.text) << i;
            }
        }
        // A copy owns its own text: the long word survives the tree it came from.
        TokenTree word = out.trees[3];
        out = TokenStream{};
        EXPECT_EQ(std::string(word.text), "automatically_derived");
    }
}

// One template (one literal, read once) filled from calls that list its holes in other
// orders, under names from other literals, and with trees in place of streams.
TEST(QuoteHoles, TheSameTemplateFromCallsThatListItsHolesDifferently) {
    static const char* const TMPL = "a $X ($Y { $X }) $Z";
    TokenStream x = testkit::tokens("x1 x2");
    TokenStream y = testkit::tokens("y");
    TokenTree z = make_ident("z");
    std::string x_name = "X";
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(text(quote(TMPL, {{"X", x}, {"Y", y}, {"Z", z}})), testkit::canon("a x1 x2 (y { x1 x2 }) z"));
        EXPECT_EQ(text(quote(TMPL, {{"Z", y}, {"Y", z}, {"X", y}})), testkit::canon("a y (z { y }) y"));
        EXPECT_EQ(text(quote(TMPL, {{"Y", x}, {x_name.c_str(), z}, {"Z", x}, {"W", y}})),
                  testkit::canon("a z (x1 x2 { z }) x1 x2"));
    }
}

// Appending streams again and again, each into the one before: the order is kept and every
// appended stream is left empty.
TEST(QuoteHoles, AppendingSpentStreamsKeepsTheirOrder) {
    TokenStream out;
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        std::string piece = "f" + std::to_string(i) + "(x) ,";
        TokenStream part = testkit::tokens(piece);
        out.append(faultline::move(part));
        EXPECT_TRUE(part.empty());
        expected += (i ? " " : "") + piece;
    }
    EXPECT_EQ(text(out), testkit::canon(expected));
}

}  // namespace
}  // namespace faultline

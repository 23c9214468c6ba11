// The canonical printed text that token streams are compared by: it must not depend on
// how the source was spaced or commented, nor on joint/alone spacing, and it must keep
// apart what the tokens keep apart (delimiters, raw identifiers, token boundaries).
#include "syntax/token.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/chars.hpp"
#include "testkit.hpp"

namespace faultline {
namespace {

using testkit::canon;
using testkit::respan;
using testkit::tokens;

// Pins the exact text for each kind of token. Every gap between tokens is one space, except that
// neighbouring punctuation runs together, a lifetime's quote stays on its name, and parentheses
// and brackets hug their contents where braces are padded. An inner doc comment gives `#!` joined,
// an outer one a lone `#` apart from its bracket.
TEST(TokenText, PrintsTheCanonicalForm) {
    struct Case {
        const char* source;
        const char* text;
    };
    // In `x.0.1` the tail is one literal, as the text `0.1` shows.
    const Case cases[] = {
        {"Vec<T>", "Vec < T >"},
        {"a::b::C", "a :: b :: C"},
        {"::core::fmt", ":: core :: fmt"},
        {"fn f() -> u8", "fn f () -> u8"},
        {"x => y", "x => y"},
        {"&'a T", "& 'a T"},
        {"impl<'a, 'b: 'a>", "impl < 'a , 'b : 'a >"},
        {"'r#a", "'r#a"},
        {"r#type r#match", "r#type r#match"},
        {"f(x, y)", "f (x , y)"},
        {"[a; 3]", "[a ; 3]"},
        {"{ x }", "{ x }"},
        {"{}", "{}"},
        {"()", "()"},
        {"[]", "[]"},
        {"{(a)[b]}", "{ (a) [b] }"},
        {"#[error(\"x {0}\")]", "# [error (\"x {0}\")]"},
        {"x.0.1", "x . 0.1"},
        {"a..=b", "a ..= b"},
        {"- 1", "- 1"},
        {"b\"x\" 'c' 1u8 r#\"s\"#", "b\"x\" 'c' 1u8 r#\"s\"#"},
        {"/// doc", "# [doc = \" doc\"]"},
        {"//! doc", "#! [doc = \" doc\"]"},
    };
    for (const auto& c : cases) EXPECT_EQ(canon(c.source), c.text) << "source: " << c.source;
}

TEST(TokenText, SpacingAndCommentsOfTheSourceDoNotShow) {
    // Each group of sources must print alike, and unlike the next group.
    const Vec<Vec<const char*>> groups = {
        {"Vec<T>", "Vec < T >", "Vec\n<\n\tT\n>", "Vec/* c */<T/* d */>", "Vec<T> // trailing"},
        {"a::b", "a ::b", "a:: b", "a : : b", "a: :b", "a:/**/:b"},
        {"fn f(a: u8) -> u8 {}", "fn  f (\n  a : u8\n) ->u8{ }", "fn f(a:u8)->u8{/* empty */}"},
        {"&'a str", "&'a\nstr", "& 'a str", "&/**/'a str", "&\n'a str"},
        {"a<<=b", "a <<= b", "a< <=b", "a < <= b"},
        {"a < b", "a<b"},
    };
    // Holds the text of each earlier group, so every pair of groups is compared. A printer that
    // dropped too much would make the first check pass and this one fail.
    Vec<std::string> seen;
    for (const auto& group : groups) {
        std::string first = canon(group.front());
        for (const char* source : group) EXPECT_EQ(canon(source), first) << "source: " << source;
        for (const auto& earlier : seen) EXPECT_NE(first, earlier) << "source: " << group.front();
        seen.push_back(first);
    }
}

// Built by hand to set spacings the neighbours contradict. The joint `-` still stands apart from
// `1` and the joint `+` from `()`, while `!` and `=` print as `!=` although both are alone. The
// quote is the exception that sticks to an identifier.
TEST(TokenText, PunctuationGluesOnlyToPunctuationAndLifetimeNames) {
    TokenStream s;
    s.push(make_punct(':', Spacing::Joint));
    s.push(make_punct(':', Spacing::Alone));
    s.push(make_ident("x"));
    s.push(make_punct('-', Spacing::Joint));
    s.push(make_literal("1"));
    s.push(make_punct('\'', Spacing::Joint));
    s.push(make_ident("a"));
    s.push(make_punct('+', Spacing::Joint));
    s.push(make_group(Delimiter::Parenthesis, TokenStream{}));
    s.push(make_punct('!', Spacing::Alone));
    s.push(make_punct('=', Spacing::Alone));
    EXPECT_EQ(to_text(s), ":: x - 1 'a + () !=");
}

// An invisible group prints its contents with nothing around them, so an empty one prints as no
// text at all. Braces lose their inner padding when empty.
TEST(TokenText, GroupsPrintWithTheirDelimiters) {
    TokenStream inner;
    inner.push(make_ident("a"));
    inner.push(make_punct(',', Spacing::Alone));
    inner.push(make_literal("2"));
    struct Case {
        Delimiter delim;
        const char* text;
        const char* empty_text;
    };
    const Case cases[] = {
        {Delimiter::Parenthesis, "(a , 2)", "()"},
        {Delimiter::Bracket, "[a , 2]", "[]"},
        {Delimiter::Brace, "{ a , 2 }", "{}"},
        {Delimiter::None, "a , 2", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_text(make_group(c.delim, inner)), c.text);
        EXPECT_EQ(to_text(make_group(c.delim, TokenStream{})), c.empty_text);
        // Between neighbours a group is set off by one space on each side, whatever its delimiter.
        // The invisible one gives `x a , 2 y`.
        TokenStream around;
        around.push(make_ident("x"));
        around.push(make_group(c.delim, inner));
        around.push(make_ident("y"));
        EXPECT_EQ(to_text(around), std::string("x ") + c.text + " y");
    }
}

// The prefix is part of what an identifier is: the raw `type` does not answer to `type`, and the
// two print differently. The hand-built raw identifier must also print as the lexed one does.
TEST(TokenText, RawIdentifiersKeepTheirPrefix) {
    TokenStream s;
    s.push(make_ident("type", CALL_SITE, true));
    s.push(make_ident("type"));
    EXPECT_EQ(to_text(s), "r#type type");
    EXPECT_EQ(s.trees[0].ident_text(), "r#type");
    EXPECT_FALSE(s.trees[0].is_ident("type"));
    EXPECT_TRUE(s.trees[1].is_ident("type"));
    EXPECT_EQ(to_text(tokens("r#type")), to_text(s.trees[0]));
    EXPECT_NE(canon("r#type"), canon("type"));
}

// Changes every span and expects the same text. The checks after that make sure the spans really
// did change, on the group, both its delimiters and the tree inside, since otherwise equal text
// would prove nothing.
TEST(TokenText, SpansDoNotShow) {
    TokenStream lexed = tokens("a::b(c)");
    TokenStream moved = respan(lexed, 7);
    EXPECT_EQ(to_text(moved), to_text(lexed));
    const TokenTree& g = moved.trees.back();
    ASSERT_TRUE(g.is_group());
    EXPECT_EQ(g.span, 7u);
    EXPECT_EQ(g.open, 7u);
    EXPECT_EQ(g.close, 7u);
    EXPECT_EQ(g.stream().trees.at(0).span, 7u);
    EXPECT_EQ(moved.trees.front().span, 7u);
    // The source stream must keep its own spans, as respan works on a copy.
    EXPECT_NE(lexed.trees.front().span, 7u);
}

// `union` and `macro_rules` count as ordinary because they are reserved only in certain places,
// whereas `async` is a keyword and `_` is no name. The `r#` form makes a keyword ordinary again.
TEST(TokenIdents, KeywordsAndOrdinaryIdentifiers) {
    struct Case {
        const char* text;
        bool raw;
        bool ordinary;
    };
    const Case cases[] = {
        {"field", false, true},  {"r#type", true, true},       {"type", false, false},  {"_", false, false},
        {"Self", false, false},  {"self", false, false},       {"async", false, false}, {"union", false, true},
        {"r#async", true, true}, {"macro_rules", false, true},
    };
    for (const auto& c : cases) {
        TokenStream s = tokens(c.text);
        // Guards the index below, and shows that `r#type` is lexed as one token.
        ASSERT_EQ(s.size(), 1u) << c.text;
        EXPECT_EQ(s.trees[0].raw, c.raw) << c.text;
        EXPECT_EQ(is_ordinary_ident(s.trees[0]), c.ordinary) << c.text;
    }
    EXPECT_FALSE(is_ordinary_ident(make_punct('+')));
}

TEST(TokenIdents, EveryReservedWordAndItsNearMisses) {
    const std::vector<std::string> keywords = {
        "_",        "abstract", "as",     "async",    "await", "become", "box",    "break",  "const",
        "continue", "crate",    "do",     "dyn",      "else",  "enum",   "extern", "false",  "final",
        "fn",       "for",      "if",     "impl",     "in",    "let",    "loop",   "macro",  "match",
        "mod",      "move",     "mut",    "override", "priv",  "pub",    "ref",    "return", "Self",
        "self",     "static",   "struct", "super",    "trait", "true",   "try",    "type",   "typeof",
        "unsafe",   "unsized",  "use",    "virtual",  "where", "while",  "yield",
    };
    // The expected answer for a near miss comes from the list itself, so an altered word that
    // happened to be another keyword would not be reported as an error.
    auto listed = [&](const std::string& w) {
        for (const auto& k : keywords)
            if (k == w) return true;
        return false;
    };
    for (const auto& k : keywords) {
        EXPECT_TRUE(is_keyword(k)) << k;
        // One letter short, one too many, a changed first or last letter, two joined.
        std::string first = k, last = k;
        // Swapping in `y` where the letter is already `x` guarantees a real change: `box` becomes
        // `boy` at its end, and `fn` becomes `xn` and `fx`.
        first[0] = first[0] == 'x' ? 'y' : 'x';
        last.back() = last.back() == 'x' ? 'y' : 'x';
        // For `_` the shortened word is the empty string, so that case is covered here as well.
        for (const std::string& w : {k.substr(0, k.size() - 1), k + "s", "_" + k, first, last, k + k, k + "_"})
            EXPECT_EQ(is_keyword(w), listed(w)) << w;
    }
    // Words reserved only in context, wrong capitals and a keyword with its `r#` written into the
    // text must all be refused.
    for (const char* w :
         {"", "union", "macro_rules", "auto", "safe", "raw", "SELF", "Super", "r#type", "selfs", "abstracto"})
        EXPECT_FALSE(is_keyword(w)) << w;
}

// A raw identifier has tighter rules: `type` may be raw, but `self`, `crate` and `_` may not,
// though a plain `_` is valid. The third case holds letters outside ASCII as UTF-8 bytes.
TEST(TokenIdents, ValidIdentifierTexts) {
    struct Case {
        const char* text;
        bool raw;
        bool valid;
    };
    const Case cases[] = {
        {"x", false, true},     {"_x1", false, true}, {"\xC3\xA9t\xC3\xA9", false, true},
        {"1x", false, false},   {"", false, false},   {"a-b", false, false},
        {"a b", false, false},  {"type", true, true}, {"self", true, false},
        {"crate", true, false}, {"_", true, false},   {"_", false, true},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_ident(c.text, c.raw), c.valid) << c.text << " raw=" << c.raw;
}

// The byte table behind the check agrees with the byte classes, for every byte first and
// after a letter.
TEST(TokenIdents, EveryByteIsClassedAsTheCharacterTestsSay) {
    // The counter is an int because one byte wide it could never reach 256 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        // The string is built with an explicit length, so the zero byte is tested as a character
        // rather than ending the text.
        EXPECT_EQ(is_valid_ident(Str(1, c), false), is_ident_start_byte(c)) << b;
        EXPECT_EQ(is_valid_ident(Str("a") + c, false), is_ident_continue_byte(c)) << b;
    }
}

// Deep trees are printed, respanned and dropped without a call per level.
TEST(TokenDeep, DeepTreesPrintRespanAndDropWithoutRecursion) {
    constexpr std::size_t DEPTH = 100000;
    TokenStream s;
    s.push(make_ident("x"));
    // Wraps from the inside out. Level 0 is a parenthesis and odd levels are braces, so with an
    // even DEPTH the outermost group is a brace, which is why the text starts with `{ (`.
    for (std::size_t i = 0; i < DEPTH; ++i) {
        TokenStream outer;
        outer.push(make_group(i % 2 ? Delimiter::Brace : Delimiter::Parenthesis, std::move(s), 1));
        s = std::move(outer);
    }
    std::string text = to_text(s);
    // One byte for `x`, two delimiters per level, and two padding spaces for each brace, which is
    // every second level: 1 + 200000 + 100000 = 300001.
    ASSERT_EQ(text.size(), 1 + DEPTH * 2 + DEPTH / 2 * 2);
    EXPECT_EQ(text.substr(0, 6), "{ ({ (");
    EXPECT_EQ(text.substr(text.size() - 6), ") }) }");
    TokenStream moved = respan(s, 9);
    EXPECT_EQ(to_text(moved), text);
    // Steps down by pointer, one level per turn, so the test itself does not recurse either. It
    // stops at the stream holding `x`, and the count then shows that no level was lost.
    const TokenStream* level = &moved;
    std::size_t depth = 0;
    while (level->size() == 1 && level->trees[0].is_group()) {
        ASSERT_EQ(level->trees[0].span, 9u);
        level = &level->trees[0].stream();
        ++depth;
    }
    EXPECT_EQ(depth, DEPTH);
    EXPECT_EQ(level->trees.at(0).span, 9u);
}

// The brace group is held both by `group` and inside the bracket group. Once `first` is gone and
// `group` is overwritten, `kept` is the last holder, and the full text must still print.
TEST(TokenDeep, DroppingAStreamKeepsSharedGroupsAlive) {
    TokenStream inner = tokens("a (b [c])");
    TokenTree group = make_group(Delimiter::Brace, inner);
    TokenStream kept;
    {
        TokenStream first;
        first.push(group);
        first.push(make_group(Delimiter::Bracket, TokenStream(Vec<TokenTree>{group})));
        kept.push(first.trees[1]);
    }
    group = make_ident("gone");
    EXPECT_EQ(to_text(kept), "[{ a (b [c]) }]");
}

// Copies, assignments and moves of every kind of tree, with text inline and on the heap:
// each is equal to its source field by field, owns what it holds, and outlives the source.
TEST(TokenCopy, CopiesAndAssignmentsOwnWhatTheyHold) {
    const std::string LONG = "a_name_longer_than_any_inline_text";
    // One tree of each kind, with different spans throughout, so a copy that mixed up or skipped a
    // field would show in the comparison.
    std::vector<TokenTree> sources = {
        make_ident("x", 3),
        make_ident(Str(LONG.c_str()), 4, true),
        make_punct('+', Spacing::Joint, 5),
        make_literal(Str("\"a literal text well past the inline room\""), 6),
        make_literal("1u8", 7),
        make_group(Delimiter::Bracket, tokens("a (b) c"), 8, 9, 10),
    };
    // The fields are compared one by one because the printed text leaves out spans and spacing, so
    // equal text alone would miss them.
    auto expect_same = [](const TokenTree& a, const TokenTree& b) {
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.raw, b.raw);
        EXPECT_EQ(a.spacing, b.spacing);
        EXPECT_EQ(a.ch, b.ch);
        EXPECT_EQ(a.delim, b.delim);
        EXPECT_EQ(a.span, b.span);
        EXPECT_EQ(a.open, b.open);
        EXPECT_EQ(a.close, b.close);
        EXPECT_EQ(std::string(a.text), std::string(b.text));
        EXPECT_EQ(to_text(a), to_text(b));
    };
    for (const TokenTree& source : sources) {
        std::string printed = to_text(source);
        // Lives on the heap so that it can be deleted while its copies are still in use.
        TokenTree* original = new TokenTree(source);
        TokenTree copy(*original);
        // Starts out with a long text, so the assignment also has to replace text that the target
        // already owns.
        TokenTree assigned = make_ident(Str(LONG.c_str()));
        assigned = *original;
        expect_same(copy, source);
        expect_same(assigned, source);
        // The copy must not point into the source's text, or the delete below would leave it
        // dangling.
        EXPECT_NE(copy.text.data(), original->text.data());
        delete original;
        EXPECT_EQ(to_text(copy), printed);
        EXPECT_EQ(to_text(assigned), printed);
        const TokenTree& itself = assigned;
        // Self-assignment must not release the contents before taking them up again.
        assigned = itself;
        EXPECT_EQ(to_text(assigned), printed);
        // A move takes what the tree owns and leaves it without text or contents.
        TokenTree moved(faultline::move(copy));
        // The target must equal the source in full, and reading `copy` afterwards is intended: the
        // moved-from tree has a defined, empty state.
        expect_same(moved, source);
        EXPECT_TRUE(copy.text.empty());
        EXPECT_EQ(copy.inner, nullptr);
    }
}

// A tree given a tree that lies inside its own contents takes it up before letting go.
TEST(TokenCopy, AssigningATreeFromItsOwnContents) {
    // The right-hand side is owned by the tree being overwritten. Releasing the old contents first
    // would destroy the source in the middle of the assignment.
    TokenTree tree = make_group(Delimiter::Parenthesis, tokens("[a_name_longer_than_any_inline_text b] c"));
    tree = tree.stream().trees[0];
    EXPECT_EQ(to_text(tree), "[a_name_longer_than_any_inline_text b]");
    // The same again one level down, now from a group to an identifier, so the target changes kind
    // as well as contents.
    tree = tree.stream().trees[0];
    EXPECT_EQ(to_text(tree), "a_name_longer_than_any_inline_text");
}

}  // namespace
}  // namespace faultline

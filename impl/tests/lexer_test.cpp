// The Rust lexer the tests and tools build their token streams with: token kinds, texts,
// spacing and spans for the tricky corners of the token grammar, and a located error for
// every kind of malformed input.
#include "lexer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/token.hpp"

namespace faultline {
namespace {

// One line per stream: `id:x`, `raw:x` (written `r#x`), `p:+` (alone), `j:+` (joint),
// `lit:TEXT`, and groups as their delimiters around their contents.
void describe(const TokenStream& stream, std::string& out);

// Appends one tree to `out`. Groups call the stream overload, which calls back here for each
// child, so the recursion is as deep as the nesting of the tokens.
void describe(const TokenTree& t, std::string& out) {
    switch (t.kind) {
        case TokenKind::Ident:
            // The text of a raw identifier is held without its `r#`; the `raw` flag alone tells
            // `r#type` from `type`.
            out += (t.raw ? "raw:" : "id:") + t.text;
            break;
        case TokenKind::Punct:
            out += t.spacing == Spacing::Joint ? "j:" : "p:";
            out += t.ch;
            break;
        case TokenKind::Literal:
            out += "lit:" + t.text;
            break;
        case TokenKind::Group: {
            // Both tables are indexed by the numeric value of the delimiter, so their order
            // (parenthesis, brace, bracket, none) has to follow the enum.
            static const char* const OPEN[] = {"(", "{", "[", "<none>"};
            static const char* const CLOSE[] = {")", "}", "]", "</none>"};
            out += OPEN[static_cast<int>(t.delim)];
            // The inner space is written only when there is content, so an empty group reads `( )`
            // with one space and a full one `( id:x )`.
            if (!t.stream().empty()) {
                out += ' ';
                describe(t.stream(), out);
            }
            out += ' ';
            out += CLOSE[static_cast<int>(t.delim)];
            break;
        }
    }
}

void describe(const TokenStream& stream, std::string& out) {
    for (std::size_t i = 0; i < stream.size(); ++i) {
        if (i) out += ' ';
        describe(stream.trees[i], out);
    }
}

// Folds both outcomes into one string, so a table can compare either. The position of an error is
// dropped here; the LexErrors tests check it.
std::string describe(const std::string& source) {
    LexResult r = lex(source);
    if (!r.ok) return "error: " + r.message;
    std::string out;
    describe(r.output.tokens, out);
    return out;
}

struct LexCase {
    const char* source;
    const char* expected;
};

// EXPECT_EQ lets the loop go on after a mismatch, so one run reports each wrong row together with
// its source.
void check_cases(const Vec<LexCase>& cases) {
    for (const auto& c : cases) EXPECT_EQ(describe(c.source), c.expected) << "source: " << c.source;
}

// A raw string ends at a quote followed by as many `#` as it opened with. In `r##"one "# is not
// the end"##` the inner quote has one `#` where two are needed, so the literal goes on.
// Backslashes are plain text, and a suffix directly after the end stays in the same token.
TEST(LexTokens, RawStrings) {
    check_cases({
        {R"(r"plain")", R"(lit:r"plain")"},
        {R"(r#"a "quoted" b"#)", R"(lit:r#"a "quoted" b"#)"},
        {R"(r##"one "# is not the end"## x)", R"(lit:r##"one "# is not the end"## id:x)"},
        {R"(r#""#)", R"(lit:r#""#)"},
        {"r\"no \\escape\"", "lit:r\"no \\escape\""},
        {R"(r#"a"#suffix)", R"(lit:r#"a"#suffix)"},
    });
}

// A quote is a character literal when another quote closes it after one character, otherwise it
// starts a lifetime: `'a'` is one token, `'a` is a joint apostrophe followed by an identifier. One
// character means one code point, so the two-byte and four-byte UTF-8 rows are single literals as
// well. `'a'b` is a literal with the suffix `b`.
TEST(LexTokens, CharactersAndLifetimes) {
    check_cases({
        {"'a'", "lit:'a'"},
        {"'a", "j:' id:a"},
        {"'a'b", "lit:'a'b"},
        {"'static", "j:' id:static"},
        {"'_", "j:' id:_"},
        {"'r#a", "j:' raw:a"},
        {"'a: loop { break 'a; }", "j:' id:a p:: id:loop { id:break j:' id:a p:; }"},
        {"'\\''", "lit:'\\''"},
        {"'\\\\'", "lit:'\\\\'"},
        {"'\"'", "lit:'\"'"},
        {"' '", "lit:' '"},
        {"'\\u{1F600}'", "lit:'\\u{1F600}'"},
        {"'\\x7f'", "lit:'\\x7f'"},
        {"'\xC3\xA9'", "lit:'\xC3\xA9'"},
        {"'\xF0\x9F\x98\x80'", "lit:'\xF0\x9F\x98\x80'"},
        {"'\xC3\xA9t\xC3\xA9", "j:' id:\xC3\xA9t\xC3\xA9"},
        // Only the first quote after `<` starts a lifetime here; `'a'` is a literal.
        {"<'a>('b')", "j:< j:' id:a p:> ( lit:'b' )"},
    });
}

// What follows a dot decides whether it belongs to the number. Another dot or the start of an
// identifier leaves it out, as in `1..2`, `1.foo()` and `1._x`; a digit, a space, a closing
// delimiter or the end takes it in, as in `1.`. Hence `x.0.1` yields the single literal `0.1` and
// not two field indices. In `0x1e5` the `e` is a hex digit and no exponent, and the minus of `-1`
// is a separate token.
TEST(LexTokens, NumbersAndFieldAccess) {
    check_cases({
        {"x.0.1", "id:x p:. lit:0.1"},
        {"x.0", "id:x p:. lit:0"},
        {"1.0.max(2.0)", "lit:1.0 p:. id:max ( lit:2.0 )"},
        {"1..2", "lit:1 j:. p:. lit:2"},
        {"1..=2", "lit:1 j:. j:. p:= lit:2"},
        {"1.foo()", "lit:1 p:. id:foo ( )"},
        {"1._x", "lit:1 p:. id:_x"},
        {"1.", "lit:1."},
        {"(1.)", "( lit:1. )"},
        {"1. + 2", "lit:1. p:+ lit:2"},
        {"0.1e5", "lit:0.1e5"},
        {"1e10 1.5E-3 1e+5 2.5f32 1_000.0 1.0e5_f64",
         "lit:1e10 lit:1.5E-3 lit:1e+5 lit:2.5f32 lit:1_000.0 lit:1.0e5_f64"},
        {"0x1F 0o17 0b1010_1010 0xffu8 0x1e5", "lit:0x1F lit:0o17 lit:0b1010_1010 lit:0xffu8 lit:0x1e5"},
        {"1_000u64 42i128 7usize 0u8 00 1f32", "lit:1_000u64 lit:42i128 lit:7usize lit:0u8 lit:00 lit:1f32"},
        {"-1", "p:- lit:1"},
        {"0x1.max()", "lit:0x1 p:. id:max ( )"},
    });
}

// Literals keep their source text, escapes included, and nothing is decoded. Byte and C strings
// accept `\xff`, whereas a plain string stops at `\x7f`, as the error table below shows with
// `\x80`. The letters b, c, r, br and cr act as prefixes only when a quote or, for the raw forms,
// a `#` comes next.
TEST(LexTokens, StringFamily) {
    check_cases({
        {R"("a \"q\" \\ \n \u{48}")", R"(lit:"a \"q\" \\ \n \u{48}")"},
        {"\"multi\nline\"", "lit:\"multi\nline\""},
        {"\"continued \\\n    here\"", "lit:\"continued \\\n    here\""},
        {R"("a"suffix)", R"(lit:"a"suffix)"},
        {R"(b'x' b'\xff' b'\'' b"bytes\n\x80")", R"(lit:b'x' lit:b'\xff' lit:b'\'' lit:b"bytes\n\x80")"},
        {R"(br"raw" br#"raw "x""#)", R"(lit:br"raw" lit:br#"raw "x""#)"},
        {R"(c"cstr" c"\xff" cr"raw" cr#"r"c"#)", R"(lit:c"cstr" lit:c"\xff" lit:cr"raw" lit:cr#"r"c"#)"},
        {R"(b"x"y 'c'z)", R"(lit:b"x"y lit:'c'z)"},
        // Letters that merely begin like a prefix are identifiers.
        {"b c r br cr bx rust", "id:b id:c id:r id:br id:cr id:bx id:rust"},
    });
}

// Some of the strings are split in two because a C++ hex escape takes in every hex digit after it:
// written together, `\x9F` and the letter `e` would be read as one escape. The last row shows that
// U+2028 separates tokens like white space.
TEST(LexTokens, Identifiers) {
    check_cases({
        {"r#type r#match r#foo", "raw:type raw:match raw:foo"},
        {"_ _x x_1", "id:_ id:_x id:x_1"},
        {"gr\xC3\xB6\xC3\x9F"
         "e \xE5\x8F\x98\xE9\x87\x8F",
         "id:gr\xC3\xB6\xC3\x9F"
         "e id:\xE5\x8F\x98\xE9\x87\x8F"},
        {"\xC3\xB1::x", "id:\xC3\xB1 j:: p:: id:x"},
        // A byte order mark at the start is not text.
        {"\xEF\xBB\xBFx", "id:x"},
        {"a\xE2\x80\xA8"
         "b",
         "id:a id:b"},
    });
}

TEST(LexTokens, Comments) {
    check_cases({
        {"a /* x /* nested /* deeper */ */ still */ b // tail", "id:a id:b"},
        {"a//\nb", "id:a id:b"},
        {"/**/ /***/ /*** not doc */ //// not doc\n", ""},
        {"/* \" ' */ x", "id:x"},
    });
}

TEST(LexTokens, DocComments) {
    check_cases({
        {"/// x\nstruct S;", R"(p:# [ id:doc p:= lit:" x" ] id:struct id:S p:;)"},
        {"//! x", R"(p:# p:! [ id:doc p:= lit:" x" ])"},
        {"/** x */", R"(p:# [ id:doc p:= lit:" x " ])"},
        {"/*! x */", R"(p:# p:! [ id:doc p:= lit:" x " ])"},
        {"///", R"(p:# [ id:doc p:= lit:"" ])"},
        {"/*!*/", R"(p:# p:! [ id:doc p:= lit:"" ])"},
        {"/// a \"q\" \\ it's\r\n", R"(p:# [ id:doc p:= lit:" a \"q\" \\ it\'s" ])"},
        {"/**\n * a\t/* b */\n */", R"(p:# [ id:doc p:= lit:"\n * a\t/* b */\n " ])"},
        {"///x\n///y", R"(p:# [ id:doc p:= lit:"x" ] p:# [ id:doc p:= lit:"y" ])"},
        // A punctuation right before a doc comment is not joint to the attribute's `#`.
        {"+/// x", R"(p:+ p:# [ id:doc p:= lit:" x" ])"},
    });
}

TEST(LexTokens, PunctuationSpacing) {
    check_cases({
        {"a::b", "id:a j:: p:: id:b"},
        {"a : : b", "id:a p:: p:: id:b"},
        {"-> => ..= <<=", "j:- p:> j:= p:> j:. j:. p:= j:< j:< p:="},
        {"#[x] #![y]", "p:# [ id:x ] j:# p:! [ id:y ]"},
        {"&'a T", "j:& j:' id:a id:T"},
        {"='a'", "p:= lit:'a'"},
        {"x+/**/+y", "id:x p:+ p:+ id:y"},
        {"x+// c\n+y", "id:x p:+ p:+ id:y"},
        {"x/y", "id:x p:/ id:y"},
        {"x//\n", "id:x"},
        {"$x @ ~ ? ; , %^|", "p:$ id:x p:@ p:~ p:? p:; p:, j:% j:^ p:|"},
        {"!()", "p:! ( )"},
        {"a!=b", "id:a j:! p:= id:b"},
    });
}

// Delimiters do not show up as tokens of their own; each pair becomes one group with its contents
// nested inside. Input made of white space alone gives an empty stream, not an error.
TEST(LexTokens, Groups) {
    check_cases({
        {"f(a, [b], {c})", "id:f ( id:a p:, [ id:b ] p:, { id:c } )"},
        {"((()))", "( ( ( ) ) )"},
        {"{ [ ( x ) ] }", "{ [ ( id:x ) ] }"},
        {"", ""},
        {"  \n\t ", ""},
    });
}

// ------------------------------------------------------------------ spans

struct Lexed {
    // A copy of the source is kept next to the output, because a range holds byte offsets and no
    // text.
    std::string source;
    LexOutput out;
    // A span is an index into `ranges`, and a range runs from `begin` up to but not including
    // `end`. An index outside the table makes at() throw, which fails the test instead of
    // comparing stray text.
    std::string text(Span s) const {
        const ByteRange& r = out.ranges.at(s);
        return source.substr(r.begin, r.end - r.begin);
    }
};

Lexed lexed(const std::string& source) {
    LexResult r = lex(source);
    // ASSERT_TRUE returns without a value and so cannot be used in a function with a result. After
    // a failure here the caller still goes on with whatever output there is.
    EXPECT_TRUE(r.ok) << r.message;
    return Lexed{source, std::move(r.output)};
}

// Entry 0 of the range table is reserved for tokens that come from no source text and covers 0..0.
// Real tokens must not use it, or they could not be told from generated ones.
TEST(LexSpans, CallSiteCoversNothing) {
    Lexed l = lexed("a b");
    ASSERT_GE(l.out.ranges.size(), 1u);
    EXPECT_EQ(l.out.ranges[0].begin, 0u);
    EXPECT_EQ(l.out.ranges[0].end, 0u);
    for (const auto& t : l.out.tokens.trees) EXPECT_NE(t.span, CALL_SITE);
}

// A group carries three spans: the whole text, the opening and the closing delimiter. In the
// source, `(` is byte 2, `[` byte 7, `]` byte 11 and the last `)` byte 13. The inner group is
// child 2 of the outer one, after `x` and the comma.
TEST(LexSpans, GroupDelimitersHaveTheirOwnSpans) {
    Lexed l = lexed("f ( x, [ y ] )");
    const auto& trees = l.out.tokens.trees;
    ASSERT_EQ(trees.size(), 2u);
    EXPECT_EQ(l.text(trees[0].span), "f");
    const TokenTree& g = trees[1];
    EXPECT_EQ(l.text(g.span), "( x, [ y ] )");
    EXPECT_EQ(l.text(g.open), "(");
    EXPECT_EQ(l.out.ranges[g.open].begin, 2u);
    EXPECT_EQ(l.text(g.close), ")");
    EXPECT_EQ(l.out.ranges[g.close].begin, 13u);
    const TokenTree& inner = g.stream().trees.at(2);
    EXPECT_EQ(l.text(inner.span), "[ y ]");
    EXPECT_EQ(l.out.ranges[inner.open].begin, 7u);
    EXPECT_EQ(l.out.ranges[inner.close].begin, 11u);
    EXPECT_EQ(l.text(inner.stream().trees.at(0).span), "y");
}

TEST(LexSpans, EveryTokenHasItsOwnIndex) {
    Lexed l = lexed("a (b) 'c \"d\" ::");
    Vec<Span> seen;
    // Compares a span with all those noted before, so each index used twice is reported.
    auto note = [&](Span s) {
        for (Span t : seen) EXPECT_NE(s, t);
        seen.push_back(s);
    };
    for (const auto& t : l.out.tokens.trees) {
        note(t.span);
        if (t.is_group()) {
            note(t.open);
            note(t.close);
            for (const auto& u : t.stream().trees) note(u.span);
        }
    }
    // The count is 1 for `a`, 3 for the group and its two delimiters, 1 for `b`, 2 for the
    // apostrophe and `c`, 1 for the string and 2 for the colons, 10 together. The range table has
    // one entry more, the one for the call site.
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(l.out.ranges.size(), 11u);
}

// Six trees come out of five words, since the lifetime splits into apostrophe and name. Spans
// cover the source as written, so those of raw strings and raw identifiers include the `r#` that
// the identifier's text leaves out.
TEST(LexSpans, LiteralsAndLifetimes) {
    Lexed l = lexed("x r#\"a\"# 'life 1.5f32 r#raw");
    const auto& t = l.out.tokens.trees;
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(l.text(t[1].span), "r#\"a\"#");
    // The apostrophe spans the lifetime, the name just the name, as the compiler has them.
    EXPECT_EQ(l.text(t[2].span), "'life");
    EXPECT_EQ(l.text(t[3].span), "life");
    EXPECT_EQ(l.text(t[4].span), "1.5f32");
    EXPECT_EQ(l.text(t[5].span), "r#raw");
}

TEST(LexSpans, DocAttributeTakesTheCommentSpan) {
    Lexed l = lexed("x /** doc */ y");
    const auto& t = l.out.tokens.trees;
    // The four trees are `x`, the `#`, the bracket group and `y`.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(l.text(t[1].span), "/** doc */");
    const TokenTree& g = t[2];
    // Here one index is shared on purpose: nothing in the attribute exists in the source apart
    // from the comment. The group, its delimiters and its contents all point there, so a message
    // about any of them leads to the comment.
    for (Span s : {g.span, g.open, g.close}) EXPECT_EQ(s, t[1].span);
    for (const auto& inner : g.stream().trees) EXPECT_EQ(inner.span, t[1].span);
    EXPECT_EQ(l.text(t[3].span), "y");
}

// ------------------------------------------------------------------ errors

struct ErrorCase {
    // A std::string and not a pointer, because some rows are put together at run time, such as
    // those with 256 hashes.
    std::string source;
    const char* message;
    // The byte range the error must point at, with `end` excluded.
    std::size_t begin, end;
};

TEST(LexErrors, MalformedInputIsLocated) {
    const Vec<ErrorCase> cases = {
        {"x \"abc", "unterminated double quote string", 2, 3},
        {"\"abc\\\"", "unterminated double quote string", 0, 1},
        {"b\"abc", "unterminated double quote byte string", 0, 2},
        {"c\"abc", "unterminated C string", 0, 2},
        {"r#\"abc\"", "unterminated raw string", 0, 3},
        {"r##\"abc\"# x", "unterminated raw string", 0, 4},
        {"r#", "unterminated raw string", 0, 2},
        {"br#\"a", "unterminated raw string", 0, 4},
        {"r#1", "found invalid character; only `#` is allowed in raw string delimitation: 1", 2, 3},
        {"r" + std::string(256, '#') + "\"\"" + std::string(256, '#'),
         "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, but found 256", 0, 257},
        {"'", "unterminated character literal", 0, 1},
        {"'\\n", "unterminated character literal", 0, 1},
        {"' a", "unterminated character literal", 0, 1},
        {"b'a", "unterminated byte constant", 0, 2},
        {"''", "empty character literal", 0, 2},
        {"'ab'", "character literal may only contain one codepoint", 0, 4},
        {"' ab'", "character literal may only contain one codepoint", 0, 5},
        {"'''", "character constant must be escaped: `'`", 1, 2},
        {"'\t'", "character constant must be escaped: `\\t`", 1, 2},
        {"b'ab'", "byte literal may only contain one byte", 1, 5},
        {"b'\xC3\xA9'", "non-ASCII character in byte literal", 2, 4},
        {"b\"a\xC3\xA9\"", "non-ASCII character in byte string literal", 3, 5},
        {"br\"\xC3\xA9\"", "non-ASCII character in byte string literal", 3, 5},
        {"\"\\q\"", "unknown character escape: `q`", 1, 3},
        {"'\\u{110000}'", "invalid unicode character escape", 1, 11},
        {"\"\\u{D800}\"", "invalid unicode character escape", 1, 9},
        {"\"\\u{}\"", "empty unicode escape", 1, 5},
        {"\"\\u{1234567}\"", "overlong unicode escape", 1, 11},
        {"\"\\u{12\"", "unterminated unicode escape", 1, 6},
        {"\"\\u41\"", "incorrect unicode escape sequence", 1, 3},
        {"\"\\u{4g}\"", "invalid character in unicode escape: `g`", 5, 6},
        {"\"\\x8\"", "numeric character escape is too short", 1, 4},
        {"\"\\x80\"", "out of range hex escape", 1, 5},
        {"b\"\\u{41}\"", "unicode escape in byte string", 2, 8},
        {"c\"a\\0\"", "null characters in C string literals are not supported", 3, 5},
        {"c\"\\x00\"", "null characters in C string literals are not supported", 2, 6},
        {"c\"\\u{0}\"", "null characters in C string literals are not supported", 2, 7},
        {"\"a\rb\"", "bare CR not allowed in string, use \\r instead", 2, 3},
        {"/* a /* b */", "unterminated block comment", 0, 2},
        {"x /** doc", "unterminated block comment", 2, 4},
        {"(]", "mismatched closing delimiter: `]`", 1, 2},
        {"{ ( }", "mismatched closing delimiter: `}`", 4, 5},
        {"a)", "unexpected closing delimiter: `)`", 1, 2},
        {"fn f() {", "this file contains an unclosed delimiter", 7, 8},
        {"{ [ (", "this file contains an unclosed delimiter", 4, 5},
        {"a \\ b", "unknown start of token: \\", 2, 3},
        {"a `b`", "unknown start of token: `", 2, 3},
        {"a\x01", "unknown start of token: \\u{1}", 1, 2},
        {"a\x7f", "unknown start of token: \\u{7f}", 1, 2},
        {"a\xC2\xA0"
         "b",
         "unknown start of token: \\u{a0}", 1, 3},
        {"a\xFF"
         "b",
         "stream did not contain valid UTF-8", 1, 2},
        {"\xC0\x80", "stream did not contain valid UTF-8", 0, 1},
        {"\xED\xA0\x80", "stream did not contain valid UTF-8", 0, 1},
        {"x \xE2\x82", "stream did not contain valid UTF-8", 2, 3},
        {"r#self", "`self` cannot be a raw identifier", 0, 6},
        {"r#_", "`_` cannot be a raw identifier", 0, 3},
        {"'r#crate", "`crate` cannot be a raw lifetime", 0, 8},
        {"'0a", "lifetimes cannot start with a number", 0, 3},
        {"foo\"x\"", "prefix `foo` is unknown", 0, 3},
        {"k#x", "prefix `k` is unknown", 0, 1},
        {"0x", "no valid digits found for number", 0, 2},
        {"0b_", "no valid digits found for number", 0, 3},
        {"1e", "expected at least one digit in exponent", 0, 2},
        {"1.0e+x", "expected at least one digit in exponent", 0, 5},
        {"0b102", "invalid digit for a base 2 literal", 4, 5},
        {"0o78", "invalid digit for a base 8 literal", 3, 4},
        {"0x1.5", "hexadecimal float literal is not supported", 0, 5},
        {"0b1e5", "binary float literal is not supported", 0, 5},
    };
    for (const auto& c : cases) {
        LexResult r = lex(c.source);
        EXPECT_FALSE(r.ok) << "source: " << c.source;
        EXPECT_EQ(r.message, c.message) << "source: " << c.source;
        // The position is checked apart from the message, since a right message at a wrong place
        // would mislead the user just as much.
        EXPECT_EQ(r.where.begin, c.begin) << "source: " << c.source;
        EXPECT_EQ(r.where.end, c.end) << "source: " << c.source;
    }
}

// The open string swallows the `]` and `}` behind it, so two groups are unclosed as well. The
// string's error has to win, because it is the actual cause.
TEST(LexErrors, ErrorInsideNestedGroupsStopsEverything) {
    LexResult r = lex("struct S { a: [u8; \"oops ] }");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "unterminated double quote string");
    std::size_t line, column;
    line_column("struct S { a: [u8; \"oops ] }", r.where.begin, line, column);
    EXPECT_EQ(line, 1u);
    // The quote is byte 19 counted from zero, hence column 20.
    EXPECT_EQ(column, 20u);
}

// ------------------------------------------------------------------ positions

TEST(LexLineColumn, CountsLinesAndCharacters) {
    struct Case {
        const char* source;
        std::size_t offset, line, column;
    };
    const Case cases[] = {
        {"abc", 0, 1, 1},
        {"abc", 2, 1, 3},
        {"ab\ncd", 3, 2, 1},
        {"ab\ncd", 4, 2, 2},
        {"a\n\n\nb", 4, 4, 1},
        {"\xC3\xA9x", 2, 1, 2},                  // after a two-byte character
        {"\xE5\x8F\x98\xE9\x87\x8Fz", 6, 1, 3},  // after two three-byte characters
        {"ab", 99, 1, 3},                        // past the end: the end
    };
    for (const auto& c : cases) {
        // Zero is no valid line or column, so a result that was left unset would fail the
        // comparison.
        std::size_t line = 0, column = 0;
        line_column(c.source, c.offset, line, column);
        EXPECT_EQ(line, c.line) << c.source << " @" << c.offset;
        EXPECT_EQ(column, c.column) << c.source << " @" << c.offset;
    }
}

TEST(LexLineColumn, LocatesAnErrorOnALaterLine) {
    const std::string source = "struct S {\n    a: u8,\n    b: \xC3\xA9\\,\n}";
    LexResult r = lex(source);
    ASSERT_FALSE(r.ok);
    std::size_t line, column;
    line_column(source, r.where.begin, line, column);
    EXPECT_EQ(line, 3u);
    EXPECT_EQ(column, 9u);
}

// ------------------------------------------------------------------ hostile sizes

constexpr std::size_t DEEP = 20000;

// 20000 nested groups could exhaust the stack of a recursive lexer. The test walks down with a
// pointer for the same reason and does not use describe(), which recurses.
TEST(LexDeep, DeeplyNestedGroupsAreBuiltWithoutRecursion) {
    std::string source = std::string(DEEP, '(') + "x" + std::string(DEEP, ')');
    LexResult r = lex(source);
    ASSERT_TRUE(r.ok) << r.message;
    std::size_t depth = 0;
    const TokenStream* s = &r.output.tokens;
    while (s->size() == 1 && s->trees[0].is_group()) {
        const TokenTree& g = s->trees[0];
        // At depth d the opening delimiter is byte d and its partner lies equally far from the
        // end. ASSERT stops at the first bad level instead of reporting thousands.
        ASSERT_EQ(r.output.ranges[g.open].begin, depth);
        ASSERT_EQ(r.output.ranges[g.close].begin, source.size() - 1 - depth);
        s = &g.stream();
        ++depth;
    }
    EXPECT_EQ(depth, DEEP);
    ASSERT_EQ(s->size(), 1u);
    EXPECT_TRUE(s->trees[0].is_ident("x"));
    // One entry for the call site, three for each group and one for `x`: 60002 in all.
    EXPECT_EQ(r.output.ranges.size(), 1 + 3 * DEEP + 1);
}

TEST(LexDeep, DeepUnbalancedInputFails) {
    struct Case {
        std::string source;
        const char* message;
        std::size_t begin;
    };
    // In the first row the innermost bracket is the last byte, DEEP - 1. In the second the wrong
    // `)` comes right after the braces, at DEEP. In the third the slashes are one line comment
    // ended by a break at DEEP, so the first stray `)` is at DEEP + 1.
    const Case cases[] = {
        {std::string(DEEP, '['), "this file contains an unclosed delimiter", DEEP - 1},
        {std::string(DEEP, '{') + ")", "mismatched closing delimiter: `)`", DEEP},
        {std::string(DEEP, '/') + "\n" + std::string(DEEP, ')'), "unexpected closing delimiter: `)`", DEEP + 1},
    };
    for (const auto& c : cases) {
        LexResult r = lex(c.source);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.where.begin, c.begin);
    }
}

// Covers long input where a lexer could recurse or read the same text over and over: nested
// comments, a raw string with many false endings, and a long run of punctuation.
TEST(LexDeep, LongAndDeeplyNestedCommentsAndStrings) {
    std::string comments;
    for (std::size_t i = 0; i < DEEP; ++i) comments += "/*";
    for (std::size_t i = 0; i < DEEP; ++i) comments += "*/";
    EXPECT_EQ(describe(comments + " x"), "id:x");
    EXPECT_EQ(describe(comments.substr(0, comments.size() - 2)), "error: unterminated block comment");

    // Many near-misses of the closing delimiter of a raw string with many hashes.
    std::string body;
    // Each piece is a quote with 254 hashes, one short of the 255 that close the string, and the
    // next piece begins with a quote again. None of the 2000 may end the literal, so the body of
    // 510000 characters has to come back whole.
    for (std::size_t i = 0; i < 2000; ++i) body += "\"" + std::string(254, '#');
    std::string hashes(255, '#');
    EXPECT_EQ(describe("r" + hashes + "\"" + body + "\"" + hashes), "lit:r" + hashes + "\"" + body + "\"" + hashes);
    // Without the real ending, the near-misses must not be taken for one.
    EXPECT_EQ(describe("r" + hashes + "\"" + body), "error: unterminated raw string");

    std::string punct(200000, '+');
    LexResult r = lex(punct);
    ASSERT_TRUE(r.ok);
    // Every plus sign is a token of its own; runs are not merged into one operator.
    ASSERT_EQ(r.output.tokens.size(), punct.size());
    EXPECT_EQ(r.output.tokens.trees.front().spacing, Spacing::Joint);
    // Nothing follows the last sign, so it is alone, while the first has a neighbour and is joint.
    EXPECT_EQ(r.output.tokens.trees.back().spacing, Spacing::Alone);
}

}  // namespace
}  // namespace faultline

/*
 * Checks the conversion between literal tokens and the values they stand for, in both directions.
 * Source text is lexed to one token, which `string_value` or `parse_unsuffixed_u32` turns into a
 * value or into an error with a message and a source range. Texts the lexer would not produce are
 * built by hand with `make_literal`. The builders for new literals are tested by feeding their
 * output back into the same readers, so a change to escaping on one side shows up as a mismatch
 * with the other.
 */
#include <gtest/gtest.h>

#include <string>

#include "parse_results.hpp"
#include "syntax/parse.hpp"
#include "testkit.hpp"

namespace faultline {
namespace {

using namespace syntax;

// Throwing ends the calling test when a table entry lexes to none or several tokens, instead of
// letting it go on with the wrong one. The source is gone after the return, so tests that slice an
// error's range use `testkit::Source` instead.
TokenTree only_token(const std::string& source) {
    TokenStream s = testkit::tokens(source);
    if (s.size() != 1) throw std::runtime_error("expected one token in: " + source);
    return s.trees[0];
}

struct StringCase {
    const char* source;
    // A `std::string`, because one value ends in a NUL byte that a C string would lose. That row
    // gives the length 4: carriage return, tab, backslash, NUL.
    std::string value;
};

const StringCase STRING_CASES[] = {
    {R"("abc")", "abc"},
    {R"("")", ""},
    {R"("a\nb")", "a\nb"},
    {R"("\r\t\\\0")", std::string("\r\t\\\0", 4)},
    {R"("\'\"")", "'\""},
    {R"("\x7F\x41")",
     "\x7f"
     "A"},
    {R"("\u{48}\u{e9}")", "H\xc3\xa9"},
    {R"("\u{1F600}")", "\xf0\x9f\x98\x80"},
    {R"("\u{1_F600}")", "\xf0\x9f\x98\x80"},
    {R"("\u{10FFFF}")", "\xf4\x8f\xbf\xbf"},
    {"\"a\\\n    b\"", "ab"},
    {"\"a\\\n\n\t  b\"", "ab"},
    {"\"two\nlines\"", "two\nlines"},
    {R"("{0} and {x:?}")", "{0} and {x:?}"},
    {R"("\n\nab\t")", "\n\nab\t"},
    {R"("\\")", "\\"},
    {R"("ab\"\"cd\\")", "ab\"\"cd\\"},
    {R"("caf\u{e9} é")", "caf\xc3\xa9 \xc3\xa9"},
    {R"(r"a\nb")", "a\\nb"},
    {R"(r"")", ""},
    {R"(r#"a "quoted" b"#)", "a \"quoted\" b"},
    {R"(r##"x"#y"##)", "x\"#y"},
};

TEST(ParseStringValue, EveryEscapeForm) {
    for (const StringCase& c : STRING_CASES) {
        TokenTree t = only_token(c.source);
        EXPECT_TRUE(is_string_literal(t)) << c.source;
        Result<Str> v = string_value(t);
        ASSERT_TRUE(v.ok()) << c.source << ": " << v.error().message;
        EXPECT_EQ(*v, c.value) << c.source;
    }
}

TEST(ParseStringValue, NotAPlainString) {
    // Byte and C strings are named in their message, in raw form too. A suffix is refused even
    // when the string itself is well formed.
    const std::pair<const char*, const char*> CASES[] = {
        {"1", "expected string literal"},
        {"'c'", "expected string literal"},
        {"ident", "expected string literal"},
        {R"(b"x")", "expected string literal, found byte string literal"},
        {R"(br"x")", "expected string literal, found byte string literal"},
        {R"(c"x")", "expected string literal, found C string literal"},
        {R"(cr#"x"#)", "expected string literal, found C string literal"},
        {R"("x"suffix)", "unexpected suffix `suffix` on string literal"},
        {R"(r#"x"#s)", "unexpected suffix `s` on string literal"},
    };
    for (const auto& c : CASES) {
        testkit::Source src(c.first);
        const TokenTree& t = src.lexed.tokens.trees.at(0);
        Result<Str> v = string_value(t);
        ASSERT_FALSE(v.ok()) << c.first;
        EXPECT_EQ(v.error().message, c.second) << c.first;
        // The error covers the whole token, prefix and suffix included, and not just the offending
        // part.
        EXPECT_EQ(src.slice(v.error().start, v.error().end), c.first);
    }
}

// Literal texts the lexer would refuse can still arrive as made-up tokens; they fail
// cleanly.
TEST(ParseStringValue, MalformedTextsFail) {
    // In order: an unknown escape, a `\x` value above 7F, a single hex digit, a surrogate, a code
    // point past 10FFFF, empty braces, seven digits, and no braces. The last four never close or
    // never open: an escaped final quote, a lone quote, a missing `#`, and no quote at all.
    const char* const CASES[] = {
        R"("\q")",         R"("\x80")", R"("\x4")",         R"("\u{D800}")",
        R"("\u{110000}")", R"("\u{}")", R"("\u{1234567}")", R"("\u12")",
        R"("\)",           "\"",        "r#\"x\"",          "r#x",
    };
    for (const char* c : CASES) {
        Result<Str> v = string_value(make_literal(c, 7));
        ASSERT_FALSE(v.ok()) << c;
        // The made-up token sits at 7, so the error must take its position from the token and not
        // from an offset within the text.
        EXPECT_EQ(v.error().start, 7u);
    }
}

TEST(ParseStringValue, NewLiteralReadsBackAsTheValue) {
    const std::string VALUES[] = {
        "",
        "plain",
        "quote \" and backslash \\",
        "line\nbreak\r\ttab",
        std::string("nul\0x", 5),
        "\x01\x1f\x7f",
        "unicode \xc3\xa9 \xf0\x9f\x98\x80",
        "{braces}",
        "trailing \\",
    };
    for (const std::string& value : VALUES) {
        // The value is read back twice, from the new token itself and from its text lexed afresh.
        // The second pass would catch text that `string_value` tolerates but the lexer splits or
        // rejects.
        TokenTree lit = new_string_literal(value, 3);
        EXPECT_EQ(lit.span, 3u);
        Result<Str> direct = string_value(lit);
        ASSERT_TRUE(direct.ok()) << lit.text;
        EXPECT_EQ(*direct, value);
        // The compiler reads the literal from its text: so does the lexer here.
        Result<Str> relexed = string_value(only_token(lit.text));
        ASSERT_TRUE(relexed.ok()) << lit.text;
        EXPECT_EQ(*relexed, value);
    }
}

// The text a new literal is written as, escapes next to each other and at either end.
TEST(ParseStringValue, NewLiteralText) {
    // Characters with a short escape use it, other control characters become two-digit `\x`
    // escapes, and braces and non-ASCII bytes pass through unchanged. Two backslashes in the value
    // become four in the text.
    const std::pair<std::string, const char*> CASES[] = {
        {"", R"("")"},
        {"plain text", R"("plain text")"},
        {"\"quoted\"", R"("\"quoted\"")"},
        {"a\\\\b", R"("a\\\\b")"},
        {"\n\r\t", R"("\n\r\t")"},
        {std::string("\0x\0", 3), R"("\0x\0")"},
        {"\x01 \x1f\x7f.", R"("\x01 \x1f\x7f.")"},
        {"{0} \xc3\xa9", "\"{0} \xc3\xa9\""},
    };
    for (const auto& c : CASES) EXPECT_EQ(new_string_literal(c.first, 0).text, c.second) << c.second;
}

TEST(ParseIntegers, UnsuffixedU32) {
    // The base prefix decides the reading: `0x10` is 16, `0o17` is 15 and `0b101` is 5, while the
    // leading zeros of `007` leave it decimal. Underscores are skipped, and 4294967295 is the
    // largest value accepted.
    const std::pair<const char*, std::uint32_t> OK[] = {
        {"0", 0},     {"42", 42},   {"1_000", 1000}, {"4294967295", 4294967295u},  {"0x10", 16},
        {"0o17", 15}, {"0b101", 5}, {"007", 7},      {"0xFFFF_FFFF", 4294967295u},
    };
    for (const auto& c : OK) {
        Result<std::uint32_t> v = parse_unsuffixed_u32(only_token(c.first));
        ASSERT_TRUE(v.ok()) << c.first << ": " << v.error().message;
        EXPECT_EQ(*v, c.second) << c.first;
    }
    // A suffix is refused even when the value would fit. 4294967296 is one past the limit, and the
    // long run of nines overflows 64 bits as well, so a check made after summing into a 64-bit
    // integer would not be enough.
    const std::pair<const char*, const char*> BAD[] = {
        {"0u8", "expected unsuffixed integer"},
        {"1usize", "expected unsuffixed integer"},
        {"0x1fu32", "expected unsuffixed integer"},
        {"1.0", "expected unsuffixed integer"},
        {"1e3", "expected unsuffixed integer"},
        {"2f32", "expected unsuffixed integer"},
        {"\"1\"", "expected unsuffixed integer"},
        {"x", "expected unsuffixed integer"},
        {"4294967296", "number too large to fit in target type"},
        {"99999999999999999999999", "number too large to fit in target type"},
        {"0x1_0000_0000", "number too large to fit in target type"},
    };
    for (const auto& c : BAD) {
        testkit::Source src(c.first);
        Result<std::uint32_t> v = parse_unsuffixed_u32(src.lexed.tokens.trees.at(0));
        ASSERT_FALSE(v.ok()) << c.first;
        EXPECT_EQ(v.error().message, c.second) << c.first;
        EXPECT_EQ(src.slice(v.error().start, v.error().end), c.first);
    }
}

TEST(ParseIntegers, LiteralKinds) {
    struct KindCase {
        const char* source;
        // At most one of these is true; byte strings, characters and identifiers have none.
        bool integer, floating, string;
    };
    // An exponent or a float suffix makes a float without any dot, as in `1e5` and `2f64`. In
    // `0x1f` the `f` is a hex digit, so it stays an integer.
    const KindCase CASES[] = {
        {"1", true, false, false},      {"1u8", true, false, false},      {"0x1f", true, false, false},
        {"0b10", true, false, false},   {"1.0", false, true, false},      {"1.", false, true, false},
        {"1e5", false, true, false},    {"1E-5", false, true, false},     {"2f64", false, true, false},
        {"0.1", false, true, false},    {"1.5e3f32", false, true, false}, {"\"s\"", false, false, true},
        {"r\"s\"", false, false, true}, {"b\"s\"", false, false, false},  {"'c'", false, false, false},
        {"x", false, false, false},
    };
    for (const KindCase& c : CASES) {
        TokenTree t = only_token(c.source);
        EXPECT_EQ(is_integer_literal(t), c.integer) << c.source;
        EXPECT_EQ(is_float_literal(t), c.floating) << c.source;
        EXPECT_EQ(is_string_literal(t), c.string) << c.source;
    }
}

TEST(ParseIntegers, NewIntegerLiteral) {
    // The builder takes the full 64-bit range, wider than the u32 parser accepts, which is why the
    // round trip below uses a small number.
    const std::uint64_t VALUES[] = {0, 7, 42, 4294967295u, 18446744073709551615ull};
    for (std::uint64_t v : VALUES) {
        TokenTree t = new_integer_literal(v, 5);
        EXPECT_EQ(t.text, std::to_string(v));
        EXPECT_EQ(t.span, 5u);
        EXPECT_TRUE(is_integer_literal(t));
    }
    Result<std::uint32_t> back = parse_unsuffixed_u32(new_integer_literal(123, 1));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, 123u);
}

}  // namespace
}  // namespace faultline

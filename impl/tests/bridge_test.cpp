// The byte form both ways: what the encoder writes, the decoder reads back, whatever the
// size of the output (the encoder's buffer grows as it writes); and the answer's form,
// read back here as the shim reads it.
#include "bridge.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testkit.hpp"

namespace faultline {
namespace {

// Every tree's text, kind and spans, in document order, groups' delimiters included.
std::string describe(const TokenStream& stream) {
    std::string out;
    testkit::walk_trees(stream, [&out](const TokenTree& t, std::size_t depth) {
        out += std::to_string(depth) + ":" + std::to_string(static_cast<int>(t.kind)) + ":" + std::to_string(t.span);
        if (t.is_group())
            out += "/" + std::to_string(static_cast<int>(t.delim)) + "/" + std::to_string(t.open) + "/" +
                   std::to_string(t.close);
        if (t.is_punct()) out += std::string("/") + t.ch + (t.spacing == Spacing::Joint ? "j" : "a");
        if (t.is_ident() || t.is_literal()) out += "/" + std::string(t.text) + (t.raw ? "/raw" : "");
        out += "\n";
        return true;
    });
    return out;
}

// `count` copies of `unit`, each tree given its own span.
TokenStream repeated(const std::string& unit, std::size_t count) {
    TokenStream out;
    Span span = 1;
    for (std::size_t i = 0; i < count; ++i) {
        TokenStream piece = testkit::tokens(unit);
        for (TokenTree& t : piece.trees) t.span = span++;
        out.append(std::move(piece));
    }
    return out;
}

// `count` distinct identifiers, then all of them again in reverse order.
TokenStream many_names(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += " n" + std::to_string(i);
    for (std::size_t i = count; i-- > 0;) text += " n" + std::to_string(i);
    return testkit::tokens(text);
}

// Identifiers and literals of every length from just too long to be kept inline up, each
// beside an identifier that fills the whole inline room, all distinct and in one record
// with no punctuation to spare room: the record's room is exact, past the buffer the
// encoder starts with.
TokenStream texts_past_inline(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        std::string n = std::to_string(i);
        text += " l" + n + std::string(14 + i % 40, 'q') + " s" + n + std::string(14 - n.size(), 'q') + " \"" +
                std::string(14 + i % 40, 'x') + "\"";
    }
    return testkit::tokens(text);
}

struct Case {
    const char* name;
    TokenStream stream;
};

std::vector<Case> cases() {
    const std::string long_literal = "\"" + std::string(5000, 'x') + "\"";
    const std::string long_ident = std::string(3000, 'a');
    return {
        {"empty", TokenStream{}},
        {"one ident", testkit::tokens("r#type")},
        {"puncts and groups", testkit::tokens("a::<b>(c, [d; 1]) { 'x: loop {} } -> =>")},
        {"groups first, last, empty and nested", testkit::tokens("(() [x {y (z)} w] {}) q ([{}])")},
        // Past the buffer the encoder starts with, a tree at a time and in one tree.
        {"many trees", repeated("fn f(x: u8) -> u8 { x + 1 }", 400)},
        {"a long literal", testkit::tokens("f(" + long_literal + ")")},
        {"a long identifier", testkit::tokens("{ " + long_ident + " }")},
        {"long texts in a row", testkit::tokens(long_literal + " " + long_ident + " " + long_literal)},
        // The answer's records: a group's stream before its own, the last group's first.
        {"groups side by side and nested deep", testkit::tokens("a (b [c] {d (e) f} g) h {i} [(j) (k l)] m")},
        // Repeats of identifiers sent in full, inside and outside groups; raw and plain
        // forms of one name are different identifiers.
        {"identifiers repeated, raw and plain", testkit::tokens("a b a r#a (a [r#a b] ab) r#a b ba")},
        // More names than the shim keeps: the rest go in full, and repeats still find theirs.
        {"more distinct identifiers than are kept", many_names(700)},
        {"long texts among short trees in one record", texts_past_inline(300)},
    };
}

TEST(Bridge, EncodedBytesDecodeToTheSameTrees) {
    for (const auto& c : cases()) {
        Vec<std::uint8_t> bytes = encode_tokens(c.stream);
        Result<TokenStream> back = decode_tokens(bytes.data(), bytes.size());
        ASSERT_TRUE(back.ok()) << c.name;
        // The same trees, with the spans the shim's table numbers in its order.
        EXPECT_EQ(describe(back.value()), describe(testkit::in_shim_order(c.stream))) << c.name;
        // Encoding again gives the very same bytes.
        EXPECT_TRUE(encode_tokens(back.value()) == bytes) << c.name;
    }
}

// The shim writes an identifier as it prints, so a raw one arrives as `r#name` with the
// flag clear; the decoder takes the prefix for the flag.
TEST(Bridge, AnIdentifierPrintedRawDecodesAsRaw) {
    const struct {
        const char* printed;
        const char* text;
        bool raw;
    } cases[] = {
        {"r#type", "type", true}, {"r#x", "x", true}, {"r#", "r#", false}, {"r", "r", false}, {"rust", "rust", false},
    };
    for (const auto& c : cases) {
        std::string printed = c.printed;
        std::string bytes = std::string("\x00", 1);
        bytes += static_cast<char>(printed.size());
        bytes += std::string(3, '\0') + printed + "\x04";
        Result<TokenStream> back = decode_tokens(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ASSERT_TRUE(back.ok()) << c.printed;
        ASSERT_EQ(back.value().size(), 1u) << c.printed;
        const TokenTree& t = back.value().trees[0];
        EXPECT_TRUE(t.is_ident()) << c.printed;
        EXPECT_EQ(t.span, 1u) << c.printed;
        EXPECT_EQ(std::string(t.text), c.text) << c.printed;
        EXPECT_EQ(t.raw, c.raw) << c.printed;
    }
}

// `$crate` reaches a derive of a type a macro declares, as an identifier of the compiler's
// own: the output may carry it as it came. Any other word the lexer would not take, and a
// raw `$crate`, is still caught on its way out.
TEST(Bridge, TheCompilersCrateIdentifierGoesBackOut) {
    TokenStream in;
    in.trees.push_back(make_ident("$crate"));
    in.trees.push_back(make_ident("$other"));
    in.trees.push_back(make_ident("$crate", CALL_SITE, true));
    Vec<std::uint8_t> bytes = encode_tokens(in);
    Result<TokenStream> back = decode_tokens(bytes.data(), bytes.size());
    ASSERT_TRUE(back.ok());
    // The input's trees the output carries, in order, and the first one it must report.
    const struct {
        std::vector<std::size_t> trees;
        const char* invalid;
        bool raw;
    } cases[] = {{{0}, nullptr, false}, {{0, 1}, "$other", false}, {{0, 2, 1}, "$crate", true}};
    for (const auto& c : cases) {
        TokenStream out;
        for (std::size_t i : c.trees) out.trees.push_back(back.value().trees[i]);
        const TokenTree* invalid = nullptr;
        std::size_t n = 0;
        std::uint8_t* answer = encode_output(out, &n, &invalid);
        ASSERT_NE(answer, nullptr);
        if (c.invalid) {
            ASSERT_NE(invalid, nullptr) << c.trees.size();
            EXPECT_EQ(std::string(invalid->text), c.invalid) << c.trees.size();
            EXPECT_EQ(invalid->raw, c.raw) << c.trees.size();
        } else {
            EXPECT_EQ(invalid, nullptr);
        }
        std::free(answer);
    }
}

// The input form carries no spans: the engine numbers them as the shim fills its table,
// a group's three before the trees inside it.
TEST(Bridge, InputSpansAreNumberedInTheShimsOrder) {
    TokenStream stream = testkit::tokens("a (b [c] d) e");
    Vec<std::uint8_t> bytes = encode_tokens(stream);
    Result<TokenStream> back = decode_tokens(bytes.data(), bytes.size());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(describe(back.value()),
              "0:0:1/a\n"
              "0:3:2/0/3/4\n"
              "1:0:5/b\n"
              "1:3:6/2/7/8\n"
              "2:0:9/c\n"
              "1:0:10/d\n"
              "0:0:11/e\n");
}

// `stream` as the shim rebuilds it: a group's delimiters take its whole span.
TokenStream as_rebuilt(const TokenStream& stream) {
    TokenStream out;
    for (const TokenTree& t : stream.trees)
        out.push(t.is_group() ? make_group(t.delim, as_rebuilt(t.stream()), t.span) : t);
    return out;
}

TEST(Bridge, TheAnswerReadsBackAsTheSameTrees) {
    for (const auto& c : cases()) {
        const TokenTree* invalid = nullptr;
        std::size_t n = 0;
        std::uint8_t* bytes = encode_output(c.stream, &n, &invalid);
        ASSERT_NE(bytes, nullptr) << c.name;
        TokenStream back;
        bool read = testkit::decode_answer(bytes, n, back);
        EXPECT_EQ(invalid, nullptr) << c.name;
        EXPECT_TRUE(read) << c.name;
        EXPECT_EQ(describe(back), describe(as_rebuilt(c.stream))) << c.name;
        // Written again, the very same bytes; cut short anywhere, not these trees (a cut at
        // the end of a record can read as that record's stream alone).
        std::size_t again = 0;
        std::uint8_t* bytes_again = encode_output(back, &again, &invalid);
        ASSERT_NE(bytes_again, nullptr) << c.name;
        EXPECT_TRUE(again == n && std::memcmp(bytes, bytes_again, n) == 0) << c.name;
        std::free(bytes_again);
        for (std::size_t cut = 0; cut < n && cut < 200; ++cut)
            EXPECT_FALSE(testkit::decode_answer(bytes, cut, back) && describe(back) == describe(c.stream))
                << c.name << cut;
        std::free(bytes);
    }
}

// A repeated identifier goes over once in full, kept, and then as that kept one's place,
// with its own span: what lets the shim copy it instead of building it again.
TEST(Bridge, ARepeatedIdentifierIsSentAsTheKeptOne) {
    TokenStream stream = testkit::tokens("x y x");
    stream.trees[2].span = 9;
    const TokenTree* invalid = nullptr;
    std::size_t n = 0;
    std::uint8_t* bytes = encode_output(stream, &n, &invalid);
    ASSERT_NE(bytes, nullptr);
    const std::string expected = std::string("\x03\x00\x00\x00", 4) +                            // three trees
                                 std::string("\x00\x01\x00\x00\x00\x02\x01\x00\x00\x00x", 11) +  // x, kept
                                 std::string("\x00\x02\x00\x00\x00\x02\x01\x00\x00\x00y", 11) +  // y, kept
                                 std::string("\x05\x09\x00\x00\x00\x00\x00\x00\x00", 9);         // x again
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), n), expected);
    std::free(bytes);
}

// A repeat that names no kept identifier is not an answer.
TEST(Bridge, ARepeatOfNoKeptIdentifierIsRejected) {
    const std::string kept_one =
        std::string("\x02\x00\x00\x00", 4) + std::string("\x00\x00\x00\x00\x00\x02\x01\x00\x00\x00x", 11);
    const std::string plain_one =
        std::string("\x02\x00\x00\x00", 4) + std::string("\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00x", 11);
    const struct {
        std::string bytes;
        bool ok;
    } cases[] = {
        {kept_one + std::string("\x05\x00\x00\x00\x00\x00\x00\x00\x00", 9), true},
        {kept_one + std::string("\x05\x00\x00\x00\x00\x01\x00\x00\x00", 9), false},
        {plain_one + std::string("\x05\x00\x00\x00\x00\x00\x00\x00\x00", 9), false},
    };
    for (const auto& c : cases) {
        TokenStream back;
        EXPECT_EQ(testkit::decode_answer(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), back),
                  c.ok);
        if (c.ok) {
            EXPECT_EQ(describe(back), describe(testkit::respan(testkit::tokens("x x"), 0)));
        }
    }
}

}  // namespace
}  // namespace faultline

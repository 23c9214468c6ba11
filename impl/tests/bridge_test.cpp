// The byte form both ways: what the encoder writes, the decoder reads back, whatever the
// size of the output (the encoder's buffer grows as it writes).
#include "bridge.hpp"

#include <gtest/gtest.h>

#include <string>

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

TEST(Bridge, EncodedBytesDecodeToTheSameTrees) {
    const std::string long_literal = "\"" + std::string(5000, 'x') + "\"";
    const std::string long_ident = std::string(3000, 'a');
    const struct {
        const char* name;
        TokenStream stream;
    } cases[] = {
        {"empty", TokenStream{}},
        {"one ident", testkit::tokens("r#type")},
        {"puncts and groups", testkit::tokens("a::<b>(c, [d; 1]) { 'x: loop {} } -> =>")},
        {"groups first, last, empty and nested", testkit::tokens("(() [x {y (z)} w] {}) q ([{}])")},
        // Past the buffer the encoder starts with, a tree at a time and in one tree.
        {"many trees", repeated("fn f(x: u8) -> u8 { x + 1 }", 400)},
        {"a long literal", testkit::tokens("f(" + long_literal + ")")},
        {"a long identifier", testkit::tokens("{ " + long_ident + " }")},
        {"long texts in a row", testkit::tokens(long_literal + " " + long_ident + " " + long_literal)},
    };
    for (const auto& c : cases) {
        Vec<std::uint8_t> bytes = encode_tokens(c.stream);
        Result<TokenStream> back = decode_tokens(bytes.data(), bytes.size());
        ASSERT_TRUE(back.ok()) << c.name;
        EXPECT_EQ(describe(back.value()), describe(c.stream)) << c.name;
        // Encoding again gives the very same bytes.
        EXPECT_TRUE(encode_tokens(back.value()) == bytes) << c.name;
    }
}

}  // namespace
}  // namespace faultline

// The C entry's answer to a fault of the derive itself: the message comes back as status 1
// for the shim to show, and nothing is thrown across the boundary.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bridge.hpp"
#include "entry.hpp"
#include "syntax/quote.hpp"
#include "testkit.hpp"

namespace {

struct Answer {
    int status;
    std::string bytes;
};

Answer call(const std::string& input) {
    std::uint8_t* out = nullptr;
    std::size_t out_len = 0;
    Answer a;
    a.status =
        faultline_derive_error(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), &out, &out_len);
    if (out) a.bytes.assign(reinterpret_cast<const char*>(out), out_len);
    faultline_free(out);
    return a;
}

TEST(EntryFault, MalformedInputBytesComeBackAsTheMessage) {
    const struct {
        std::string input;
        const char* message;
    } cases[] = {
        {std::string("\xff", 1), "internal error: bad token tag in the input buffer"},
        {std::string("\x00", 1), "internal error: truncated input buffer"},
    };
    for (const auto& c : cases) {
        Answer a = call(c.input);
        EXPECT_EQ(a.status, 1);
        EXPECT_EQ(a.bytes, c.message);
    }
}

// The walk that writes the answer finds the first identifier the shim could not rebuild,
// which the entry reports as the derive's fault instead of handing it over.
TEST(EntryFault, AnInvalidIdentifierInTheOutputIsFound) {
    using namespace faultline;
    const struct {
        TokenTree ident;
        bool valid;
    } cases[] = {
        {make_ident("field"), true},
        {make_ident("type", CALL_SITE, true), true},
        {make_ident("", CALL_SITE), false},
        {make_ident("1st"), false},
        {make_ident("a-b"), false},
        {make_ident("self", CALL_SITE, true), false},
        {make_ident("\xc3\xa9t\xc3\xa9"), true},
    };
    for (const auto& c : cases) {
        TokenStream inner;
        inner.push(make_punct(',', Spacing::Alone, CALL_SITE));
        inner.push(c.ident);
        TokenStream out;
        out.push(make_ident("ok"));
        out.push(make_group(Delimiter::Brace, inner, CALL_SITE));
        out.push(make_ident("2nd"));
        const TokenTree* invalid = nullptr;
        std::size_t n = 0;
        std::uint8_t* bytes = encode_output(out, &n, &invalid);
        ASSERT_NE(bytes, nullptr);
        std::free(bytes);
        // The first invalid one is the one inside the group, when it is invalid.
        ASSERT_NE(invalid, nullptr);
        EXPECT_EQ(invalid->text, c.valid ? Str("2nd") : c.ident.text) << c.ident.text.c_str();
        // Every tree is written all the same: the group's record (a comma and one more), then
        // the whole stream's (two identifiers around the group).
        EXPECT_EQ(n, 4 + 7 + (10 + c.ident.text.size()) + 4 + (10 + 2) + 6 + (10 + 3)) << c.ident.text.c_str();
        // The walk that finds the input's first invalid identifier agrees.
        const TokenTree* first = nullptr;
        std::size_t input_n = 0;
        std::uint8_t* input = encode_tokens(out, &input_n, &first);
        ASSERT_NE(input, nullptr);
        std::free(input);
        EXPECT_EQ(first, invalid);
    }
}

// A template's own words skip the check, but an identifier placed into a hole does not.
TEST(EntryFault, AnInvalidIdentifierInATemplateHoleIsFound) {
    using namespace faultline;
    const struct {
        const char* text;
        bool valid;
    } cases[] = {{"name", true}, {"1st", false}, {"a b", false}, {"", false}};
    for (const auto& c : cases) {
        TokenStream out = quote("impl X { fn $NAME(&self) -> Self { self } }", {{"NAME", make_ident(c.text)}});
        const TokenTree* invalid = nullptr;
        std::size_t n = 0;
        std::uint8_t* bytes = encode_output(out, &n, &invalid);
        ASSERT_NE(bytes, nullptr);
        std::free(bytes);
        if (c.valid) {
            EXPECT_EQ(invalid, nullptr) << c.text;
        } else {
            ASSERT_NE(invalid, nullptr) << c.text;
            EXPECT_EQ(invalid->text, Str(c.text));
        }
    }
}

}  // namespace

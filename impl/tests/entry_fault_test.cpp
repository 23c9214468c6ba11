// The C entry's answer to a fault of the derive itself: the message comes back as status 1
// for the shim to show, and nothing is thrown across the boundary.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "entry.hpp"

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

}  // namespace

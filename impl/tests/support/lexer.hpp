// Rust source text to tokens, for the tests and tools (the compiler lexes for the derive
// itself). Spans are byte ranges into the source.
#pragma once

#include <string>
#include <vector>

#include "syntax/result.hpp"
#include "syntax/token.hpp"

namespace faultline {

struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;  // one past the last byte
};

struct LexOutput {
    TokenStream tokens;
    // Span index i covers ranges[i]; index 0 is the call site and covers nothing.
    std::vector<ByteRange> ranges;
};

// Errors (an unterminated string or comment, an unbalanced delimiter, a stray character)
// carry a span whose range locates them. Doc comments become `#[doc = "..."]` and
// `#![doc = "..."]` attributes as the compiler makes them.
struct LexResult {
    bool ok = false;
    LexOutput output;
    std::string message;  // when !ok
    ByteRange where;      // when !ok
};

LexResult lex(const std::string& source);

// Line and column (both from 1, column counted in characters) of a byte offset.
void line_column(const std::string& source, std::size_t offset, std::size_t& line, std::size_t& column);

}  // namespace faultline

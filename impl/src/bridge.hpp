// The byte form tokens cross the C ABI in, both ways (the Rust shim writes and reads the
// same form): per tree a tag byte, then
//   ident:   span u32, raw u8, text (u32 length + bytes)
//   punct:   span u32, char u8, joint u8
//   literal: span u32, text
//   group:   delimiter u8, span u32, open u32, close u32, trees..., end tag
// and an end tag after the last tree of the whole stream. Integers are little-endian.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "syntax/result.hpp"
#include "syntax/vec.hpp"

namespace faultline {

Result<TokenStream> decode_tokens(const std::uint8_t* bytes, std::size_t length);
// The output side writes the bytes in one walk into a buffer from malloc, which the shim
// frees (`*length` of its bytes are written; null when memory is exhausted). The walk also
// finds the first identifier the shim could not rebuild, a fault of the derive, and points
// `*invalid_ident` at it (it must be null on entry, and stays so when there is none).
std::uint8_t* encode_tokens(const TokenStream& stream, std::size_t* length, const TokenTree** invalid_ident);
// The same bytes in an array, for tests and tools; inline, so that no clean build
// compiles it.
inline Vec<std::uint8_t> encode_tokens(const TokenStream& stream) {
    std::size_t n = 0;
    const TokenTree* invalid = nullptr;
    std::uint8_t* bytes = encode_tokens(stream, &n, &invalid);
    if (!bytes) out_of_memory();
    Vec<std::uint8_t> out(bytes, bytes + n);
    std::free(bytes);
    return out;
}

}  // namespace faultline

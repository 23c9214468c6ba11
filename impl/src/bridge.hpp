// The byte form tokens cross the C ABI in, both ways (the Rust shim writes and reads the
// same form): per tree a tag byte, then
//   ident:   span u32, raw u8, text (u32 length + bytes)
//   punct:   span u32, char u8, joint u8
//   literal: span u32, text
//   group:   delimiter u8, span u32, open u32, close u32, trees..., end tag
// and an end tag after the last tree of the whole stream. Integers are little-endian.
#pragma once

#include <cstdint>

#include "syntax/result.hpp"
#include "syntax/vec.hpp"

namespace faultline {

Result<TokenStream> decode_tokens(const std::uint8_t* bytes, std::size_t length);
// The output side writes straight into the buffer it hands over: the exact size first,
// then the bytes. The size's walk also finds the first identifier the shim could not
// rebuild (`*invalid_ident`, left null when there is none), a fault of the derive.
std::size_t encoded_size(const TokenStream& stream, const TokenTree** invalid_ident = nullptr);
void encode_tokens(const TokenStream& stream, std::uint8_t* out);
// The same bytes in an array, for tests and tools; inline, so that no clean build
// compiles it.
inline Vec<std::uint8_t> encode_tokens(const TokenStream& stream) {
    Vec<std::uint8_t> out(encoded_size(stream));
    encode_tokens(stream, out.data());
    return out;
}

}  // namespace faultline

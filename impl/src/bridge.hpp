// The byte forms tokens cross the C ABI in. The shim's input to the engine: per tree a tag
// byte, then
//   ident:   text (u32 length + bytes), as it prints: `r#name` for a raw one
//   punct:   char u8, joint u8
//   literal: text
//   group:   delimiter u8, trees..., end tag
// and an end tag after the last tree of the whole stream. Integers are little-endian. No
// span goes across: the shim keeps them in a table in the order it meets them (the call
// site first, then each leaf's, and a group's whole, opening and closing spans before its
// trees), and the engine numbers them the same way. The engine's answer, which the shim
// rebuilds without holding a stream's trees twice: one record per stream, its tree count
// (u32) then its trees, each with its span's index (u32) after the tag:
//   ident:   span, flags u8 (1: raw, 2: kept), text without `r#`
//   punct:   span, char u8, joint u8
//   literal: span, text
//   group:   delimiter u8, span (its delimiters' spans are set from it)
//   tag 5:   span, u32: an identifier sent in full before, as its place among the kept ones
// A group's trees are not inside it but an earlier record. A stream's record follows those
// of all its groups, written last group first, so that each group finds its stream on top
// of the shim's stack of records read; the whole stream's record is the last. The shim
// keeps each identifier flagged kept (512 at most) and builds a repeat as a copy of it,
// skipping the compiler's interner.
#pragma once

#include "syntax/cstd.hpp"
#include "syntax/result.hpp"

namespace faultline {

Result<TokenStream> decode_tokens(const std::uint8_t* bytes, std::size_t length);
// The answer, written in one walk into a buffer from malloc, which the shim frees
// (`*length` of its bytes are written; null when memory is exhausted). The walk also finds
// the first identifier the shim could not rebuild, a fault of the derive, and points
// `*invalid_ident` at it (it must be null on entry, and stays so when there is none).
std::uint8_t* encode_output(const TokenStream& stream, std::size_t* length, const TokenTree** invalid_ident);

}  // namespace faultline

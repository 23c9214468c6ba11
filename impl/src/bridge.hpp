// The byte forms tokens cross the C ABI in. The shim's input to the engine: per tree a tag
// byte, then
//   ident:   span u32, raw u8, text (u32 length + bytes)
//   punct:   span u32, char u8, joint u8
//   literal: span u32, text
//   group:   delimiter u8, span u32, open u32, close u32, trees..., end tag
// and an end tag after the last tree of the whole stream. Integers are little-endian. The
// shim writes a raw identifier's text as it prints, `r#name` with raw 0, which reads as
// `name` with raw 1. The engine's answer, which the shim rebuilds without holding a stream's trees twice: one
// record per stream, its tree count (u32) then its trees as above, except that a group's
// trees are not inside it but an earlier record. A stream's record follows those of all
// its groups, written last group first, so that each group finds its stream on top of
// the shim's stack of records read; the whole stream's record is the last. In the answer an
// identifier's raw byte is flags (1: raw, 2: kept), and an identifier sent in full before
// comes again as tag 5, span u32, then u32 its place among the kept ones: the shim keeps
// each flagged one (512 at most) and copies it, skipping the compiler's interner.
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

// The C ABI between the Rust shim (`impl/src/lib.rs`, whose `extern "C"` block declares
// the same two functions) and the engine. Bytes cross in the form `bridge.hpp` describes.
#pragma once

#include "syntax/cstd.hpp"

extern "C" {

// Expands the derive input `input[0, input_len)`. Sets `*output` to a buffer of
// `*output_len` bytes that only faultline_free may release, or to null. Returns 0 when the
// buffer holds the output tokens (a misuse of the derive is among them, as its compile
// error); 1 when it holds the message of a fault in the derive itself; 2 when memory ran
// out handing either over (`*output` is null). Nothing is thrown across.
int faultline_derive_error(const std::uint8_t* input, std::size_t input_len, std::uint8_t** output,
                           std::size_t* output_len);

// Frees a buffer that faultline_derive_error handed out; null does nothing.
void faultline_free(std::uint8_t* buffer);
}

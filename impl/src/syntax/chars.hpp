// The character classes the engine reads text by: digits, the ASCII identifier letters,
// the bytes an identifier may hold, and the Unicode identifier classes.
#pragma once

#include "syntax/cstd.hpp"

// The byte tests run per character of every identifier; the engine's -Og build would
// otherwise make each one a call.
#if defined(__GNUC__) || defined(__clang__)
#define FL_CHAR_TEST __attribute__((always_inline)) constexpr
#else
#define FL_CHAR_TEST constexpr
#endif

namespace faultline {

// Code points; a `char` argument that is negative converts to one far out of range.
FL_CHAR_TEST bool is_digit(std::uint32_t c) { return c >= '0' && c <= '9'; }
FL_CHAR_TEST bool is_hex_digit(std::uint32_t c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// `_` or an ASCII letter; with the digits, all an identifier in the engine's templates holds.
FL_CHAR_TEST bool is_ascii_ident_start(std::uint32_t c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
FL_CHAR_TEST bool is_ascii_ident_continue(std::uint32_t c) { return is_ascii_ident_start(c) || is_digit(c); }

// Bytes of UTF-8 text the compiler has lexed already: every byte of a non-ASCII character
// passes, since the text is known to be well formed.
FL_CHAR_TEST bool is_ident_start_byte(char c) {
    return is_ascii_ident_start(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80;
}
FL_CHAR_TEST bool is_ident_continue_byte(char c) {
    return is_ascii_ident_continue(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80;
}

// The identifier classes of a code point: XID_Start (without `_`) and XID_Continue.
bool is_xid_start(std::uint32_t c);
bool is_xid_continue(std::uint32_t c);

}  // namespace faultline

#include "syntax/result.hpp"

namespace faultline {

SyntaxError error_at(Span span, Str message) { return SyntaxError{faultline::move(message), span, span}; }
SyntaxError error_at(Span span, const char* message) { return SyntaxError{Str(message), span, span}; }
SyntaxError error_spanned(Span first, Span last, const char* message) { return SyntaxError{Str(message), first, last}; }

void result_misused(bool wanted_value) {
    internal_error(wanted_value ? "internal error: the value of a failed result was read"
                                : "internal error: the error of a successful result was read");
}

namespace {

// Which bytes a string literal's text cannot hold as they are (`x`): the controls,
// `"`, `\\` and DEL. One load a byte where four comparisons were; as text, because a
// table of numbers cost every clean build more to compile.
const char ESCAPED[] =
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "..x............................."
    "............................x..."
    "...............................x"
    "................................"
    "................................"
    "................................"
    "................................";

}  // namespace

Str quote_string(const Str& value) {
    static const char HEX[] = "0123456789abcdef";
    Str out;
    out.reserve(value.size() + 2);
    out += '"';
    const char* text = value.data();
    std::size_t n = value.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A run that needs no escape in one step.
        std::size_t run = i;
        while (run < n && ESCAPED[static_cast<unsigned char>(text[run])] != 'x') ++run;
        if (run != i) {
            out.append(text + i, run - i);
            i = run - 1;
            continue;
        }
        // The characters with a short escape, and the escapes, in the same order.
        static const char SHORT[] = "\"\\\n\r\t";
        static const char* const ESCAPES[] = {"\\\"", "\\\\", "\\n", "\\r", "\\t", "\\0"};
        unsigned char c = static_cast<unsigned char>(text[i]);
        const char* found = c == 0 ? SHORT + 5 : static_cast<const char*>(cstd::memchr(SHORT, c, 5));
        if (found) {
            out += ESCAPES[found - SHORT];
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

}  // namespace faultline

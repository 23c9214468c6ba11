#include "syntax/result.hpp"

namespace faultline {

SyntaxError error_at(Span span, Str message) { return SyntaxError{faultline::move(message), span, span}; }
SyntaxError error_at(Span span, const char* message) { return SyntaxError{Str(message), span, span}; }
SyntaxError error_spanned(Span first, Span last, const char* message) { return SyntaxError{Str(message), first, last}; }

void result_misused(bool wanted_value) {
    internal_error(wanted_value ? "internal error: the value of a failed result was read"
                                : "internal error: the error of a successful result was read");
}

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
        while (run < n && text[run] != '"' && text[run] != '\\' && static_cast<unsigned char>(text[run]) >= 0x20 &&
               text[run] != 0x7f)
            ++run;
        if (run != i) {
            out.append(text + i, run - i);
            i = run - 1;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\x";
                    out += HEX[c >> 4];
                    out += HEX[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace faultline

// Values of literal tokens, and new literal tokens for values.
//
// The readers index the text as the NUL-terminated bytes a `Str` holds: a test for a
// character fails on the terminator as it would past the end, so most bounds checks go.
#include "syntax/chars.hpp"
#include "syntax/cstd.hpp"
#include "syntax/parse.hpp"

namespace faultline {
namespace syntax {
namespace {

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// 16, 8 or 2 for a `0x`, `0o` or `0b` prefix, else 10.
unsigned radix_of(const char* s) {
    if (s[0] != '0') return 10;
    return s[1] == 'x' ? 16 : s[1] == 'o' ? 8 : s[1] == 'b' ? 2 : 10;
}

enum class NumberKind { None, Integer, Float };

// Only the shape matters here, not the value: `1`, `0x1f`, `1u8` are integers; `1.0`,
// `1.`, `1e5`, `2f32` are floats. Not a literal at all: None.
NumberKind number_kind(const TokenTree& tree) {
    const char* s = tree.text.c_str();
    if (!tree.is_literal() || !is_digit(s[0])) return NumberKind::None;
    if (radix_of(s) != 10) return NumberKind::Integer;
    std::size_t i = 0;
    while (is_digit(s[i]) || s[i] == '_') ++i;
    // `1.` and `1.5` but not a range `1..2` or a field `1.foo`.
    if (s[i] == '.' && s[i + 1] != '.' && !is_ident_start_byte(s[i + 1])) return NumberKind::Float;
    if (s[i] == 'e' || s[i] == 'E') {
        std::size_t j = i + 1;
        if (s[j] == '+' || s[j] == '-') ++j;
        while (s[j] == '_') ++j;
        if (is_digit(s[j])) return NumberKind::Float;
    }
    return s[i] == 'f' ? NumberKind::Float : NumberKind::Integer;
}

// The escapes that stand for one character, and the characters they stand for.
constexpr char SIMPLE_ESCAPES[] = "nrt\\0'\"";
constexpr char SIMPLE_VALUES[] = "\n\r\t\\\0'\"";

bool unescape(const char* s, std::size_t n, Str& out) {
    out.reserve(out.size() + n);
    std::size_t i = 0;
    while (i < n) {
        // The run up to the next escape in one step: most format strings have none.
        std::size_t run = i;
        while (run < n && s[run] != '\\') ++run;
        if (run != i) {
            out.append(s + i, run - i);
            i = run;
            continue;
        }
        if (++i >= n) return false;
        char e = s[i++];
        // Every escape but a line continuation stands for one character, written as UTF-8.
        std::uint32_t value = 0;
        std::size_t k = 0;
        while (k < sizeof SIMPLE_ESCAPES - 1 && SIMPLE_ESCAPES[k] != e) ++k;
        if (k < sizeof SIMPLE_ESCAPES - 1) {
            value = static_cast<unsigned char>(SIMPLE_VALUES[k]);
        } else if (e == 'x') {
            if (i + 2 > n) return false;
            int hi = digit_value(s[i]), lo = digit_value(s[i + 1]);
            if (hi > 7 || lo > 15) return false;
            value = static_cast<std::uint32_t>(hi * 16 + lo);
            i += 2;
        } else if (e == 'u') {
            // `\u{1F600}`, `_` allowed after the first digit.
            if (i >= n || s[i] != '{') return false;
            ++i;
            int digits = 0;
            while (i < n && s[i] != '}') {
                char c = s[i++];
                if (c == '_' && digits > 0) continue;
                int d = digit_value(c);
                if (d > 15 || ++digits > 6) return false;
                value = value * 16 + static_cast<std::uint32_t>(d);
            }
            if (i >= n || digits == 0) return false;
            ++i;  // `}`
            if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        } else if (e == '\r' || e == '\n') {
            // A line continuation: the newline and the indentation after it vanish.
            while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
            continue;
        } else {
            return false;
        }
        // UTF-8: the continuation bytes from the last, then the lead byte for the length.
        char bytes[4];
        std::size_t length = value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
        static const unsigned char LEAD[] = {0, 0, 0xC0, 0xE0, 0xF0};
        for (std::size_t b = length - 1; b > 0; --b, value >>= 6) bytes[b] = static_cast<char>(0x80 | (value & 0x3F));
        bytes[0] = static_cast<char>(LEAD[length] | value);
        out.append(bytes, length);
    }
    return true;
}

}  // namespace

bool is_string_literal(const TokenTree& tree) {
    const char* s = tree.text.c_str();
    return tree.is_literal() && (s[0] == '"' || (s[0] == 'r' && (s[1] == '"' || s[1] == '#')));
}

bool is_integer_literal(const TokenTree& tree) { return number_kind(tree) == NumberKind::Integer; }

bool is_float_literal(const TokenTree& tree) { return number_kind(tree) == NumberKind::Float; }

const char* read_string(const TokenTree& literal, Str& value, Str& suffix) {
    const char* s = literal.is_literal() ? literal.text.c_str() : "";
    if (!is_string_literal(literal)) {
        if ((s[0] == 'b' || s[0] == 'c') && (s[1] == '"' || s[1] == 'r'))
            return s[0] == 'b' ? "expected string literal, found byte string literal"
                               : "expected string literal, found C string literal";
        return "expected string literal";
    }
    std::size_t n = literal.text.size();
    std::size_t close = literal.text.rfind('"');
    // `r##"...`: as many `#` after the closing `"` as before the opening one.
    bool raw = s[0] == 'r';
    std::size_t hashes = 0;
    while (raw && s[1 + hashes] == '#') ++hashes;
    std::size_t open = raw ? 1 + hashes : 0;  // the opening `"`
    // A suffix holds no `"`, so the last one closes the literal.
    if (close == Str::npos || s[open] != '"' || close <= open) return "unterminated string literal";
    for (std::size_t k = 1; k <= hashes; ++k)
        if (s[close + k] != '#') return "unterminated string literal";
    suffix.assign(s + close + 1 + hashes, n - close - 1 - hashes);
    if (raw) {
        value.assign(s + open + 1, close - open - 1);
    } else if (!unescape(s + 1, close - 1, value)) {
        return "invalid escape in string literal";
    }
    return nullptr;
}

namespace {

// An unsuffixed integer into `value`, or why it is none.
const char* read_unsuffixed_u32(const TokenTree& literal, std::uint32_t& out) {
    const char* EXPECTED = "expected unsuffixed integer";
    if (number_kind(literal) != NumberKind::Integer) return EXPECTED;
    const char* s = literal.text.c_str();
    std::size_t n = literal.text.size();
    unsigned base = radix_of(s);
    std::size_t i = base == 10 ? 0 : 2;
    std::uint64_t value = 0;
    bool any_digit = false;
    bool too_large = false;
    for (; i < n; ++i) {
        if (s[i] == '_') continue;
        unsigned d = static_cast<unsigned>(digit_value(s[i]));
        if (d >= base) break;
        any_digit = true;
        value = value * base + d;
        if (value > 0xFFFFFFFFu) {
            too_large = true;
            value = 0xFFFFFFFFu;
        }
    }
    // Whatever is left is a suffix (`0u8`), or a digit the base does not have.
    if (!any_digit || i != n) return EXPECTED;
    if (too_large) return "number too large to fit in target type";
    out = static_cast<std::uint32_t>(value);
    return nullptr;
}

}  // namespace

Result<std::uint32_t> parse_unsuffixed_u32(const TokenTree& literal) {
    std::uint32_t value = 0;
    if (const char* message = read_unsuffixed_u32(literal, value)) return error_at(literal.span, message);
    return value;
}

TokenTree new_string_literal(const Str& value, Span span) { return make_literal(quote_string(value), span); }

TokenTree new_integer_literal(std::uint64_t value, Span span) { return make_literal(decimal(value), span); }

}  // namespace syntax
}  // namespace faultline

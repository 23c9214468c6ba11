// Values of literal tokens, and new literal tokens for values.
#include <cstdint>

#include "syntax/chars.hpp"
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

enum class NumberKind { None, Integer, Float };

// Only the shape matters here, not the value: `1`, `0x1f`, `1u8` are integers; `1.0`,
// `1.`, `1e5`, `2f32` are floats.
NumberKind number_kind(const Str& text) {
    if (text.empty() || !is_digit(text[0])) return NumberKind::None;
    if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b'))
        return NumberKind::Integer;
    std::size_t i = 0;
    while (i < text.size() && (is_digit(text[i]) || text[i] == '_')) ++i;
    if (i < text.size() && text[i] == '.') {
        bool range = i + 1 < text.size() && text[i + 1] == '.';
        bool field = i + 1 < text.size() && is_ident_start_byte(text[i + 1]);
        if (!range && !field) return NumberKind::Float;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        while (j < text.size() && text[j] == '_') ++j;
        if (j < text.size() && is_digit(text[j])) return NumberKind::Float;
    }
    if (i < text.size() && text[i] == 'f') return NumberKind::Float;
    return NumberKind::Integer;
}

void push_utf8(Str& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// `\u{1F600}`: `i` is just past the `u`. Returns false when malformed.
bool unicode_escape(const Str& s, std::size_t& i, Str& out) {
    if (i >= s.size() || s[i] != '{') return false;
    ++i;
    std::uint32_t value = 0;
    int digits = 0;
    while (i < s.size() && s[i] != '}') {
        char c = s[i++];
        if (c == '_' && digits > 0) continue;
        int d = digit_value(c);
        if (d > 15 || ++digits > 6) return false;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    if (i >= s.size() || digits == 0) return false;
    ++i;  // `}`
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    push_utf8(out, value);
    return true;
}

bool unescape(const Str& s, Str& out) {
    out.reserve(out.size() + s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        // The run up to the next escape in one step: most format strings have none.
        const char* text = s.data();
        std::size_t run = i;
        while (run < s.size() && text[run] != '\\') ++run;
        if (run != i) {
            out.append(text + i, run - i);
            i = run;
            continue;
        }
        ++i;
        if (i >= s.size()) return false;
        char e = s[i++];
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case '\\':
                out += '\\';
                break;
            case '0':
                out += '\0';
                break;
            case '\'':
                out += '\'';
                break;
            case '"':
                out += '"';
                break;
            case 'x': {
                if (i + 2 > s.size()) return false;
                int hi = digit_value(s[i]), lo = digit_value(s[i + 1]);
                if (hi > 7 || lo > 15) return false;
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            case 'u':
                if (!unicode_escape(s, i, out)) return false;
                break;
            case '\r':
            case '\n':
                // A line continuation: the newline and the indentation after it vanish.
                while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
                break;
            default:
                return false;
        }
    }
    return true;
}

}  // namespace

bool is_string_literal(const TokenTree& tree) {
    if (!tree.is_literal() || tree.text.empty()) return false;
    const Str& t = tree.text;
    return t[0] == '"' || (t[0] == 'r' && t.size() > 1 && (t[1] == '"' || t[1] == '#'));
}

bool is_integer_literal(const TokenTree& tree) {
    return tree.is_literal() && number_kind(tree.text) == NumberKind::Integer;
}

bool is_float_literal(const TokenTree& tree) {
    return tree.is_literal() && number_kind(tree.text) == NumberKind::Float;
}

namespace {}  // namespace

const char* read_string(const TokenTree& literal, Str& value, Str& suffix) {
    if (!is_string_literal(literal)) {
        const Str& t = literal.is_literal() ? literal.text : Str();
        if (t.size() > 1 && t[0] == 'b' && (t[1] == '"' || t[1] == 'r'))
            return "expected string literal, found byte string literal";
        if (t.size() > 1 && t[0] == 'c' && (t[1] == '"' || t[1] == 'r'))
            return "expected string literal, found C string literal";
        return "expected string literal";
    }
    const Str& t = literal.text;
    std::size_t close = t.rfind('"');
    if (t[0] == '"') {
        if (close == 0) return "unterminated string literal";
        suffix = t.substr(close + 1);
        if (!unescape(t.substr(1, close - 1), value)) return "invalid escape in string literal";
    } else {
        std::size_t hashes = 1;
        while (hashes < t.size() && t[hashes] == '#') ++hashes;
        hashes -= 1;
        std::size_t open = 1 + hashes;  // the opening `"`
        // A suffix holds no `"`, so the last one closes the literal; as many `#` follow it
        // as opened it.
        if (close == Str::npos || open >= t.size() || t[open] != '"' || close <= open ||
            t.size() - close - 1 < hashes || t.substr(close + 1, hashes) != Str(hashes, '#'))
            return "unterminated string literal";
        value = t.substr(open + 1, close - open - 1);
        suffix = t.substr(close + 1 + hashes);
    }
    return nullptr;
}

namespace {

// An unsuffixed integer into `value`, or why it is none.
const char* read_unsuffixed_u32(const TokenTree& literal, std::uint32_t& out) {
    const char* EXPECTED = "expected unsuffixed integer";
    if (!literal.is_literal() || number_kind(literal.text) != NumberKind::Integer) return EXPECTED;
    const Str& t = literal.text;
    unsigned base = 10;
    std::size_t i = 0;
    if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'o' || t[1] == 'b')) {
        base = t[1] == 'x' ? 16 : t[1] == 'o' ? 8 : 2;
        i = 2;
    }
    std::uint64_t value = 0;
    bool any_digit = false;
    bool too_large = false;
    for (; i < t.size(); ++i) {
        if (t[i] == '_') continue;
        unsigned d = static_cast<unsigned>(digit_value(t[i]));
        if (d >= base) break;
        any_digit = true;
        value = value * base + d;
        if (value > 0xFFFFFFFFu) {
            too_large = true;
            value = 0xFFFFFFFFu;
        }
    }
    // Whatever is left is a suffix (`0u8`), or a digit the base does not have.
    if (!any_digit || i != t.size()) return EXPECTED;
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

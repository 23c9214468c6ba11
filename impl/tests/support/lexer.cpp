/*
 * Turns Rust source text into a tree of tokens, or into one error message with the byte range it
 * concerns. The text is first checked to be valid UTF-8, because the code that decodes characters
 * later relies on that. A dispatch step then looks at the next character and hands over to a
 * scanner for comments, names, literals, punctuation or delimiters; each scanner moves the shared
 * cursor and adds its tokens to the innermost open group. Tokens carry indices into a shared table
 * of byte ranges instead of positions of their own. The first failure stops the run, and a
 * separate helper turns a byte offset into a line and column for display.
 */
#include "lexer.hpp"

#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "syntax/chars.hpp"

namespace faultline {
namespace {

using CodePoint = std::uint32_t;
// Lies above U+10FFFF, so no decoded character can be mistaken for it.
constexpr CodePoint END_OF_INPUT = 0xFFFFFFFFu;

// The compiler refuses more `#` around a raw string than this.
constexpr std::size_t MAX_RAW_HASHES = 255;

// Characters that make a Punct token on their own (the `'` of a lifetime is handled apart).
constexpr const char PUNCT_CHARS[] = "=<>!~+-*/%^&|@.,;:#$?";

// Non-ASCII code points that are neither whitespace nor identifier characters: controls,
// the Unicode spaces the language does not skip, invisible formatting and bidi overrides.
// Everything else from U+0080 up counts as an identifier character.
struct CodePointRange {
    // Both ends belong to the range, so a single code point is written with `first` equal to
    // `last`.
    CodePoint first, last;
};
// The gaps matter. 0x85, 0x200E, 0x200F, 0x2028 and 0x2029 are left out because is_whitespace
// claims them, while 0x200C and 0x200D are in neither set and so count as identifier characters.
constexpr CodePointRange NOT_IDENT_RANGES[] = {
    {0x80, 0x84},     {0x86, 0x9F},     {0xA0, 0xA0},     {0x1680, 0x1680}, {0x2000, 0x200B},
    {0x202A, 0x202F}, {0x205F, 0x205F}, {0x2066, 0x2069}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF},
};

// strchr also finds the terminating zero of the string, hence the test for 0. The test against
// 0x80 must come first too: strchr narrows its argument to char, so a large code point,
// END_OF_INPUT included, could otherwise match by its low byte.
bool is_punct_char(CodePoint c) { return c < 0x80 && c != 0 && std::strchr(PUNCT_CHARS, static_cast<int>(c)); }

// The whitespace the language skips (Pattern_White_Space).
bool is_whitespace(CodePoint c) {
    // Apart from the space, the ASCII members are tab, LF, vertical tab, form feed and CR. The
    // rest need decoding from two or three bytes, so callers must pass code points, not bytes.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x200E ||
           c == 0x200F || c == 0x2028 || c == 0x2029;
}

bool is_id_start(CodePoint c) {
    if (c < 0x80) return is_ascii_ident_start(c);
    // From 0x80 up whatever is not ruled out is accepted, so the end marker has to be refused here
    // by name. Without this, eat_while_ident would loop forever at the end of the text, where the
    // length it adds is 0.
    if (c == END_OF_INPUT || is_whitespace(c)) return false;
    for (const auto& r : NOT_IDENT_RANGES)
        if (c >= r.first && c <= r.last) return false;
    return true;
}

bool is_id_continue(CodePoint c) { return is_id_start(c) || is_digit(c); }

// Expects a character that has already passed is_hex_digit; anything else gives a meaningless
// number. Both cases map alike: `f` and `F` give 15.
int hex_value(CodePoint c) {
    if (is_digit(c)) return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    return static_cast<int>(c - 'A' + 10);
}

// Length of the UTF-8 sequence starting at `p`, or 0 when it is not well formed (bad
// continuation, overlong form, surrogate, beyond U+10FFFF, cut short).
std::size_t utf8_length(const std::string& s, std::size_t p) {
    // Reads past the end give 0, which is not a continuation byte, so a sequence cut short by the
    // end of the text fails the same test as a broken one.
    auto at = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    unsigned b0 = at(p);
    auto cont = [&](std::size_t i) { return (at(i) & 0xC0u) == 0x80u; };
    if (b0 < 0x80) return 1;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, so the two-byte range begins at
    // 0xC2. Those two bytes, and a stray continuation byte, fall through to the final 0.
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(p + 1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        unsigned b1 = at(p + 1);
        if (!cont(p + 1) || !cont(p + 2)) return 0;
        if (b0 == 0xE0 && b1 < 0xA0) return 0;   // overlong
        if (b0 == 0xED && b1 >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        unsigned b1 = at(p + 1);
        if (!cont(p + 1) || !cont(p + 2) || !cont(p + 3)) return 0;
        if (b0 == 0xF0 && b1 < 0x90) return 0;   // overlong
        if (b0 == 0xF4 && b1 >= 0x90) return 0;  // beyond U+10FFFF
        return 4;
    }
    return 0;
}

// `c` as the compiler shows a character in a message: itself when printable ASCII.
std::string show_char(CodePoint c) {
    static const char HEX[] = "0123456789abcdef";
    if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
    if (c == '\t') return "\\t";
    if (c == '\n') return "\\n";
    if (c == '\r') return "\\r";
    std::string digits;
    for (CodePoint v = c; v != 0 || digits.empty(); v >>= 4) digits.insert(digits.begin(), HEX[v & 15]);
    return "\\u{" + digits + "}";
}

// The doc text as a string literal, escaped as the compiler does it (char::escape_debug):
// quotes, backslashes and control characters escaped, other text as it stands. A CR of a
// CRLF line end is dropped, since the compiler reads sources with normalised line ends.
std::string doc_literal(const std::string& src, std::size_t begin, std::size_t end) {
    // Expects `begin` and `end` on character boundaries of text already checked as UTF-8, since
    // whole sequences are copied by their length.
    std::string out = "\"";
    for (std::size_t p = begin; p < end;) {
        unsigned char c = static_cast<unsigned char>(src[p]);
        if (c >= 0x80) {
            std::size_t len = utf8_length(src, p);
            // After the lead byte 0xC2 the second byte equals the code point: 0xC2 0x85 decodes to
            // (2 << 6) | 5 = 0x85. That makes the control range 0x80 to 0x9F testable without a
            // full decode; other lead bytes give 0 and are copied unchanged.
            CodePoint cp = c == 0xC2 ? static_cast<unsigned char>(src[p + 1]) : 0;
            if (cp >= 0x80 && cp <= 0x9F)
                out += show_char(cp);
            else
                out.append(src, p, len);
            p += len;
            continue;
        }
        ++p;
        switch (c) {
            case '\0':
                out += "\\0";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                // `p` is already past the CR, so this looks at the following character. A CR that
                // is the last character of the doc text has nothing after it inside the range and
                // is written as `\r`.
                if (p < end && src[p] == '\n') break;
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\'':
                out += "\\'";
                break;
            case '"':
                out += "\\\"";
                break;
            default:
                if (c < 0x20 || c == 0x7F)
                    out += show_char(c);
                else
                    out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

// How the inside of a quoted literal is checked: which escapes and characters it allows.
enum class Quoted { Char, Byte, Str, ByteStr, CStr };

bool is_byte_kind(Quoted q) { return q == Quoted::Byte || q == Quoted::ByteStr; }
bool is_char_kind(Quoted q) { return q == Quoted::Char || q == Quoted::Byte; }

// One object lexes one text. The scanners return false only after fail() has stored the message,
// so callers just pass the false upward, and on success they leave `pos_` just after what they
// consumed.
class Lexer {
   public:
    // Keeps a reference, not a copy, so the source string must outlive the lexer.
    explicit Lexer(const std::string& source) : src_(source) {}

    // May be called once, since it moves the token stream, the ranges or the message out of the
    // object. On success the bottom frame is the only one left, and its stream is the whole top
    // level.
    LexResult run() {
        LexResult result;
        if (lex_all()) {
            result.ok = true;
            result.output.tokens = std::move(stack_.front().stream);
            result.output.ranges = std::move(ranges_);
        } else {
            result.message = std::move(message_);
            result.where = where_;
        }
        return result;
    }

   private:
    // One open delimiter with the tokens read inside it so far. Groups are built on this
    // explicit stack so that nesting depth costs heap, not call stack.
    struct Frame {
        TokenStream stream;
        Delimiter delim = Delimiter::None;
        char close_char = 0;
        // Byte offset of the opening delimiter. It is needed to fill in the group's range at the
        // close, and to point at the delimiter when it is never closed.
        std::size_t open_pos = 0;
        Span whole = CALL_SITE, open = CALL_SITE, close = CALL_SITE;
    };

    const std::string& src_;
    std::size_t pos_ = 0;
    // The bottom frame stands for the top level and has no delimiter; it is never popped. The last
    // frame is the one that receives new tokens.
    std::vector<Frame> stack_;
    // Indexed by Span. Entries are only appended or overwritten in place, never removed, so an
    // index handed out stays valid.
    std::vector<ByteRange> ranges_;
    std::string message_;
    ByteRange where_;

    // ------------------------------------------------------------ cursor

    // The code point at byte `p` (the input is known to be valid UTF-8 by then).
    CodePoint char_at(std::size_t p, std::size_t* len = nullptr) const {
        if (p >= src_.size()) {
            if (len) *len = 0;
            return END_OF_INPUT;
        }
        auto b = [&](std::size_t i) { return static_cast<CodePoint>(static_cast<unsigned char>(src_[i])); };
        CodePoint c = b(p);
        std::size_t n = 1;
        if (c >= 0xF0) {
            // Three payload bits from the lead byte and six from each byte after it. For F0 9F 98
            // 80 that is 0 | 0x1F000 | 0x600 | 0, which is U+1F600.
            c = ((c & 0x07) << 18) | ((b(p + 1) & 0x3F) << 12) | ((b(p + 2) & 0x3F) << 6) | (b(p + 3) & 0x3F);
            n = 4;
        } else if (c >= 0xE0) {
            c = ((c & 0x0F) << 12) | ((b(p + 1) & 0x3F) << 6) | (b(p + 2) & 0x3F);
            n = 3;
        } else if (c >= 0xC0) {
            c = ((c & 0x1F) << 6) | (b(p + 1) & 0x3F);
            n = 2;
        }
        if (len) *len = n;
        return c;
    }

    // Stays where it is at the end of the text, since the length there is 0. Looking several
    // characters ahead therefore cannot run past the end.
    std::size_t next_char(std::size_t p) const {
        std::size_t len;
        char_at(p, &len);
        return p + len;
    }

    // The code point `k` characters after byte `p`.
    CodePoint peek_from(std::size_t p, int k) const {
        for (; k > 0; --k) p = next_char(p);
        return char_at(p);
    }

    // Counts characters, not bytes, so a lookahead past a non-ASCII character lands on the next
    // whole one.
    CodePoint peek(int k = 0) const { return peek_from(pos_, k); }

    // `p` must not exceed the source size, or compare throws. When fewer bytes remain than `text`
    // has, the result is simply false.
    bool starts_with(std::size_t p, const char* text) const { return src_.compare(p, std::strlen(text), text) == 0; }

    // Returns `p` itself when no identifier character is there. Digits are accepted from the first
    // position on, so a caller that cares about the start checks it with is_id_start first.
    std::size_t eat_while_ident(std::size_t p) const {
        std::size_t len;
        while (is_id_continue(char_at(p, &len))) p += len;
        return p;
    }

    // ------------------------------------------------------------ output

    bool fail(std::string message, std::size_t begin, std::size_t end) {
        message_ = std::move(message);
        where_ = ByteRange{begin, end};
        return false;
    }

    bool new_span(std::size_t begin, std::size_t end, Span& span) {
        // Stops before the index would no longer fit in a Span, where the cast would wrap and
        // point at another token's range.
        if (ranges_.size() >= std::numeric_limits<Span>::max()) return fail("too many tokens", begin, end);
        span = static_cast<Span>(ranges_.size());
        ranges_.push_back(ByteRange{begin, end});
        return true;
    }

    void emit(TokenTree tree) { stack_.back().stream.push(std::move(tree)); }

    // The token text is the source slice as written, with prefix, quotes, escapes and suffix. The
    // escapes are checked beforehand but not decoded.
    bool emit_literal(std::size_t begin, std::size_t end) {
        Span span;
        if (!new_span(begin, end, span)) return false;
        emit(make_literal(src_.substr(begin, end - begin), span));
        pos_ = end;
        return true;
    }

    // `begin` and `text_begin` differ only for a raw identifier: in `r#type` the range covers all
    // six bytes while the text is `type`, with the `raw` flag carrying the difference.
    bool emit_ident(std::size_t begin, std::size_t text_begin, std::size_t end, bool raw) {
        Span span;
        if (!new_span(begin, end, span)) return false;
        emit(make_ident(src_.substr(text_begin, end - text_begin), span, raw));
        pos_ = end;
        return true;
    }

    // ------------------------------------------------------------ driver

    bool lex_all() {
        // Has to be the first entry, so that index 0 is taken and real tokens are numbered from 1.
        ranges_.push_back(ByteRange{0, 0});  // the call site
        stack_.emplace_back();
        // Runs over the entire text before any token is read, so a bad byte near the end is
        // reported in preference to a token error near the start.
        for (std::size_t p = 0; p < src_.size();) {
            std::size_t len = utf8_length(src_, p);
            if (len == 0) return fail("stream did not contain valid UTF-8", p, p + 1);
            p += len;
        }
        // Only the cursor moves; offsets in ranges still count from the first byte of the source,
        // mark included.
        if (starts_with(0, "\xEF\xBB\xBF")) pos_ = 3;  // a byte order mark is not part of the text
        while (pos_ < src_.size())
            if (!token()) return false;
        if (stack_.size() > 1) {
            // With several groups open, the innermost one is reported, since it is on top of the
            // stack.
            const Frame& f = stack_.back();
            return fail("this file contains an unclosed delimiter", f.open_pos, f.open_pos + 1);
        }
        return true;
    }

    bool token() {
        std::size_t len;
        CodePoint c = char_at(pos_, &len);
        if (is_whitespace(c)) {
            pos_ += len;
            return true;
        }
        // Comments are tested ahead of punctuation, because `/` is a punctuation character as
        // well.
        if (c == '/' && peek(1) == '/') return line_comment();
        if (c == '/' && peek(1) == '*') return block_comment();
        // The letters `r`, `b` and `c` may begin a literal, so they are sent to their own
        // scanners, which fall back to ident() when no literal follows. Routed as plain names,
        // `b"x"` would end up as an unknown prefix.
        switch (c) {
            case 'r':
                return raw_ident_or_string();
            case 'b':
                return prefixed('b');
            case 'c':
                return prefixed('c');
            case '"':
                return quoted(pos_, pos_, Quoted::Str);
            case '\'':
                return lifetime_or_char();
            case '(':
                return open_group(Delimiter::Parenthesis, ')');
            case '[':
                return open_group(Delimiter::Bracket, ']');
            case '{':
                return open_group(Delimiter::Brace, '}');
            case ')':
            case ']':
            case '}':
                return close_group(static_cast<char>(c));
            default:
                break;
        }
        if (is_digit(c)) return number();
        if (is_id_start(c)) return ident(pos_);
        if (is_punct_char(c)) return punct();
        return fail("unknown start of token: " + show_char(c), pos_, pos_ + len);
    }

    // ------------------------------------------------------------ comments

    bool line_comment() {
        std::size_t begin = pos_;
        std::size_t end = src_.find('\n', begin);
        if (end == std::string::npos) end = src_.size();
        // The newline is left for token() to skip as whitespace. An ordinary comment emits nothing
        // and needs no span.
        pos_ = end;
        // `///` is an outer doc comment, but `////` is not; `//!` is an inner one.
        bool inner = starts_with(begin, "//!");
        bool outer = starts_with(begin, "///") && !starts_with(begin, "////");
        if (!inner && !outer) return true;
        std::size_t text_end = end;
        // Takes the CR of a CRLF line end off the doc text; the token's range still reaches up to
        // the newline.
        if (text_end > begin + 3 && src_[text_end - 1] == '\r') --text_end;
        return doc_attribute(begin, end, begin + 3, text_end, inner);
    }

    bool block_comment() {
        std::size_t begin = pos_;
        std::size_t p = begin + 2;
        std::size_t depth = 1;
        while (depth > 0) {
            if (p >= src_.size()) return fail("unterminated block comment", begin, begin + 2);
            if (src_[p] == '/' && p + 1 < src_.size() && src_[p + 1] == '*') {
                ++depth;
                p += 2;
            } else if (src_[p] == '*' && p + 1 < src_.size() && src_[p + 1] == '/') {
                --depth;
                p += 2;
            } else {
                ++p;
            }
        }
        pos_ = p;
        // `/**` is an outer doc comment, but `/***` and `/**/` are not; `/*!` is an inner one.
        bool inner = starts_with(begin, "/*!");
        bool outer = starts_with(begin, "/**") && !starts_with(begin, "/***") && !starts_with(begin, "/**/");
        if (!inner && !outer) return true;
        return doc_attribute(begin, p, begin + 3, p - 2, inner);
    }

    // `#[doc = "text"]` or `#![doc = "text"]`, every token with the comment's span.
    bool doc_attribute(std::size_t begin, std::size_t end, std::size_t text_begin, std::size_t text_end, bool inner) {
        Span span;
        if (!new_span(begin, end, span)) return false;
        TokenStream body;
        body.push(make_ident("doc", span));
        body.push(make_punct('=', Spacing::Alone, span));
        body.push(make_literal(doc_literal(src_, text_begin, text_end), span));
        emit(make_punct('#', Spacing::Alone, span));
        if (inner) emit(make_punct('!', Spacing::Alone, span));
        emit(make_group(Delimiter::Bracket, std::move(body), span, span, span));
        return true;
    }

    // ------------------------------------------------------------ identifiers

    bool ident(std::size_t begin) {
        // Also reached for names starting with `r`, `b` or `c` that turned out not to open a
        // literal. So `c'x'` ends here and is refused with the prefix `c`.
        std::size_t end = eat_while_ident(begin);
        // An identifier glued to `#`, `"` or `'` is a reserved prefix (edition 2021).
        if (end < src_.size() && (src_[end] == '#' || src_[end] == '"' || src_[end] == '\''))
            return fail("prefix `" + src_.substr(begin, end - begin) + "` is unknown", begin, end);
        return emit_ident(begin, begin, end, false);
    }

    bool raw_ident_or_string() {
        std::size_t begin = pos_;
        // Tested before the raw string because both begin with `r#`. The character after the hash
        // decides: `r#a` is a name, while `r#"` and `r##` go on to raw_string.
        if (peek(1) == '#' && is_id_start(peek(2))) {
            std::size_t text_begin = begin + 2;
            std::size_t end = eat_while_ident(text_begin);
            std::string text = src_.substr(text_begin, end - text_begin);
            if (is_raw_forbidden(text)) return fail("`" + text + "` cannot be a raw identifier", begin, end);
            return emit_ident(begin, text_begin, end, true);
        }
        if (peek(1) == '#' || peek(1) == '"') return raw_string(begin, begin + 1, Quoted::Str);
        return ident(begin);
    }

    // `b'x'`, `b"..."`, `br"..."`, `c"..."`, `cr"..."`, or an identifier starting with b or c.
    bool prefixed(char prefix) {
        std::size_t begin = pos_;
        CodePoint next = peek(1);
        Quoted string_kind = prefix == 'b' ? Quoted::ByteStr : Quoted::CStr;
        if (prefix == 'b' && next == '\'') return quoted(begin, begin + 1, Quoted::Byte);
        if (next == '"') return quoted(begin, begin + 1, string_kind);
        // Needs two characters of lookahead, since many names begin this way: `break` has an `e`
        // after the `r` and is read as an identifier.
        if (next == 'r' && (peek(2) == '"' || peek(2) == '#')) return raw_string(begin, begin + 2, string_kind);
        return ident(begin);
    }

    // ------------------------------------------------------------ lifetimes and characters

    bool lifetime_or_char() {
        std::size_t begin = pos_;
        CodePoint first = peek(1);
        // `'a'` is a character, `'a` a lifetime: only a character has its closing quote
        // right after the first symbol.
        bool can_be_lifetime = peek(2) != '\'' && (is_id_start(first) || is_digit(first));
        if (!can_be_lifetime) return quoted(begin, begin, Quoted::Char);

        std::size_t name_begin = begin + 1;
        if (first == 'r' && peek(2) == '#' && is_id_start(peek(3))) {
            std::size_t text_begin = name_begin + 2;
            std::size_t end = eat_while_ident(text_begin);
            std::string text = src_.substr(text_begin, end - text_begin);
            if (is_raw_forbidden(text)) return fail("`" + text + "` cannot be a raw lifetime", begin, end);
            return lifetime(begin, name_begin, text_begin, end, true);
        }
        // The first symbol is stepped over, as it was already checked above.
        std::size_t end = eat_while_ident(next_char(name_begin));
        if (end < src_.size() && src_[end] == '\'') {
            // `'ab'`: a character literal with too much in it.
            return fail("character literal may only contain one codepoint", begin, end + 1);
        }
        if (is_digit(first)) return fail("lifetimes cannot start with a number", begin, end);
        if (end < src_.size() && src_[end] == '#')
            return fail("prefix `" + src_.substr(name_begin, end - name_begin) + "` is unknown", begin, end);
        return lifetime(begin, name_begin, name_begin, end, false);
    }

    // The apostrophe (joint, spanning the whole lifetime as the compiler has it), then the name.
    bool lifetime(std::size_t begin, std::size_t name_begin, std::size_t text_begin, std::size_t end, bool raw) {
        Span quote_span;
        if (!new_span(begin, end, quote_span)) return false;
        emit(make_punct('\'', Spacing::Joint, quote_span));
        Span name_span;
        if (!new_span(name_begin, end, name_span)) return false;
        emit(make_ident(src_.substr(text_begin, end - text_begin), name_span, raw));
        pos_ = end;
        return true;
    }

    // ------------------------------------------------------------ quoted literals

    // A literal from `begin` whose opening quote is at `quote`, through its closing quote
    // and its suffix.
    bool quoted(std::size_t begin, std::size_t quote, Quoted kind) {
        char q = is_char_kind(kind) ? '\'' : '"';
        std::size_t body = quote + 1;
        std::size_t p = body;
        bool closed = false;
        // Lets through the one-symbol bodies on which the loop below would stop too early, such as
        // `'/'`, or `'''`, whose body is itself a quote. check_body then decides whether that
        // symbol may stand unescaped. A backslash is kept out because its escape takes more than
        // one symbol.
        if (is_char_kind(kind) && peek_from(body, 1) == '\'' && char_at(body) != '\\') {
            p = next_char(body);  // one symbol, whatever it is
            closed = true;
        } else {
            while (p < src_.size()) {
                char c = src_[p];
                if (c == q) {
                    closed = true;
                    break;
                }
                // A character literal gives up at a slash or at most newlines, so a stray quote
                // does not swallow the following lines or a comment. Strings may run over line
                // ends.
                if (is_char_kind(kind) && (c == '/' || (c == '\n' && peek_from(p, 1) != '\''))) break;
                // A backslash takes the next character with it, so `\"` does not close the string
                // and `\\"` does. Stepping byte by byte elsewhere cannot hit a false quote, since
                // every byte of a multi-byte character is 0x80 or above.
                p += (c == '\\' && p + 1 < src_.size()) ? 1 + (utf8_length(src_, p + 1)) : 1;
            }
        }
        if (!closed) return fail(unterminated_message(kind), begin, quote + 1);
        // The body runs from after the opening quote to `p`, which is the closing quote itself.
        if (!check_body(body, p, kind, false)) return false;
        std::size_t end = p + 1;
        if (is_id_start(char_at(end))) end = eat_while_ident(end);  // suffix
        return emit_literal(begin, end);
    }

    static std::string unterminated_message(Quoted kind) {
        switch (kind) {
            case Quoted::Char:
                return "unterminated character literal";
            case Quoted::Byte:
                return "unterminated byte constant";
            case Quoted::Str:
                return "unterminated double quote string";
            case Quoted::ByteStr:
                return "unterminated double quote byte string";
            case Quoted::CStr:
                return "unterminated C string";
        }
        return "unterminated literal";
    }

    // `r#"..."#` and friends; `hashes_at` is the position just after the `r`.
    bool raw_string(std::size_t begin, std::size_t hashes_at, Quoted kind) {
        std::size_t p = hashes_at;
        while (p < src_.size() && src_[p] == '#') ++p;
        std::size_t hashes = p - hashes_at;
        if (p >= src_.size()) return fail("unterminated raw string", begin, p);
        // Without a quote after the hashes this cannot be a raw string; `br#x` ends here, as only
        // a plain `r#` can introduce a name.
        if (src_[p] != '"') {
            std::size_t len;
            CodePoint c = char_at(p, &len);
            return fail("found invalid character; only `#` is allowed in raw string delimitation: " + show_char(c), p,
                        p + len);
        }
        if (hashes > MAX_RAW_HASHES)
            return fail("too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, but found " +
                            std::to_string(hashes),
                        begin, p);
        std::size_t body = p + 1;
        // Each quote inside is followed by fewer than `hashes` hashes, and the scan goes on
        // from the quote, so every byte is looked at a bounded number of times.
        for (std::size_t q = body;; ++q) {
            q = src_.find('"', q);
            if (q == std::string::npos) return fail("unterminated raw string", begin, body);
            // Counting stops at `hashes`, so surplus ones are left for the next token: `r#"a"##`
            // is the literal `r#"a"#` followed by a `#`. In `r##"a"#b"##` the middle quote has one
            // hash of the two needed and the search goes on. With no hashes the first quote
            // closes.
            std::size_t h = q + 1;
            while (h < src_.size() && h - (q + 1) < hashes && src_[h] == '#') ++h;
            if (h - (q + 1) == hashes) {
                if (!check_body(body, q, kind, true)) return false;
                std::size_t end = h;
                if (is_id_start(char_at(end))) end = eat_while_ident(end);  // suffix
                return emit_literal(begin, end);
            }
        }
    }

    // The compiler's checks on the text between the quotes: escapes, the characters each
    // kind allows, and for a character exactly one symbol.
    bool check_body(std::size_t begin, std::size_t end, Quoted kind, bool raw) {
        std::size_t symbols = 0;
        for (std::size_t p = begin; p < end;) {
            ++symbols;
            std::size_t len;
            CodePoint c = char_at(p, &len);
            if (c == '\\' && !raw) {
                // escape() moves `p` itself, so the step at the bottom of the loop must be
                // skipped.
                if (!escape(p, end, kind)) return false;
                continue;
            }
            if (is_char_kind(kind) && (c == '\n' || c == '\r' || c == '\t' || c == '\''))
                return fail(std::string(kind == Quoted::Byte ? "byte" : "character") + " constant must be escaped: `" +
                                (c == '\'' ? "'" : show_char(c)) + "`",
                            p, p + len);
            // A CR that belongs to a CRLF line end is accepted and stays in the literal's text.
            if (!is_char_kind(kind) && c == '\r' && char_at(p + 1) != '\n')
                return fail(
                    raw ? "bare CR not allowed in raw string" : "bare CR not allowed in string, use \\r instead", p,
                    p + 1);
            if (is_byte_kind(kind) && c >= 0x80)
                return fail(kind == Quoted::Byte ? "non-ASCII character in byte literal"
                                                 : "non-ASCII character in byte string literal",
                            p, p + len);
            if (kind == Quoted::CStr && c == 0)
                return fail("null characters in C string literals are not supported", p, p + 1);
            p += len;
        }
        // `begin - 1` and `end + 1` widen the range to take in both quotes. The count is judged
        // after the loop, so a bad character or escape is reported ahead of a wrong number of
        // symbols.
        if (is_char_kind(kind) && symbols == 0)
            return fail(kind == Quoted::Byte ? "empty byte literal" : "empty character literal", begin - 1, end + 1);
        if (is_char_kind(kind) && symbols > 1)
            return fail(kind == Quoted::Byte ? "byte literal may only contain one byte"
                                             : "character literal may only contain one codepoint",
                        begin - 1, end + 1);
        return true;
    }

    // One escape at `p` (a backslash); moves `p` past it.
    bool escape(std::size_t& p, std::size_t end, Quoted kind) {
        std::size_t start = p;
        std::size_t len;
        CodePoint c = char_at(p + 1, &len);
        // `p` now stands after the escape letter, which is where the two numeric helpers expect
        // it; `start` keeps the backslash for error ranges.
        p += 1 + len;
        switch (c) {
            case 'n':
            case 'r':
            case 't':
            case '\\':
            case '\'':
            case '"':
                return true;
            case '0':
                if (kind == Quoted::CStr)
                    return fail("null characters in C string literals are not supported", start, p);
                return true;
            case 'x':
                return hex_escape(start, p, end, kind);
            case 'u':
                return unicode_escape(start, p, end, kind);
            case '\n':
                // In a character or byte literal an escaped newline leaves the switch and is
                // reported as an unknown escape.
                if (is_char_kind(kind)) break;
                // A line continuation: the newline and the whitespace after it vanish.
                while (p < end && (src_[p] == ' ' || src_[p] == '\t' || src_[p] == '\n' || src_[p] == '\r')) ++p;
                return true;
            default:
                break;
        }
        return fail("unknown character escape: `" + show_char(c) + "`", start, p);
    }

    bool hex_escape(std::size_t start, std::size_t& p, std::size_t end, Quoted kind) {
        // On failure `p` is moved over the digits that do exist, at most up to `start + 4`, so the
        // reported range covers just the escape.
        if (p + 2 > end || !is_hex_digit(char_at(p)) || !is_hex_digit(char_at(p + 1))) {
            while (p < end && p < start + 4 && is_hex_digit(char_at(p))) ++p;
            return fail("numeric character escape is too short", start, p);
        }
        int value = hex_value(char_at(p)) * 16 + hex_value(char_at(p + 1));
        p += 2;
        // In text kinds the escape must be ASCII: `\x7f` is 7 * 16 + 15 = 127 and passes, `\x80`
        // is 128 and does not. Byte strings, byte constants and C strings take the full range up
        // to `\xff`.
        if ((kind == Quoted::Char || kind == Quoted::Str) && value > 0x7F)
            return fail("out of range hex escape", start, p);
        if (kind == Quoted::CStr && value == 0)
            return fail("null characters in C string literals are not supported", start, p);
        return true;
    }

    bool unicode_escape(std::size_t start, std::size_t& p, std::size_t end, Quoted kind) {
        if (p >= end || src_[p] != '{') return fail("incorrect unicode escape sequence", start, p);
        ++p;
        CodePoint value = 0;
        std::size_t digits = 0;
        for (;;) {
            if (p >= end) return fail("unterminated unicode escape", start, p);
            std::size_t len;
            CodePoint c = char_at(p, &len);
            if (c == '}') break;
            if (c == '_' && digits == 0) return fail("invalid start of unicode escape: `_`", p, p + 1);
            if (c != '_') {
                if (!is_hex_digit(c))
                    return fail("invalid character in unicode escape: `" + show_char(c) + "`", p, p + len);
                // Six digits give at most 0xFFFFFF, so `value` cannot overflow before its range is
                // checked below.
                if (++digits > 6) return fail("overlong unicode escape", start, p + 1);
                value = value * 16 + static_cast<CodePoint>(hex_value(c));
            }
            p += len;
        }
        ++p;
        if (digits == 0) return fail("empty unicode escape", start, p);
        // Comes after the syntax checks, so a malformed escape in a byte literal is reported as
        // malformed first.
        if (is_byte_kind(kind))
            return fail(kind == Quoted::Byte ? "unicode escape in byte literal" : "unicode escape in byte string",
                        start, p);
        // Surrogates are not characters, so they are refused along with values beyond the last
        // code point.
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return fail("invalid unicode character escape", start, p);
        if (kind == Quoted::CStr && value == 0)
            return fail("null characters in C string literals are not supported", start, p);
        return true;
    }

    // ------------------------------------------------------------ numbers

    std::size_t eat_digits(std::size_t p, bool hex, bool& any) const {
        any = false;
        for (; p < src_.size(); ++p) {
            char c = src_[p];
            if (c == '_') continue;
            if (!(hex ? is_hex_digit(static_cast<unsigned char>(c)) : is_digit(static_cast<unsigned char>(c)))) break;
            any = true;
        }
        return p;
    }

    // An exponent after the `e`, with its sign; false when it has no digit.
    std::size_t eat_exponent(std::size_t p, bool& any) const {
        if (p < src_.size() && (src_[p] == '+' || src_[p] == '-')) ++p;
        return eat_digits(p, false, any);
    }

    // Integers and floats as the compiler splits them: a `.` belongs to the number unless
    // another `.` or an identifier follows it (`1..2`, `1.max(2)`), so `x.0.1` has the float
    // `0.1` and `1.0.max(2.0)` the float `1.0`.
    bool number() {
        std::size_t begin = pos_;
        int base = 10;
        std::size_t p = begin + 1;
        bool any = true;
        if (src_[begin] == '0' && p < src_.size()) {
            char c = src_[p];
            if (c == 'b' || c == 'o' || c == 'x') {
                base = c == 'b' ? 2 : c == 'o' ? 8 : 16;
                // Binary and octal numbers are read with all decimal digits, so that `0b12` stays
                // one token and the loop further down can point at the `2`. Stopping at the first
                // wrong digit would split it in two.
                p = eat_digits(p + 1, base == 16, any);
                if (!any) return fail("no valid digits found for number", begin, p);
            } else {
                p = eat_digits(p, false, any);
            }
        } else {
            p = eat_digits(p, false, any);
        }
        std::size_t digits_end = p;
        bool is_float = false;
        bool empty_exponent = false;
        CodePoint next = char_at(p);
        // At the end of the text neither exclusion applies, so `1.` is a float. `1.e3` is not: the
        // `e` could start a name, so the number is just `1`.
        if (next == '.' && char_at(p + 1) != '.' && !is_id_start(char_at(p + 1))) {
            is_float = true;
            ++p;
            if (is_digit(char_at(p))) {
                p = eat_digits(p, false, any);
                if (char_at(p) == 'e' || char_at(p) == 'E') {
                    p = eat_exponent(p + 1, any);
                    empty_exponent = !any;
                }
            }
        } else if (next == 'e' || next == 'E') {
            is_float = true;
            p = eat_exponent(p + 1, any);
            empty_exponent = !any;
        }
        if (empty_exponent) return fail("expected at least one digit in exponent", begin, p);
        // Reported only after the whole float has been read, so the range covers all of `0b1.5`.
        if (is_float && base != 10) {
            static const char* const NAMES[] = {"binary", "octal", "hexadecimal"};
            const char* name = NAMES[base == 2 ? 0 : base == 8 ? 1 : 2];
            return fail(std::string(name) + " float literal is not supported", begin, p);
        }
        if (base == 2 || base == 8) {
            for (std::size_t d = begin + 2; d < digits_end; ++d) {
                if (src_[d] != '_' && src_[d] - '0' >= base)
                    return fail("invalid digit for a base " + std::to_string(base) + " literal", d, d + 1);
            }
        }
        if (is_id_start(char_at(p))) p = eat_while_ident(p);  // suffix
        return emit_literal(begin, p);
    }

    // ------------------------------------------------------------ punctuation and groups

    // Joint exactly when the next character makes a punctuation token too: another
    // punctuation character that does not open a comment, or the `'` of a lifetime.
    bool is_joint(std::size_t next) const {
        CodePoint c = char_at(next);
        if (c == '/') return !(char_at(next + 1) == '/' || char_at(next + 1) == '*');
        if (c == '\'') {
            CodePoint first = peek_from(next, 1);
            return peek_from(next, 2) != '\'' && is_id_start(first);
        }
        return is_punct_char(c);
    }

    // Makes one token per character, so `<<=` becomes three, and the spacing is what shows that
    // they belong together.
    bool punct() {
        std::size_t begin = pos_;
        Span span;
        if (!new_span(begin, begin + 1, span)) return false;
        Spacing spacing = is_joint(begin + 1) ? Spacing::Joint : Spacing::Alone;
        emit(make_punct(src_[begin], spacing, span));
        pos_ = begin + 1;
        return true;
    }

    bool open_group(Delimiter delim, char close_char) {
        // The three entries are reserved at the opening so that a group's spans come before those
        // of its contents. For `(a)` the table gets 1 for the whole, 2 and 3 for the delimiters
        // and 4 for `a`; the close then sets entry 1 to 0..3 and entry 3 to 2..3.
        Frame f;
        f.delim = delim;
        f.close_char = close_char;
        f.open_pos = pos_;
        // The whole and close ranges are known only at the closing delimiter.
        if (!new_span(pos_, pos_ + 1, f.whole) || !new_span(pos_, pos_ + 1, f.open) ||
            !new_span(pos_, pos_ + 1, f.close))
            return false;
        stack_.push_back(std::move(f));
        ++pos_;
        return true;
    }

    bool close_group(char c) {
        std::size_t at = pos_;
        // Only the bottom frame is left, so there is nothing to close. This test also keeps that
        // frame from being popped.
        if (stack_.size() == 1) return fail(std::string("unexpected closing delimiter: `") + c + "`", at, at + 1);
        Frame& f = stack_.back();
        if (f.close_char != c) return fail(std::string("mismatched closing delimiter: `") + c + "`", at, at + 1);
        ranges_[f.whole] = ByteRange{f.open_pos, at + 1};
        ranges_[f.close] = ByteRange{at, at + 1};
        // `f` refers into the stack, so the group must be built before the pop destroys the frame.
        // After the pop, emit() reaches the enclosing frame, which is where the group belongs.
        TokenTree group = make_group(f.delim, std::move(f.stream), f.whole, f.open, f.close);
        stack_.pop_back();
        emit(std::move(group));
        pos_ = at + 1;
        return true;
    }
};

}  // namespace

// The lexer lives only for this expression, so its reference to `source` does not outlast the
// call.
LexResult lex(const std::string& source) { return Lexer(source).run(); }

void line_column(const std::string& source, std::size_t offset, std::size_t& line, std::size_t& column) {
    line = 1;
    column = 1;
    if (offset > source.size()) offset = source.size();
    for (std::size_t p = 0; p < offset; ++p) {
        unsigned char c = static_cast<unsigned char>(source[p]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;  // count characters, not the continuation bytes of one
        }
    }
}

}  // namespace faultline

#include "bridge.hpp"

namespace faultline {
namespace {

enum Tag : std::uint8_t { TAG_IDENT = 0, TAG_PUNCT = 1, TAG_LITERAL = 2, TAG_GROUP = 3, TAG_END = 4 };

struct ByteReader {
    const std::uint8_t* at;
    const std::uint8_t* end;
    bool failed = false;

    std::uint8_t byte() {
        if (at == end) {
            failed = true;
            return TAG_END;
        }
        return *at++;
    }
    std::uint32_t u32() {
        if (end - at < 4) {
            failed = true;
            at = end;
            return 0;
        }
        std::uint32_t v = std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
                          std::uint32_t(at[3]) << 24;
        at += 4;
        return v;
    }
    std::string text() {
        std::uint32_t n = u32();
        if (static_cast<std::size_t>(end - at) < n) {
            failed = true;
            at = end;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(at), n);
        at += n;
        return s;
    }
};

void put_u32(Vec<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_text(Vec<std::uint8_t>& out, const std::string& s) {
    put_u32(out, static_cast<std::uint32_t>(s.size()));
    out.append(s.begin(), s.end());
}

}  // namespace

Result<TokenStream> decode_tokens(const std::uint8_t* bytes, std::size_t length) {
    ByteReader r{bytes, bytes + length};
    // Iterative: each open group is a frame, so nesting depth costs heap, not stack.
    struct Frame {
        TokenStream stream;
        TokenTree group;
    };
    Vec<Frame> stack(1);
    for (;;) {
        std::uint8_t tag = r.byte();
        if (r.failed) break;
        TokenStream& top = stack.back().stream;
        switch (tag) {
            case TAG_IDENT: {
                Span span = r.u32();
                bool raw = r.byte() != 0;
                top.push(make_ident(r.text(), span, raw));
                break;
            }
            case TAG_PUNCT: {
                Span span = r.u32();
                char ch = static_cast<char>(r.byte());
                Spacing spacing = r.byte() ? Spacing::Joint : Spacing::Alone;
                top.push(make_punct(ch, spacing, span));
                break;
            }
            case TAG_LITERAL: {
                Span span = r.u32();
                top.push(make_literal(r.text(), span));
                break;
            }
            case TAG_GROUP: {
                Frame frame;
                frame.group.kind = TokenKind::Group;
                std::uint8_t d = r.byte();
                frame.group.delim = d <= 3 ? static_cast<Delimiter>(d) : Delimiter::None;
                frame.group.span = r.u32();
                frame.group.open = r.u32();
                frame.group.close = r.u32();
                stack.push_back(std::move(frame));
                break;
            }
            case TAG_END: {
                if (stack.size() == 1) return std::move(stack.back().stream);
                Frame done = std::move(stack.back());
                stack.pop_back();
                done.group.inner = make_rc<const TokenStream>(std::move(done.stream));
                stack.back().stream.push(std::move(done.group));
                break;
            }
            default:
                return error_at(CALL_SITE, "internal error: bad token tag in the input buffer");
        }
        if (r.failed) break;
    }
    return error_at(CALL_SITE, "internal error: truncated input buffer");
}

Vec<std::uint8_t> encode_tokens(const TokenStream& stream) {
    Vec<std::uint8_t> out;
    struct Frame {
        const TokenStream* stream;
        std::size_t next;
    };
    Vec<Frame> stack{{&stream, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.stream->size()) {
            out.push_back(TAG_END);
            stack.pop_back();
            continue;
        }
        const TokenTree& t = top.stream->trees[top.next++];
        switch (t.kind) {
            case TokenKind::Ident:
                out.push_back(TAG_IDENT);
                put_u32(out, t.span);
                out.push_back(t.raw ? 1 : 0);
                put_text(out, t.text);
                break;
            case TokenKind::Punct:
                out.push_back(TAG_PUNCT);
                put_u32(out, t.span);
                out.push_back(static_cast<std::uint8_t>(t.ch));
                out.push_back(t.spacing == Spacing::Joint ? 1 : 0);
                break;
            case TokenKind::Literal:
                out.push_back(TAG_LITERAL);
                put_u32(out, t.span);
                put_text(out, t.text);
                break;
            case TokenKind::Group:
                out.push_back(TAG_GROUP);
                out.push_back(static_cast<std::uint8_t>(t.delim));
                put_u32(out, t.span);
                put_u32(out, t.open);
                put_u32(out, t.close);
                stack.push_back(Frame{&t.stream(), 0});
                break;
        }
    }
    return out;
}

}  // namespace faultline

/*
 * Turns source text into token trees, trees into the shim's input bytes, and answer bytes back
 * into trees, so that a test can stand on either side of the engine. Encoding walks a stream top
 * down and ends each nested stream with a marker byte, while decoding builds bottom up, since a
 * group's contents arrive before the group. The other helpers copy a stream while renumbering its
 * spans, flattening them to one value, or replacing marked groups. Most copies hold unfinished
 * levels on a heap stack, where a finished level becomes the contents of a group in the level
 * below.
 */
#include "testkit.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace faultline {
namespace {

// The byte that opens each tree in the input form. TAG_END closes a group's trees and also the
// outermost stream, so an empty stream encodes as the single byte 4. The answer form has no end
// byte, as it counts its trees instead.
enum Tag : std::uint8_t { TAG_IDENT = 0, TAG_PUNCT = 1, TAG_LITERAL = 2, TAG_GROUP = 3, TAG_END = 4 };

// Writes the low byte first whatever the host's byte order, so 0x01020304 becomes 04 03 02 01. It
// checks no room: the caller must have reserved it.
std::uint8_t* put_u32(std::uint8_t* out, std::uint32_t v) {
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v >> 16);
    out[3] = static_cast<std::uint8_t>(v >> 24);
    return out + 4;
}

// A text is its byte count and then its bytes, with no terminator. The empty check matters because
// memcpy must not be given a null pointer even for zero bytes.
std::uint8_t* put_text(std::uint8_t* out, const Str& s) {
    out = put_u32(out, static_cast<std::uint32_t>(s.size()));
    if (!s.empty()) std::memcpy(out, s.data(), s.size());
    return out + s.size();
}

}  // namespace

// The caller owns the returned buffer and releases it with std::free. `*length` is written only on
// success, and `*invalid_ident` is written only if it was null, so a caller that leaves a stale
// pointer there would get that one back.
std::uint8_t* encode_tokens(const TokenStream& stream, std::size_t* length, const TokenTree** invalid_ident) {
    std::size_t capacity = 4096;
    auto* start = static_cast<std::uint8_t*>(std::malloc(capacity));
    if (!start) return nullptr;
    std::uint8_t* out = start;
    // Document order, groups through a stack of the streams they interrupted, so that
    // nesting depth costs heap, not stack.
    struct Frame {
        using pushed_often [[maybe_unused]] = void;  // syntax/vec.hpp
        // Where to go on in the interrupted stream. It is already past the group, because the loop
        // advances before it looks at a tree's kind.
        const TokenTree* at;
        const TokenTree* end;
    };
    Vec<Frame> stack;
    const TokenTree* at = stream.trees.begin();
    const TokenTree* end = stream.trees.end();
    for (;;) {
        // Room for the largest tree but a text (a group: 14 bytes), and the text: punctuation
        // and groups have none.
        std::size_t need = at == end ? 1 : 14 + at->text.size();
        // The one check of room per tree, so it has to cover every write below. The most a tree
        // takes besides its text is 7 bytes, for a raw identifier: tag, four length bytes and
        // `r#`.
        if (capacity - static_cast<std::size_t>(out - start) < need) {
            std::size_t used = static_cast<std::size_t>(out - start);
            // Doubles, unless one long text needs more. With 4096 bytes, 4000 used and 10014
            // needed, 8192 is too small, so the buffer grows to 14014.
            capacity = capacity * 2 < used + need ? used + need : capacity * 2;
            auto* fresh = static_cast<std::uint8_t*>(std::realloc(start, capacity));
            if (!fresh) {
                // A failed realloc leaves the old block allocated, so it must be freed here.
                std::free(start);
                return nullptr;
            }
            // The block may have moved, so the write position is rebuilt from its offset.
            start = fresh;
            out = start + used;
        }
        if (at == end) {
            *out++ = TAG_END;
            // With nothing interrupted, the end byte just written closes the outermost stream and
            // the encoding is complete.
            if (stack.empty()) break;
            at = stack.back().at;
            end = stack.back().end;
            stack.pop_back();
            continue;
        }
        const TokenTree* t = at++;
        switch (t->kind) {
            case TokenKind::Ident:
                // Keeps the first offender only, and asks the full check only of identifiers not
                // already marked valid. The walk goes on and encodes the identifier all the same.
                if (!t->valid && !*invalid_ident && !is_valid_ident(t->text, t->raw)) *invalid_ident = t;
                *out++ = TAG_IDENT;
                // As the shim writes it: as it prints, `r#` and all.
                if (t->raw) {
                    // The length counts the prefix too: `type` written raw has length 6.
                    out = put_u32(out, static_cast<std::uint32_t>(t->text.size() + 2));
                    *out++ = 'r';
                    *out++ = '#';
                    if (!t->text.empty()) std::memcpy(out, t->text.data(), t->text.size());
                    out += t->text.size();
                } else {
                    out = put_text(out, t->text);
                }
                break;
            case TokenKind::Punct:
                *out++ = TAG_PUNCT;
                *out++ = static_cast<std::uint8_t>(t->ch);
                *out++ = t->spacing == Spacing::Joint ? 1 : 0;
                break;
            case TokenKind::Literal:
                *out++ = TAG_LITERAL;
                out = put_text(out, t->text);
                break;
            case TokenKind::Group:
                *out++ = TAG_GROUP;
                *out++ = static_cast<std::uint8_t>(t->delim);
                // Saves the place after this group, then turns to its trees. The end byte of the
                // inner stream brings the walk back here.
                stack.push_back(Frame{at, end});
                at = t->stream().trees.begin();
                end = t->stream().trees.end();
                break;
        }
    }
    *length = static_cast<std::size_t>(out - start);
    return start;
}

// Copies the bytes into an array that frees itself and releases the malloc buffer. Which
// identifier was invalid is dropped, so a caller who needs that must use the other form.
Vec<std::uint8_t> encode_tokens(const TokenStream& stream) {
    std::size_t n = 0;
    const TokenTree* invalid = nullptr;
    std::uint8_t* bytes = encode_tokens(stream, &n, &invalid);
    if (!bytes) out_of_memory();
    Vec<std::uint8_t> out(bytes, bytes + n);
    std::free(bytes);
    return out;
}

namespace testkit {

// The counter runs across all levels. For `a (b) c`, `a` gets 1, the group 2, 3 and 4 for whole,
// open and close, `b` 5 and `c` 6.
TokenStream in_shim_order(const TokenStream& stream) {
    Span next = 1;
    // Explicit stacks, so that depth costs heap, not call stack: the streams being copied,
    // and the groups whose trees are being copied, in a list of their own.
    struct Level {
        const TokenStream* from;
        std::size_t at;
        TokenTree group;  // the group being filled (the whole stream's level has none)
        TokenStream out;
    };
    std::vector<Level> stack;
    stack.push_back(Level{&stream, 0, TokenTree(), TokenStream{}});
    for (;;) {
        Level& top = stack.back();
        if (top.at == top.from->size()) {
            if (stack.size() == 1) return faultline::move(top.out);
            // Must be copied out before the pop, which destroys the level that `top` refers to.
            TokenTree group = top.group;
            group.inner = make_rc<const TokenStream>(faultline::move(top.out));
            stack.pop_back();
            stack.back().out.push(faultline::move(group));
            continue;
        }
        const TokenTree& t = top.from->trees[top.at++];
        if (t.is_group()) {
            // The copy brings the source's contents along. They stay until the level finishes and
            // the renumbered stream replaces them.
            TokenTree group = t;
            group.span = next++;
            group.open = next++;
            group.close = next++;
            const TokenStream* inner = &t.stream();
            stack.push_back(Level{inner, 0, faultline::move(group), TokenStream{}});  // `top` is stale now
        } else {
            top.out.push(t);
            top.out.trees.back().span = next++;
        }
    }
}

// The table of ranges dies with the temporary Source, so these spans cannot be turned back into
// text. A test that needs slices has to keep a Source.
TokenStream tokens(const std::string& source) { return Source(source).lexed.tokens; }

std::string canon(const std::string& source) { return to_text(tokens(source)); }

// Only a `$` directly followed by a parenthesized group counts as a marker. In `$(a) $[b]` the
// first pair becomes an invisible group holding `a`, and the second stays as it is. This one
// recurses per level, so nesting depth costs call stack here.
TokenStream with_invisible_groups(const TokenStream& tokens) {
    TokenStream out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const TokenTree& t = tokens.trees[i];
        bool marker = t.is_punct('$') && i + 1 < tokens.size() && tokens.trees[i + 1].is_group() &&
                      tokens.trees[i + 1].delim == Delimiter::Parenthesis;
        if (marker) {
            // Steps over the group as well, so that `$` and its parentheses are consumed as one.
            const TokenTree& group = tokens.trees[++i];
            out.push(make_group(Delimiter::None, with_invisible_groups(group.stream()), group.span, group.open,
                                group.close));
        } else if (t.is_group()) {
            out.push(make_group(t.delim, with_invisible_groups(t.stream()), t.span, t.open, t.close));
        } else {
            out.push(t);
        }
    }
    return out;
}

// Lexes the stored copy, so the ranges are offsets into `text`, which must stay unchanged for
// `slice` to give the right piece.
Source::Source(std::string source) : text(std::move(source)) {
    LexResult r = lex(text);
    if (!r.ok) throw std::runtime_error("lex error: " + r.message + " in: " + text);
    lexed = std::move(r.output);
}

// Returns a placeholder instead of failing when a span has no range, so a test's comparison shows
// what went wrong. Whatever lies between the two spans, blanks and comments included, is part of
// the result.
std::string Source::slice(Span first, Span last) const {
    if (first == CALL_SITE || last == CALL_SITE || first >= lexed.ranges.size() || last >= lexed.ranges.size())
        return "<call site>";
    std::size_t b = lexed.ranges[first].begin, e = lexed.ranges[last].end;
    // Without this, `e - b` would wrap around to a huge length.
    if (e < b) return "<reversed>";
    return text.substr(b, e - b);
}

// A group's contents go to the stream form below, which keeps its own stack, so this never nests
// more than one call deep.
TokenTree respan(const TokenTree& tree, Span span) {
    if (tree.is_group()) return make_group(tree.delim, respan(tree.stream(), span), span);
    TokenTree t = tree;
    t.span = span;
    return t;
}

TokenStream respan(const TokenStream& stream, Span span) {
    // An explicit stack of the groups being copied, so depth costs heap, not call stack.
    struct Level {
        const TokenStream* from;
        std::size_t next;
        Delimiter delim;
        TokenStream out;
    };
    Vec<Level> stack;
    // The bottom level stands for the whole stream. Its delimiter is never read, because that
    // level is returned rather than made into a group.
    stack.push_back(Level{&stream, 0, Delimiter::None, TokenStream{}});
    stack.back().out.trees.reserve(stream.size());
    for (;;) {
        Level& top = stack.back();
        if (top.next == top.from->size()) {
            if (stack.size() == 1) return faultline::move(top.out);
            TokenTree group = make_group(top.delim, faultline::move(top.out), span);
            stack.pop_back();
            stack.back().out.push(faultline::move(group));
            continue;
        }
        const TokenTree& t = top.from->trees[top.next++];
        if (t.is_group()) {
            // The push may move the levels, so `top` must not be used after it. The next turn
            // fetches it afresh.
            stack.push_back(Level{&t.stream(), 0, t.delim, TokenStream{}});
        } else {
            top.out.push(t);
            top.out.trees.back().span = span;
        }
    }
}

// The bytes are a run of streams, each a count and its trees, with the outermost last. A group
// takes the latest stream not yet claimed, so `(a) (b)` arrives as the stream of `b`, that of `a`,
// then the two groups. `out` can be written even when the result is false, so only the result
// tells whether to use it.
bool decode_answer(const std::uint8_t* at, std::size_t length, TokenStream& out) {
    const std::uint8_t* end = at + length;
    auto u32 = [&at, end](std::uint32_t& v) {
        if (end - at < 4) return false;
        v = std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
        at += 4;
        return true;
    };
    // Compares the length with what is left before touching the bytes, so a count that overruns
    // the buffer is refused.
    auto text = [&at, end, &u32](Str& s) {
        std::uint32_t n = 0;
        if (!u32(n) || static_cast<std::size_t>(end - at) < n) return false;
        s.assign(reinterpret_cast<const char*>(at), n);
        at += n;
        return true;
    };
    Vec<TokenStream> read;
    // The identifiers sent with the kept flag, which a repeat (tag 5) names by place.
    std::vector<TokenTree> kept;
    for (;;) {
        std::uint32_t count = 0;
        if (!u32(count)) return false;
        TokenStream stream;
        // The count reserves nothing. Each tree uses at least its tag byte, so a count too large
        // for the buffer ends in a refusal once the bytes run out.
        for (std::uint32_t i = 0; i < count; ++i) {
            if (at == end) return false;
            std::uint8_t tag = *at++;
            std::uint32_t span = 0;
            Str s;
            if (tag == 0) {
                if (!u32(span) || at == end) return false;
                std::uint8_t flags = *at++;
                // Bit 0 marks a raw identifier and bit 1 one to keep for repeats, so 3 is both and
                // anything above is refused.
                if (flags > 3 || !text(s)) return false;
                stream.push(make_ident(s, span, flags & 1));
                // As many as the shim has room for.
                if (flags & 2) {
                    if (kept.size() == 512) return false;
                    kept.push_back(stream.trees.back());
                }
            } else if (tag == 1) {
                if (!u32(span) || end - at < 2) return false;
                stream.push(make_punct(static_cast<char>(at[0]), at[1] ? Spacing::Joint : Spacing::Alone, span));
                at += 2;
            } else if (tag == 2) {
                if (!u32(span) || !text(s)) return false;
                stream.push(make_literal(s, span));
            } else if (tag == 3) {
                if (at == end || read.empty()) return false;
                auto delim = static_cast<Delimiter>(*at++);
                if (!u32(span)) return false;
                // The delimiters take the whole group's span, as the shim's `set_span` gives them.
                stream.push(make_group(delim, faultline::move(read.back()), span, span, span));
                read.pop_back();
            } else if (tag == 5) {
                std::uint32_t k = 0;
                // Places count from 0 in the order of keeping. The repeat takes the kept text and
                // rawness but its own span, and is not itself kept again.
                if (!u32(span) || !u32(k) || k >= kept.size()) return false;
                stream.push(kept[k]);
                stream.trees.back().span = span;
            } else {
                return false;
            }
        }
        // The stream that ends exactly at the last byte is the outermost. A stream still unclaimed
        // then belongs to no group, so the answer is refused.
        if (at == end) {
            out = faultline::move(stream);
            return read.empty();
        }
        read.push_back(faultline::move(stream));
    }
}

}  // namespace testkit
}  // namespace faultline

#include "bridge.hpp"

#include "syntax/cstd.hpp"

// The output walk runs once per emitted tree; at the engine's -Og each of its
// small steps would otherwise be a call.
#if defined(__GNUC__) || defined(__clang__)
#define FL_BRIDGE_STEP __attribute__((always_inline)) inline
#else
#define FL_BRIDGE_STEP inline
#endif

namespace faultline {
namespace {

enum Tag : std::uint8_t { TAG_IDENT = 0, TAG_PUNCT = 1, TAG_LITERAL = 2, TAG_GROUP = 3, TAG_END = 4, TAG_AGAIN = 5 };

// An answer's identifier flags: `r#name`, and one the shim keeps for the repeats after it.
constexpr std::uint8_t IDENT_RAW = 1, IDENT_KEPT = 2;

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
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::uint32_t v;
        cstd::memcpy(&v, at, 4);
#else
        std::uint32_t v =
            std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
#endif
        at += 4;
        return v;
    }
    // A text, built over `blank`, a new tree's empty text, which owns nothing; an
    // identifier's (`raw` given) may be `r#name` as the shim hands it over, printed, whose
    // prefix sets the flag.
    void text(Str& blank, bool* raw = nullptr) {
        std::uint32_t n = u32();
        if (static_cast<std::size_t>(end - at) < n) {
            failed = true;
            at = end;
            return;
        }
        if (raw && n > 2 && at[0] == 'r' && at[1] == '#') {
            *raw = true;
            at += 2;
            n -= 2;
        }
        new (&blank) Str(reinterpret_cast<const char*>(at), n);
        at += n;
    }
};

FL_BRIDGE_STEP std::uint8_t* put_u32(std::uint8_t* out, std::uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // One store: -Og does not merge the four below.
    cstd::memcpy(out, &v, 4);
#else
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v >> 16);
    out[3] = static_cast<std::uint8_t>(v >> 24);
#endif
    return out + 4;
}

// The answer's buffer, grown by doubling. The walk keeps its write position and limit in
// locals, and calls `grow` only when a tree may not fit: it answers the new position, or
// null when memory ran out (the buffer is freed then).
struct Answer {
    std::uint8_t* start;
    std::uint8_t* limit;

    std::uint8_t* grow(std::uint8_t* out, std::size_t need) {
        std::size_t used = static_cast<std::size_t>(out - start);
        std::size_t capacity = static_cast<std::size_t>(limit - start);
        capacity = capacity * 2 < used + need ? used + need : capacity * 2;
        auto* fresh = static_cast<std::uint8_t*>(cstd::realloc(start, capacity));
        if (!fresh) {
            cstd::free(start);
            return nullptr;
        }
        start = fresh;
        limit = fresh + capacity;
        return fresh + used;
    }
};

// A text kept inline in its string is copied as the whole inline room, a fixed size the
// compiler writes as two stores instead of a call; the bytes past its end are overwritten
// by the next record or lie past the answer's length.
constexpr std::size_t INLINE_ROOM = Str::INLINE + 1;
// The most a tree with no text or an inline one writes: an identifier's fixed part (10
// bytes) and the inline room.
constexpr std::size_t TREE_ROOM = 10 + INLINE_ROOM;

FL_BRIDGE_STEP std::uint8_t* put_text(std::uint8_t* out, const Str& s) {
    std::size_t n = s.size();
    out = put_u32(out, static_cast<std::uint32_t>(n));
    const char* d = s.data();
    if (d >= reinterpret_cast<const char*>(&s) && d < reinterpret_cast<const char*>(&s + 1))
        cstd::memcpy(out, d, INLINE_ROOM);
    else
        cstd::memcpy(out, d, n);
    return out + n;
}

// The identifiers the answer has sent in full, found again by text: the shim keeps each
// one sent in full with the kept flag, and builds a repeat as a copy of it (the compiler's
// interner and identifier check skipped), so a repeat is sent as that one's place among
// the kept. One slot per hash, the last kept of that hash in it: no probing to compile,
// and a collision only costs a repeat sent in full. Past the room for kept ones,
// identifiers are sent in full and not kept.
struct Repeats {
    static constexpr std::size_t SLOTS = 1024, MOST = 512;
    // 1 + its place among the kept; 0 free. Two bytes hold every place and halve what
    // each answer clears.
    unsigned short slots[SLOTS];
    static_assert(MOST < 65536, "every place fits a slot");
    const TokenTree* kept[MOST];
    std::size_t count = 0;

    // The place among the kept of the identifier `t` repeats, or `count` after the call
    // when it does not (then `t` is kept, unless there is no room). Inlined: once per
    // identifier, it would be a call at -Og.
    FL_BRIDGE_STEP std::size_t find(const TokenTree& t) {
        const char* p = t.text.data();
        std::size_t n = t.text.size();
        // Length and three of its bytes: cheap at -Og, and what tells most names apart
        // (`Error0` and `Error1` by their last byte).
        std::uint32_t h =
            static_cast<std::uint32_t>(n) * 0x9e3779b1u ^ t.raw ^ static_cast<std::uint8_t>(p[0]) * 0x85ebca6bu ^
            static_cast<std::uint8_t>(p[n ? n - 1 : 0]) * 0xc2b2ae35u ^ static_cast<std::uint8_t>(p[n / 2]) << 7;
        unsigned short& slot = slots[(h ^ h >> 16) & (SLOTS - 1)];
        if (slot) {
            const TokenTree& u = *kept[slot - 1];
            if (u.text.size() == n && u.raw == t.raw && cstd::memcmp(u.text.data(), p, n) == 0) return slot - 1;
        }
        if (count < MOST) {
            kept[count++] = &t;
            slot = static_cast<unsigned short>(count);
        }
        return count;
    }
};

}  // namespace

Result<TokenStream> decode_tokens(const std::uint8_t* bytes, std::size_t length) {
    ByteReader r{bytes, bytes + length};
    // The trees of every open group in one list, innermost last: a group that ends takes
    // its own off the end into a stream of just their size. Iterative, so nesting depth
    // costs heap, not stack.
    Vec<TokenTree> trees;
    // Room for the trees open at once in an item of ordinary shape (a tree takes 7 to 20
    // bytes, and most of them sit in closed groups), so that the list seldom grows; a huge
    // input grows it as it needs.
    trees.reserve(length < 16 * 1024 ? length / 16 + 8 : 1024);
    struct Open {
        std::size_t first;  // where its trees start in `trees`
        Delimiter delim;
        Span span, open, close;
    };
    Vec<Open> open;
    // The shim's span table in the order it was filled: the call site, then every token's
    // span (a group's whole, opening and closing ones) as the walk meets it.
    Span next_span = 1;
    for (;;) {
        std::uint8_t tag = r.byte();
        if (r.failed) break;
        // Each tree is built in its place in the list, not moved there. The three leaf
        // kinds share their start (the tags are the kinds' own numbers), so it is written once.
        static_assert(TAG_IDENT == static_cast<int>(TokenKind::Ident) &&
                          TAG_PUNCT == static_cast<int>(TokenKind::Punct) &&
                          TAG_LITERAL == static_cast<int>(TokenKind::Literal),
                      "leaf tags are token kinds");
        TokenTree* leaf = nullptr;
        if (tag <= TAG_LITERAL) {
            // Pushed by hand: the list seldom grows (above), and a push is a call at -Og.
            if (trees.size() == trees.capacity()) trees.reserve(2 * trees.size());
            leaf = new (trees.end()) TokenTree();
            trees.count_built(1);
            leaf->kind = static_cast<TokenKind>(tag);
            leaf->span = next_span++;
        }
        switch (tag) {
            case TAG_IDENT:
                r.text(leaf->text, &leaf->raw);
                // `$crate`, which the compiler hands a derive of a type a `macro_rules!`
                // macro declares (`$crate::Inner`), and which the shim builds again as such:
                // not an identifier by the lexer's rules, so the output check is told.
                leaf->valid = !leaf->raw && leaf->text.size() == 6 && cstd::memcmp(leaf->text.data(), "$crate", 6) == 0;
                break;
            case TAG_PUNCT:
                leaf->ch = static_cast<char>(r.byte());
                leaf->spacing = r.byte() ? Spacing::Joint : Spacing::Alone;
                break;
            case TAG_LITERAL:
                r.text(leaf->text);
                break;
            case TAG_GROUP: {
                Open o;
                o.first = trees.size();
                std::uint8_t d = r.byte();
                o.delim = d <= 3 ? static_cast<Delimiter>(d) : Delimiter::None;
                o.span = next_span++;
                o.open = next_span++;
                o.close = next_span++;
                open.push_back(o);
                break;
            }
            case TAG_END: {
                if (open.empty()) return TokenStream(faultline::move(trees));
                Open o = open.back();
                open.pop_back();
                TokenStream inner;
                inner.trees.append_relocated(trees, o.first);
                TokenTree& t = trees.emplace_back();
                t.kind = TokenKind::Group;
                t.delim = o.delim;
                t.span = o.span;
                t.open = o.open;
                t.close = o.close;
                t.inner = make_rc<const TokenStream>(faultline::move(inner));
                break;
            }
            default:
                return error_at(CALL_SITE, "internal error: bad token tag in the input buffer");
        }
        if (r.failed) break;
    }
    return error_at(CALL_SITE, "internal error: truncated input buffer");
}

std::uint8_t* encode_output(const TokenStream& stream, std::size_t* length, const TokenTree** invalid_ident) {
    Repeats repeats;
    cstd::memset(repeats.slots, 0, sizeof repeats.slots);
    Answer a{static_cast<std::uint8_t*>(cstd::malloc(4096)), nullptr};
    if (!a.start) return nullptr;
    a.limit = a.start + 4096;
    std::uint8_t* out = a.start;
    std::uint8_t* limit = a.limit;
    // A stream is written once every group in it has been, its last group's first: the
    // shim then finds the streams its groups need on top of its stack, in order. A stack of
    // the streams waiting for their groups, so that nesting depth costs heap, not stack.
    // Pushed into room made ahead, without a push function of its own.
    struct Frame {
        const TokenStream* stream;
        const TokenTree* unwritten;  // the trees before it may hold groups not written yet
    };
    Vec<Frame> stack;
    stack.reserve(16);
    new (stack.end()) Frame{&stream, stream.trees.end()};
    stack.count_built(1);
    while (!stack.empty()) {
        Frame& top = stack.back();
        const TokenTree* first = top.stream->trees.begin();
        const TokenTree* t = top.unwritten;
        // This scan meets the identifiers in the reverse of their order in the stream, so
        // the last invalid one it meets is the first in that order.
        for (; t != first && t[-1].kind != TokenKind::Group; --t) {
            const TokenTree& leaf = t[-1];
            if (leaf.kind == TokenKind::Ident && !leaf.valid && !is_valid_ident(leaf.text, leaf.raw))
                *invalid_ident = &leaf;
        }
        if (t != first) {
            top.unwritten = --t;
            const TokenStream& inner = t->stream();
            if (stack.size() == stack.capacity()) stack.reserve(2 * stack.size());
            new (stack.end()) Frame{&inner, inner.trees.end()};
            stack.count_built(1);
            continue;
        }
        const TokenStream& s = *top.stream;
        stack.pop_back();
        // Room for the count and every tree whose text, if any, is inline, checked once for
        // the record: a longer text makes room for itself and the trees after it.
        std::size_t room = 4 + s.trees.size() * TREE_ROOM;
        if (static_cast<std::size_t>(limit - out) < room) {
            if (!(out = a.grow(out, room))) return nullptr;
            limit = a.limit;
        }
        out = put_u32(out, static_cast<std::uint32_t>(s.trees.size()));
        for (const TokenTree& tree : s.trees) {
            // The commonest kinds first.
            if (tree.kind == TokenKind::Punct) {
                *out = TAG_PUNCT;
                put_u32(out + 1, tree.span);
                out[5] = static_cast<std::uint8_t>(tree.ch);
                out[6] = tree.spacing == Spacing::Joint;
                out += 7;
            } else if (tree.kind != TokenKind::Group) {
                std::size_t header = 5;
                if (tree.kind == TokenKind::Ident) {
                    std::size_t kept = repeats.count;
                    std::size_t like = repeats.find(tree);
                    if (like < kept) {
                        *out = TAG_AGAIN;
                        put_u32(out + 1, tree.span);
                        put_u32(out + 5, static_cast<std::uint32_t>(like));
                        out += 9;
                        continue;
                    }
                    *out = TAG_IDENT;
                    out[5] = (tree.raw ? IDENT_RAW : 0) | (like != kept ? IDENT_KEPT : 0);
                    header = 6;
                } else {
                    *out = TAG_LITERAL;
                }
                put_u32(out + 1, tree.span);
                std::size_t n = tree.text.size();
                // A text too long to be inline: room for it and the trees after it. The
                // header just written lies in the room the record made, which the buffer
                // keeps when it grows.
                if (n > Str::INLINE) {
                    std::size_t need = n + static_cast<std::size_t>(s.trees.end() - &tree) * TREE_ROOM;
                    if (static_cast<std::size_t>(limit - out) < need) {
                        if (!(out = a.grow(out, need))) return nullptr;
                        limit = a.limit;
                    }
                }
                out = put_text(out + header, tree.text);
            } else {
                // The delimiters' own spans stay behind: the shim sets them from the whole.
                *out = TAG_GROUP;
                out[1] = static_cast<std::uint8_t>(tree.delim);
                put_u32(out + 2, tree.span);
                out += 6;
            }
        }
    }
    *length = static_cast<std::size_t>(out - a.start);
    return a.start;
}

}  // namespace faultline

#include "syntax/quote.hpp"

#include "syntax/chars.hpp"
#include "syntax/cstd.hpp"

namespace faultline {
namespace {

bool is_punct_char(char c) { return c != 0 && cstd::strchr("+-*/%^!&|=<>@.,;:#$?~'", c) != nullptr; }

// A template read once into a flat list: the whole template is one OPEN ... CLOSE pair,
// and each group another, so filling one in walks the list and never rereads the text.
// A RUN is followed by the bytes of its trees (TREE_OPS entries each): tokens that own
// nothing, which filling in copies at once.
enum OpKind : std::uint8_t { OP_IDENT, OP_LITERAL, OP_RUN, OP_OPEN, OP_CLOSE, OP_HOLE };

struct Op {
    OpKind kind;
    char ch;              // OPEN: the opening delimiter (0 for the whole template)
    bool joint;           // the whole template's OPEN: two holes may share a name, so none moves its tokens
    std::uint32_t len;    // IDENT, LITERAL: text length; HOLE: name length; OPEN, RUN: trees directly inside
    std::uint32_t holes;  // HOLE: where in its call's list it was last found; OPEN of a kept template's
                          // group without holes: the index after its CLOSE (0 otherwise)
    std::uint32_t next;   // OPEN: its first hole directly inside; HOLE: the next one beside it (0: none)
    const char* text;     // IDENT, LITERAL, HOLE: into the template text
    union {
        const char* seen;         // HOLE: the name it was found by last
        const TokenTree* shared;  // OPEN: the group built once, at the call site's span (null: not yet)
    };
};

constexpr int MAX_NESTING = 64;
constexpr std::size_t TREE_OPS = sizeof(TokenTree) / sizeof(Op);
static_assert(TREE_OPS * sizeof(Op) == sizeof(TokenTree) && alignof(Op) >= alignof(TokenTree), "trees kept as ops");

// A plain buffer rather than an array template: Op is trivially copyable.
struct Ops {
    Op* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    std::size_t run = 0;  // the last RUN (0, the template's OPEN, for none)

    Ops() = default;
    Ops(const Ops&) = delete;
    Ops& operator=(const Ops&) = delete;
    ~Ops() { cstd::free(data); }
    Op& operator[](std::size_t i) { return data[i]; }
    // Room for `n` more at the end.
    Op* grow(std::size_t n) {
        if (size + n > capacity) {
            std::size_t more = capacity ? 2 * capacity : 64;
            void* fresh = cstd::realloc(data, more * sizeof(Op));
            if (!fresh) out_of_memory();
            data = static_cast<Op*>(fresh);
            capacity = more;
        }
        size += n;
        return data + size - n;
    }
};

// A new op at the end of `ops`, built in place.
Op& push_op(Ops& ops, OpKind kind, const char* text = nullptr, std::uint32_t len = 0) {
    Op* o = ops.grow(1);
    *o = Op{kind, 0, false, len, 0, 0, text, nullptr};
    return *o;
}

// A blank tree at the end of the run just before, or of a new run.
TokenTree* run_slot(Ops& ops) {
    if (ops.run == 0 || ops.run + 1 + ops[ops.run].len * TREE_OPS != ops.size) {
        ops.run = ops.size;
        push_op(ops, OP_RUN);
    }
    ++ops[ops.run].len;
    return new (ops.grow(TREE_OPS)) TokenTree();
}

// `keep`: the ops stay in the thread's cache, so that groups without holes may be built once.
void lex(const char* p, Ops& ops, bool keep) {
    std::size_t open[MAX_NESTING];  // index of each open group's OPEN
    std::size_t last[MAX_NESTING];  // index of the last hole directly inside each, or of its OPEN
    char close[MAX_NESTING];
    int depth = 0;
    std::uint64_t names = 0;
    std::uint32_t hole_count = 0;
    open[0] = last[0] = ops.size;
    close[0] = 0;
    push_op(ops, OP_OPEN);
    for (;;) {
        while (*p == ' ' || *p == '\n' || *p == '\t') ++p;
        char c = *p;
        if (c == close[depth]) {
            push_op(ops, OP_CLOSE);
            if (depth == 0) return;
            // The holes counted at its OPEN: the same count now means none inside.
            Op& group = ops[open[depth]];
            group.holes = keep && group.holes == hole_count ? static_cast<std::uint32_t>(ops.size) : 0;
            ++p;
            --depth;
            continue;
        }
        if (c == 0) internal_error("internal error: unbalanced template");
        Op& parent = ops[open[depth]];
        if (c == '$' && is_ascii_ident_start(p[1])) {
            const char* s = ++p;
            while (is_ascii_ident_continue(*p)) ++p;
            ops[last[depth]].next = static_cast<std::uint32_t>(ops.size);
            last[depth] = ops.size;
            std::uint32_t len = static_cast<std::uint32_t>(p - s);
            // Names hashed to one bit each: a template where two may be the same copies every hole.
            std::uint64_t bit = std::uint64_t(1) << ((static_cast<unsigned char>(*s) * 31u + len) & 63);
            if (names & bit) ops[0].joint = true;
            names |= bit;
            ++hole_count;
            push_op(ops, OP_HOLE, s, len);
            continue;
        }
        ++parent.len;
        if (is_ascii_ident_start(c) || is_digit(c) || c == '"') {
            const char* s = p;
            if (c != '"') {
                while (is_ascii_ident_continue(*p)) ++p;
            } else {
                for (++p; *p && *p != '"';) p += (*p == '\\' && p[1]) ? 2 : 1;
                if (*p) ++p;
            }
            bool ident = is_ascii_ident_start(c);
            auto len = static_cast<std::uint32_t>(p - s);
            if (len > Str::INLINE) {
                push_op(ops, ident ? OP_IDENT : OP_LITERAL, s, len);
            } else {
                // Text this short is kept inline: the tree owns nothing.
                TokenTree* t = run_slot(ops);
                t->kind = ident ? TokenKind::Ident : TokenKind::Literal;
                t->valid = true;             // ASCII identifier characters, never raw: the output check can skip it
                new (&t->text) Str(s, len);  // over the blank text, which owns nothing
            }
        } else if (c == '(' || c == '{' || c == '[') {
            ++p;
            if (++depth == MAX_NESTING) internal_error("internal error: template nested too deeply");
            open[depth] = last[depth] = ops.size;
            close[depth] = c == '(' ? ')' : c == '{' ? '}' : ']';
            Op& o = push_op(ops, OP_OPEN);
            o.ch = c;
            o.holes = hole_count;
        } else if (is_punct_char(c)) {
            ++p;
            TokenTree* t = run_slot(ops);  // a blank tree is punctuation
            t->ch = c;
            // Joint when the next character continues the operator, or for the `'` of a lifetime.
            // A `$` that opens a hole is not an operator character.
            bool joint = c == '\'' || (is_punct_char(*p) && !(*p == '$' && is_ascii_ident_start(p[1])));
            t->spacing = joint ? Spacing::Joint : Spacing::Alone;
        } else {
            internal_error("internal error: bad template character");
        }
    }
}

// Templates are the engine's own string literals, so a template's address names it: each
// thread lexes each one once. Past three quarters full the table stops taking new ones
// and the rest are lexed per call, as before.
struct Lexed {
    const char* tmpl = nullptr;
    Ops ops;
};
constexpr std::size_t SLOTS = 256;
// A group built once and shared, kept for the thread (from malloc: the arena left).
struct Shared {
    Shared* next;
    TokenTree tree;
};
struct Cache {
    Lexed slots[SLOTS];
    std::size_t used = 0;
    Shared* shared = nullptr;
    ~Cache() {
        while (Shared* s = shared) {
            shared = s->next;
            s->tree.~TokenTree();
            release(s, sizeof(Shared));
        }
    }
    Ops scratch;  // for the template lexed per call, kept here so that no call makes and frees one
};
thread_local Cache cache;

Op* lexed(const char* tmpl) {
    Cache& c = cache;
    std::size_t i = static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(tmpl) * 0x9E3779B97F4A7C15ull) >> 56);
    for (;; i = (i + 1) % SLOTS) {
        Lexed& slot = c.slots[i];
        if (slot.tmpl == tmpl) return slot.ops.data;
        if (slot.tmpl) continue;
        if (4 * c.used >= 3 * SLOTS) break;
        slot.ops.size = 0;
        lex(tmpl, slot.ops, true);
        slot.tmpl = tmpl;
        ++c.used;
        return slot.ops.data;
    }
    // One at a time: filling a template in quotes no other.
    c.scratch.size = 0;
    lex(tmpl, c.scratch, false);
    return c.scratch.data;
}

const Hole& find_hole(std::initializer_list<Hole> holes, Op& o) {
    const Hole* list = holes.begin();
    for (std::uint32_t i = 0; i < holes.size(); ++i) {
        const Hole& h = list[i];
        if (h.name == o.seen || (cstd::strncmp(h.name, o.text, o.len) == 0 && h.name[o.len] == 0)) {
            o.holes = i;
            o.seen = h.name;
            return h;
        }
    }
    // Templates are the engine's own text: a missing hole is a bug in the engine.
    internal_error("internal error: a template hole is not filled");
}

// The trees the group opened at `ops[at]` holds directly, holes' contents counted.
std::size_t group_size(Op* ops, std::size_t at, std::initializer_list<Hole> holes) {
    std::size_t n = ops[at].len;
    for (std::uint32_t i = ops[at].next; i != 0; i = ops[i].next) {
        // A template's holes come in the same order at every call, and their names are
        // string literals: most often the hole is where it was found last, by the same name.
        Op& o = ops[i];
        const Hole* h = o.holes < holes.size() && holes.begin()[o.holes].name == o.seen ? holes.begin() + o.holes
                                                                                        : &find_hole(holes, o);
        n += h->kind & 1 ? 1 : static_cast<const TokenStream*>(h->tokens)->size();
    }
    return n;
}

// A blank tree the thread keeps (the arena left: from malloc).
TokenTree& new_shared() {
    auto* s = static_cast<Shared*>(allocate(sizeof(Shared)));
    s->next = cache.shared;
    cache.shared = s;
    return *new (&s->tree) TokenTree();
}

Delimiter delimiter(char open) {
    return open == '(' ? Delimiter::Parenthesis : open == '{' ? Delimiter::Brace : Delimiter::Bracket;
}

// Fills in the group opened at `ops[at]` into `out`, with room made first (reserve at
// least doubles, so a stream quoted into again and again stays linear); returns the
// index after its CLOSE. Recursion follows the template's own nesting, which the
// engine's text bounds.
std::size_t fill(Op* ops, std::size_t at, TokenStream& out, std::initializer_list<Hole> holes, Span span) {
    out.trees.reserve(out.size() + group_size(ops, at, holes));
    for (std::size_t i = at + 1;;) {
        Op& o = ops[i++];
        switch (o.kind) {
            case OP_CLOSE:
                return i;
            case OP_IDENT:
            case OP_LITERAL: {
                TokenTree& t = out.trees.emplace_back();
                t.kind = o.kind == OP_IDENT ? TokenKind::Ident : TokenKind::Literal;
                t.valid = true;  // ASCII identifier characters, never raw: the output check can skip it
                new (&t.text) Str(o.text, o.len);  // over the blank text, which owns nothing
                t.span = span;
                break;
            }
            case OP_RUN: {
                TokenTree* run = out.trees.append_bytes(&ops[i], o.len);
                i += o.len * TREE_OPS;
                if (span != CALL_SITE)
                    for (std::uint32_t k = 0; k < o.len; ++k) run[k].span = span;
                break;
            }
            case OP_HOLE: {
                // Found by `group_size` above, which left its place in the list.
                const Hole& h = holes.begin()[o.holes];
                // Spent tokens are not const: the caller gave them up (Hole's rvalue forms).
                void* tokens = const_cast<void*>(h.tokens);
                if (h.kind == 0 || (h.kind == 2 && ops[0].joint))
                    out.append(*static_cast<const TokenStream*>(tokens));
                else if (h.kind == 2)
                    out.trees.append_relocated(static_cast<TokenStream*>(tokens)->trees);
                else
                    out.trees.emplace_back(*static_cast<const TokenTree*>(tokens));
                break;
            }
            case OP_OPEN: {
                // A kept template's group without holes is built once per thread and then
                // shared at the call site's span: no group's contents are ever changed in
                // place. It outlives the call, so its memory comes from malloc.
                bool share = o.holes != 0 && span == CALL_SITE;
                if (share && o.shared) {
                    out.trees.emplace_back(*o.shared);
                    i = o.holes;
                    break;
                }
                void* held = share ? leave_arena() : nullptr;
                // Filled in where it stays, in room made above (the recursion fills only the
                // new box): no stream moved into the box, no pointer moved into the tree.
                TokenTree& t = share ? new_shared() : out.trees.emplace_back();
                t.kind = TokenKind::Group;
                t.delim = delimiter(o.ch);
                t.span = t.open = t.close = span;
                new (&t.inner) Rc<const TokenStream>(make_rc<const TokenStream>());  // over the blank one
                // The box is new and nothing else holds it yet: its stream may still change.
                i = fill(ops, i - 1, const_cast<TokenStream&>(*t.inner), holes, span);
                if (share) {
                    o.shared = &t;
                    enter_arena(held);
                    out.trees.push_back(t);  // into room made above: nothing allocated
                }
                break;
            }
        }
    }
}

}  // namespace

void quote_into(TokenStream& out, const char* tmpl, std::initializer_list<Hole> holes, Span span) {
    fill(lexed(tmpl), 0, out, holes, span);
}

TokenStream quote(const char* tmpl, std::initializer_list<Hole> holes, Span span) {
    TokenStream out;
    quote_into(out, tmpl, holes, span);
    return out;
}

}  // namespace faultline

#include "syntax/token.hpp"

#include "syntax/chars.hpp"
#include "syntax/cstd.hpp"

namespace faultline {

TokenTree::TokenTree()
    : kind(TokenKind::Punct),
      raw(false),
      valid(false),
      spacing(Spacing::Alone),
      ch(0),
      delim(Delimiter::None),
      span(CALL_SITE),
      open(CALL_SITE),
      close(CALL_SITE) {}
// Trees are copied more than anything else the engine does: as bytes, and then only what
// the tree owns (text that did not fit inline, the shared contents' count) taken up anew.
TokenTree::TokenTree(const TokenTree& other) {
    cstd::memcpy(static_cast<void*>(this), &other, sizeof(TokenTree));
    if (other.text.on_heap()) new (&text) Str(other.text);
    if (other.inner) new (&inner) Rc<const TokenStream>(other.inner);
}
TokenTree::TokenTree(TokenTree&& other) noexcept {
    // As bytes too; the other keeps its plain fields, as a member-wise move leaves them.
    cstd::memcpy(static_cast<void*>(this), &other, sizeof(TokenTree));
    new (&other.text) Str();
    new (&other.inner) Rc<const TokenStream>();
}
TokenTree& TokenTree::operator=(const TokenTree& other) {
    // Mostly into a new node's blank tree, which owns nothing to let go of, nor anything
    // `other` could lie in: copied over it.
    if (!inner && !text.on_heap() && this != &other) {
        new (this) TokenTree(other);
        return *this;
    }
    // Through the copy above, swapped in as bytes (a tree holds no pointer into itself):
    // the copy is made before this tree lets go of anything, since `other` may lie in it.
    TokenTree copy(other);
    unsigned char held[sizeof(TokenTree)];
    cstd::memcpy(held, static_cast<void*>(this), sizeof(TokenTree));
    cstd::memcpy(static_cast<void*>(this), &copy, sizeof(TokenTree));
    cstd::memcpy(static_cast<void*>(&copy), held, sizeof(TokenTree));
    return *this;
}
TokenTree& TokenTree::operator=(TokenTree&& other) noexcept {
    if (this != &other) {
        this->~TokenTree();
        new (this) TokenTree(faultline::move(other));
    }
    return *this;
}
TokenTree::~TokenTree() = default;

void TokenStream::append(const TokenStream& other) {
    std::size_t n = other.size();
    trees.reserve(trees.size() + n);
    // Read after the room is made: `other` may be this stream, whose first `n` trees are
    // then copied behind themselves.
    const TokenTree* from = other.trees.begin();
    TokenTree* to = trees.end();
    for (std::size_t i = 0; i < n; ++i) {
        new (to + i) TokenTree(from[i]);
        trees.count_built(1);
    }
}

TokenStream::~TokenStream() {
    // Inside a derive call the arena frees every block when the call ends, and trees own
    // nothing but memory: walking them only to give their blocks back was a seventh of
    // the engine's run. Shared groups keep a count too high, which nothing reads but this.
    if (in_arena()) {
        trees.abandon();
        return;
    }
    // Only contents that nothing else shares are taken apart here; a shared group just
    // loses a reference. The work list takes over this stream's groups, and each stream
    // popped off it dies while the list holds its inner groups too, so that stream's own
    // destructor finds them shared and does not descend.
    Vec<Rc<const TokenStream>> doomed;
    auto take = [&doomed](Rc<const TokenStream>&& inner) {
        // Out of memory: `inner` is untouched and goes the recursive way.
        if (doomed.try_reserve_one()) doomed.push_back(faultline::move(inner));
    };
    for (auto& t : trees)
        if (t.inner && t.inner.use_count() == 1) take(faultline::move(t.inner));
    while (!doomed.empty()) {
        Rc<const TokenStream> s = faultline::move(doomed.back());
        doomed.pop_back();
        for (const auto& t : s->trees)
            if (t.inner && t.inner.use_count() == 1) take(Rc<const TokenStream>(t.inner));
    }
}

TokenTree make_ident(Str text, Span span, bool raw) {
    TokenTree t;
    t.kind = TokenKind::Ident;
    t.text = faultline::move(text);
    t.raw = raw;
    t.span = span;
    return t;
}

TokenTree make_ident(const char* text, Span span, bool raw) {
    TokenTree t;
    t.kind = TokenKind::Ident;
    t.text = text;
    t.raw = raw;
    t.span = span;
    return t;
}

TokenTree make_punct(char ch, Spacing spacing, Span span) {
    TokenTree t;
    t.kind = TokenKind::Punct;
    t.ch = ch;
    t.spacing = spacing;
    t.span = span;
    return t;
}

TokenTree make_literal(Str text, Span span) {
    TokenTree t;
    t.kind = TokenKind::Literal;
    t.text = faultline::move(text);
    t.span = span;
    return t;
}

TokenTree make_group(Delimiter delim, TokenStream stream, Span span) {
    return make_group(delim, faultline::move(stream), span, span, span);
}

TokenTree make_group(Delimiter delim, TokenStream stream, Span span, Span open, Span close) {
    TokenTree t;
    t.kind = TokenKind::Group;
    t.delim = delim;
    t.span = span;
    t.open = open;
    t.close = close;
    new (&t.inner) Rc<const TokenStream>(make_rc<const TokenStream>(faultline::move(stream)));  // over the blank one
    return t;
}

namespace {

// Prints `count` trees from `first`, groups through an explicit stack so that deep
// nesting cannot overflow the call stack.
void print(const TokenTree* first, std::size_t count, Str& out) {
    static const char* const OPEN[] = {"(", "{", "[", ""};
    static const char* const CLOSE[] = {")", "}", "]", ""};
    struct Level {
        const TokenTree* trees;
        std::size_t count;
        std::size_t next;
        char last;               // kind of the last tree printed: 'p' punctuation, '\'' apostrophe, 0 other
        const TokenTree* group;  // null for the outermost level
    };
    Vec<Level> stack;
    stack.push_back(Level{first, count, 0, 0, nullptr});
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next == top.count) {
            const TokenTree* g = top.group;
            stack.pop_back();
            if (g) {
                if (g->delim == Delimiter::Brace && !g->stream().empty()) out += ' ';
                out += CLOSE[static_cast<int>(g->delim)];
            }
            continue;
        }
        const TokenTree& t = top.trees[top.next];
        // Punctuation glues to punctuation, and `'` to its lifetime name, whatever the
        // spacing: the text must not depend on how the source was laid out.
        bool attach = (top.last == 'p' && t.is_punct() && t.ch != '\'') || (top.last == '\'' && t.is_ident());
        if (top.next != 0 && !attach) out += ' ';
        ++top.next;
        top.last = 0;
        switch (t.kind) {
            case TokenKind::Ident:
                if (t.raw) out += "r#";
                out += t.text;
                break;
            case TokenKind::Literal:
                out += t.text;
                break;
            case TokenKind::Punct:
                out += t.ch;
                top.last = t.ch == '\'' ? '\'' : 'p';
                break;
            case TokenKind::Group: {
                out += OPEN[static_cast<int>(t.delim)];
                const TokenStream& inner = t.stream();
                if (t.delim == Delimiter::Brace && !inner.empty()) out += ' ';
                stack.push_back(Level{inner.trees.data(), inner.size(), 0, 0, &t});  // `top` is stale now
                break;
            }
        }
    }
}

// The reserved words by length, each run of a length's words in one string: a word is
// compared only with the few of its own length. Every identifier the parser meets asks.
const char* const KEYWORDS_BY_LENGTH[] = {
    "",
    "_",
    "asdofnifin",
    "boxdynforletmodmutpubreftryuse",
    "elseenumimplloopmoveprivSelfselftruetype",
    "asyncawaitbreakconstcratefalsefinalmacromatchsupertraitwherewhileyield",
    "becomeexternreturnstaticstructtypeofunsafe",
    "unsizedvirtual",
    "abstractcontinueoverride",
};

}  // namespace

Str to_text(const TokenStream& stream) {
    Str out;
    print(stream.trees.data(), stream.size(), out);
    return out;
}

bool is_keyword(const Str& text) {
    std::size_t n = text.size();
    if (n == 0 || n >= sizeof(KEYWORDS_BY_LENGTH) / sizeof(KEYWORDS_BY_LENGTH[0])) return false;
    const char* c = text.data();
    for (const char* k = KEYWORDS_BY_LENGTH[n]; *k; k += n)
        if (*k == *c && cstd::memcmp(k, c, n) == 0) return true;
    return false;
}

bool is_raw_forbidden(const Str& text) {
    return text == "self" || text == "Self" || text == "super" || text == "crate" || text == "_";
}

bool is_ordinary_ident(const TokenTree& tree) {
    if (!tree.is_ident()) return false;
    return tree.raw || !is_keyword(tree.text);
}

namespace {

// Every identifier of every output is checked, byte by byte: one load per byte. Bit 0:
// may start one (is_ident_start_byte), bit 1: may continue one (is_ident_continue_byte).
// Written out: computing it at compile time cost every clean build 17 M instructions.
// clang-format off
const unsigned char IDENT_BYTES[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0,
    0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 3,
    0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
};
// clang-format on
constexpr unsigned char IDENT_START = 1;
constexpr unsigned char IDENT_NEXT = 2;

}  // namespace

bool is_valid_ident(const Str& text, bool raw) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    if (n == 0 || !(IDENT_BYTES[p[0]] & IDENT_START)) return false;
    for (std::size_t i = 1; i < n; ++i)
        if (!(IDENT_BYTES[p[i]] & IDENT_NEXT)) return false;
    if (raw && is_raw_forbidden(text)) return false;
    return true;
}

}  // namespace faultline

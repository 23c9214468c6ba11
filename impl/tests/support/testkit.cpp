#include "testkit.hpp"

namespace faultline {
namespace testkit {

TokenStream tokens(const std::string& source) { return Source(source).lexed.tokens; }

std::string canon(const std::string& source) { return to_text(tokens(source)); }

TokenStream with_invisible_groups(const TokenStream& tokens) {
    TokenStream out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const TokenTree& t = tokens.trees[i];
        bool marker = t.is_punct('$') && i + 1 < tokens.size() && tokens.trees[i + 1].is_group() &&
                      tokens.trees[i + 1].delim == Delimiter::Parenthesis;
        if (marker) {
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

Source::Source(std::string source) : text(std::move(source)) {
    LexResult r = lex(text);
    if (!r.ok) throw std::runtime_error("lex error: " + r.message + " in: " + text);
    lexed = std::move(r.output);
}

std::string Source::slice(Span first, Span last) const {
    if (first == CALL_SITE || last == CALL_SITE || first >= lexed.ranges.size() || last >= lexed.ranges.size())
        return "<call site>";
    std::size_t b = lexed.ranges[first].begin, e = lexed.ranges[last].end;
    if (e < b) return "<reversed>";
    return text.substr(b, e - b);
}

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
            stack.push_back(Level{&t.stream(), 0, t.delim, TokenStream{}});
        } else {
            top.out.push(t);
            top.out.trees.back().span = span;
        }
    }
}

}  // namespace testkit
}  // namespace faultline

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

}  // namespace testkit
}  // namespace faultline

#include "testkit.hpp"

namespace faultline {
namespace testkit {

TokenStream tokens(const std::string& source) { return Source(source).lexed.tokens; }

std::string canon(const std::string& source) { return to_text(tokens(source)); }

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

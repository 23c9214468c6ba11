#include "syntax/quote.hpp"

#include "syntax/chars.hpp"

#include <cstring>
#include <stdexcept>

namespace faultline {
namespace {

bool is_punct_char(char c) { return c != 0 && std::strchr("+-*/%^!&|=<>@.,;:#$?~'", c) != nullptr; }

struct TemplateReader {
    const char* p;
    std::initializer_list<Hole> holes;
    Span span;

    const Hole& hole(const std::string& name) {
        for (const Hole& h : holes)
            if (name == h.name) return h;
        // Templates are the engine's own text: a missing hole is a bug in the engine.
        throw std::logic_error("internal error: template hole $" + name + " is not filled");
    }

    // Reads until the closing delimiter `close` (0 for the end of the template).
    void read(TokenStream& out, char close) {
        for (;;) {
            while (*p == ' ' || *p == '\n' || *p == '\t') ++p;
            char c = *p;
            if (c == close) {
                if (c) ++p;
                return;
            }
            if (c == 0) throw std::logic_error("internal error: unbalanced template");
            if (c == '$' && is_ascii_ident_start(p[1])) {
                const char* s = ++p;
                while (is_ascii_ident_continue(*p)) ++p;
                const Hole& h = hole(std::string(s, p));
                if (h.stream)
                    out.append(*h.stream);
                else
                    out.push(*h.tree);
            } else if (is_ascii_ident_start(c)) {
                const char* s = p;
                while (is_ascii_ident_continue(*p)) ++p;
                out.push(make_ident(std::string(s, p), span));
            } else if (is_digit(c)) {
                const char* s = p;
                while (is_ascii_ident_continue(*p)) ++p;
                out.push(make_literal(std::string(s, p), span));
            } else if (c == '"') {
                const char* s = p++;
                while (*p && *p != '"') p += (*p == '\\' && p[1]) ? 2 : 1;
                if (*p) ++p;
                out.push(make_literal(std::string(s, p), span));
            } else if (c == '(' || c == '{' || c == '[') {
                ++p;
                TokenStream inner;
                read(inner, c == '(' ? ')' : c == '{' ? '}' : ']');
                Delimiter d = c == '(' ? Delimiter::Parenthesis : c == '{' ? Delimiter::Brace : Delimiter::Bracket;
                out.push(make_group(d, std::move(inner), span));
            } else if (is_punct_char(c)) {
                ++p;
                // Joint when the next character continues the operator, or for the `'` of a lifetime.
                // A `$` that opens a hole is not an operator character.
                bool joint = c == '\'' || (is_punct_char(*p) && !(*p == '$' && is_ascii_ident_start(p[1])));
                out.push(make_punct(c, joint ? Spacing::Joint : Spacing::Alone, span));
            } else {
                throw std::logic_error(std::string("internal error: bad template character ") + c);
            }
        }
    }
};

}  // namespace

void quote_into(TokenStream& out, const char* tmpl, std::initializer_list<Hole> holes, Span span) {
    TemplateReader reader{tmpl, holes, span};
    reader.read(out, 0);
}

TokenStream quote(const char* tmpl, std::initializer_list<Hole> holes, Span span) {
    TokenStream out;
    quote_into(out, tmpl, holes, span);
    return out;
}

}  // namespace faultline

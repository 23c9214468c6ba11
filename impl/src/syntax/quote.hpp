// Templates of generated code written as the Rust they produce, with `$NAME` holes filled
// by token streams:
//
//     quote("impl $IMPL std::error::Error for $TY {}", {{"IMPL", g}, {"TY", name}})
//
// Template tokens take the span given; hole tokens keep their own.
#pragma once

#include <initializer_list>
#include <string>

#include "syntax/token.hpp"

namespace faultline {

struct Hole {
    const char* name;
    TokenStream tokens;
    Hole(const char* n, TokenStream t) : name(n), tokens(std::move(t)) {}
    Hole(const char* n, TokenTree t) : name(n) { tokens.push(std::move(t)); }
};

TokenStream quote(const char* tmpl, std::initializer_list<Hole> holes = {}, Span span = CALL_SITE);
// Appends to `out`.
void quote_into(TokenStream& out, const char* tmpl, std::initializer_list<Hole> holes = {}, Span span = CALL_SITE);

// `'name` as two tokens: a joint apostrophe and the identifier.
TokenStream lifetime_tokens(const std::string& name, Span span = CALL_SITE);

}  // namespace faultline

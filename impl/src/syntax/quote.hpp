// Templates of generated code written as the Rust they produce, with `$NAME` holes filled
// by token streams:
//
//     quote("impl $IMPL std::error::Error for $TY {}", {{"IMPL", g}, {"TY", name}})
//
// Template tokens take the span given; hole tokens keep their own. A template is a string
// literal: each thread reads one once and keys what it read by the literal's address.
#pragma once

#include <initializer_list>

#include "syntax/token.hpp"

namespace faultline {

// Refers to its tokens rather than holding a copy: holes live only for the call they are
// written in, and arguments made on the spot live as long (to the end of that statement).
struct Hole {
    const char* name;
    const TokenStream* stream = nullptr;
    const TokenTree* tree = nullptr;
    Hole(const char* n, const TokenStream& t) : name(n), stream(&t) {}
    Hole(const char* n, const TokenTree& t) : name(n), tree(&t) {}
};

TokenStream quote(const char* tmpl, std::initializer_list<Hole> holes = {}, Span span = CALL_SITE);
// Appends to `out`.
void quote_into(TokenStream& out, const char* tmpl, std::initializer_list<Hole> holes = {}, Span span = CALL_SITE);

}  // namespace faultline

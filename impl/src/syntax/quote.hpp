// Templates of generated code written as the Rust they produce, with `$NAME` holes filled
// by token streams:
//
//     quote("impl $IMPL std::error::Error for $TY {}", {{"IMPL", g}, {"TY", name}})
//
// Template tokens take the span given; hole tokens keep their own. A template is a string
// literal: each thread reads one once and keys what it read by the literal's address.
#pragma once

#include "syntax/token.hpp"

namespace faultline {

// Refers to its tokens rather than holding a copy: holes live only for the call they are
// written in, and arguments made on the spot live as long (to the end of that statement).
// Tokens the caller is done with (a temporary, or `faultline::move`d) are moved into place
// instead of copied where the template names their hole once; they are left empty. Names,
// like templates, are string literals: a name is known again by its address.
struct Hole {
    const char* name;
    const void* tokens;
    unsigned char kind;  // bit 0: a tree, not a stream; bit 1: spent, the caller gave it up
    Hole(const char* n, const TokenStream& t) : name(n), tokens(&t), kind(0) {}
    Hole(const char* n, TokenStream&& t) : name(n), tokens(&t), kind(2) {}
    Hole(const char* n, const TokenTree& t) : name(n), tokens(&t), kind(1) {}
};

TokenStream quote(const char* tmpl, std::initializer_list<Hole> holes = {}, Span span = CALL_SITE);
// Appends to `out`.
void quote_into(TokenStream& out, const char* tmpl, std::initializer_list<Hole> holes = {}, Span span = CALL_SITE);

}  // namespace faultline

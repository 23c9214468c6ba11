// Source text in, tokens out: what the tests and tools build their inputs from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "lexer.hpp"
#include "syntax/fault.hpp"
#include "syntax/token.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define FAULTLINE_TEST_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FAULTLINE_TEST_LSAN 1
#endif
#endif
#ifdef FAULTLINE_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace faultline {

// The engine's strings in test messages and gtest's printouts.
inline std::ostream& operator<<(std::ostream& out, const Str& text) { return out.write(text.data(), text.size()); }
inline std::ostream& operator<<(std::ostream& out, StrView text) { return out.write(text.data(), text.size()); }

// The shim's input form (`bridge.hpp`), written here as the shim writes it, for tests and
// tools to hand the engine: in a buffer from malloc, `*length` bytes (null when memory is
// exhausted). The walk also points `*invalid_ident` (null on entry) at the first
// identifier the shim could not rebuild, as the engine's answer walk does. The form carries
// no spans: the engine reads the trees back with the spans `in_shim_order` gives them.
std::uint8_t* encode_tokens(const TokenStream& stream, std::size_t* length, const TokenTree** invalid_ident);
// The same bytes in an array.
Vec<std::uint8_t> encode_tokens(const TokenStream& stream);

namespace testkit {

// A copy of `stream` with its spans numbered as the shim's table holds them, which is how
// the engine reads the input form back: 1 up (0 is the call site), in document order, a
// group's whole, opening and closing spans before its trees.
TokenStream in_shim_order(const TokenStream& stream);

// The answer's form (`encode_output`'s) read back, as the shim reads it in a build: a
// group's delimiters take its whole span. False when the bytes are not one answer.
bool decode_answer(const std::uint8_t* at, std::size_t length, TokenStream& out);

// The message of the fault `body` raises, or "" when it returns. What the engine had
// allocated when it faulted is not freed (outside an arena), so leak checking is off
// while it runs.
template <typename F>
std::string fault_of(F&& body) {
#ifdef FAULTLINE_TEST_LSAN
    __lsan_disable();
#endif
    const char* fault = run_guarded(body);
#ifdef FAULTLINE_TEST_LSAN
    __lsan_enable();
#endif
    return fault ? fault : "";
}

// Copy of `tree` (and of everything inside it) with every span set to `span`; for tests
// that build inputs at a known span.
TokenTree respan(const TokenTree& tree, Span span);
TokenStream respan(const TokenStream& stream, Span span);

// Lexes `source`; throws std::runtime_error with the lexer's message when it fails.
TokenStream tokens(const std::string& source);
// Canonical text of the tokens of `source`: the form expected outputs are compared in.
std::string canon(const std::string& source);

// `tokens` with every `$( ... )` turned into an invisible group of the tokens inside, at
// the parentheses' spans: how a macro's `$t:ty`, `$e:expr` or `$m:meta` fragment reaches a
// derive, which the lexer cannot produce from text.
TokenStream with_invisible_groups(const TokenStream& tokens);

// Keeps the source and its span table so a span index can be turned back into the text
// it covers (to check that an error points where it should).
struct Source {
    std::string text;
    LexOutput lexed;
    explicit Source(std::string source);
    // The source text from the start of `first` to the end of `last`.
    std::string slice(Span first, Span last) const;
};

// Visits every tree of `stream`, depth first, with its nesting depth (0 at the top),
// without recursing: the tests and fuzz targets walk streams nested a million deep.
// Stops at the first tree for which `visit` returns false, and says whether it did not.
template <typename Visit>
bool walk_trees(const TokenStream& stream, Visit visit) {
    Vec<std::pair<const TokenStream*, std::size_t>> stack{{&stream, 0}};
    while (!stack.empty()) {
        auto& top = stack.back();
        if (top.second == top.first->size()) {
            stack.pop_back();
            continue;
        }
        const TokenTree& t = top.first->trees[top.second++];
        if (!visit(t, stack.size() - 1)) return false;
        if (t.is_group()) stack.push_back({&t.stream(), 0});  // `top` is stale now
    }
    return true;
}

}  // namespace testkit
}  // namespace faultline

// The C ABI entry the Rust shim calls: bytes in, bytes out, and nothing thrown across.
#include <cstdlib>
#include <cstring>
#include <new>

#include "bridge.hpp"
#include "entry.hpp"
#include "expand.hpp"
#include "syntax/parse.hpp"

namespace faultline {
namespace {

// Bad output would make the shim panic while it rebuilds tokens; catch it here with a
// message that says it is the derive's fault, not the user's. The output copies the
// user's tokens, nested as deep as they came, so the walk keeps its own stack.
bool output_is_valid(const TokenStream& stream, Str& why) {
    struct Level {
        const TokenStream* stream;
        std::size_t next;
    };
    Vec<Level> stack{{&stream, 0}};
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next == top.stream->size()) {
            stack.pop_back();
            continue;
        }
        const TokenTree& t = top.stream->trees[top.next++];
        if (t.is_ident() && !is_valid_ident(t.text, t.raw)) {
            why = "internal error: generated an invalid identifier `" + t.ident_text() + "`";
            return false;
        }
        if (t.is_group()) stack.push_back(Level{&t.stream(), 0});  // `top` is stale now
    }
    return true;
}

TokenStream expand_bytes(const std::uint8_t* input, std::size_t length) {
    Result<TokenStream> tokens = decode_tokens(input, length);
    if (!tokens.ok()) internal_error(tokens.error().message);
    TokenBuffer buffer(faultline::move(tokens).value());
    Parser parser(buffer.begin());
    Result<DeriveInput> parsed = syntax::parse_derive_input(parser);
    if (!parsed.ok()) return to_compile_error(parsed.error());
    return derive(parsed.value());
}

int hand_out(const TokenStream& tokens, std::uint8_t** output, std::size_t* output_len) {
    std::size_t n = encoded_size(tokens);
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(n));
    if (!buffer) return 2;
    encode_tokens(tokens, buffer);
    *output = buffer;
    *output_len = n;
    return 0;
}

int hand_out(const Vec<std::uint8_t>& bytes, std::uint8_t** output, std::size_t* output_len) {
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!buffer) return 2;
    if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    *output = buffer;
    *output_len = bytes.size();
    return 0;
}

int hand_out_message(const char* message, std::uint8_t** output, std::size_t* output_len) {
    std::size_t n = std::strlen(message);
    Vec<std::uint8_t> bytes(message, message + n);
    return hand_out(bytes, output, output_len) == 0 ? 1 : 2;
}

}  // namespace
}  // namespace faultline

extern "C" int faultline_derive_error(const std::uint8_t* input, std::size_t input_len, std::uint8_t** output,
                                      std::size_t* output_len) {
    using namespace faultline;
    *output = nullptr;
    *output_len = 0;
    try {
        TokenStream result = expand_bytes(input, input_len);
        Str why;
        if (!output_is_valid(result, why)) return hand_out_message(why.c_str(), output, output_len);
        return hand_out(result, output, output_len);
    } catch (const std::bad_alloc&) {
        return hand_out_message("internal error: out of memory in the derive", output, output_len);
    } catch (const InternalError& e) {
        return hand_out_message(e.what(), output, output_len);
    } catch (...) {
        return hand_out_message("internal error: unknown failure in the derive", output, output_len);
    }
}

extern "C" void faultline_free(std::uint8_t* buffer) { std::free(buffer); }

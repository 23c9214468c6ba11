// The C ABI entry the Rust shim calls: bytes in, bytes out, and every fault of the derive
// turned into a message.
#include "bridge.hpp"
#include "entry.hpp"
#include "expand.hpp"
#include "syntax/cstd.hpp"
#include "syntax/parse.hpp"

namespace faultline {
namespace {

// Allocates nothing but the answer, so that it also serves after a fault.
int hand_out_message(const char* message, std::uint8_t** output, std::size_t* output_len) {
    std::size_t n = cstd::strlen(message);
    auto* buffer = static_cast<std::uint8_t*>(cstd::malloc(n == 0 ? 1 : n));
    if (!buffer) return 2;
    cstd::memcpy(buffer, message, n);
    *output = buffer;
    *output_len = n;
    return 1;
}

// Bad output would make the shim panic while it rebuilds tokens; it is caught here, in the
// walk that writes the answer, with a message that says it is the derive's fault.
int hand_out(const TokenStream& tokens, std::uint8_t** output, std::size_t* output_len) {
    const TokenTree* invalid = nullptr;
    std::size_t n = 0;
    std::uint8_t* buffer = encode_output(tokens, &n, &invalid);
    if (!buffer) return 2;
    if (invalid) {
        cstd::free(buffer);
        Str why = "internal error: generated an invalid identifier `" + invalid->ident_text() + "`";
        return hand_out_message(why.c_str(), output, output_len);
    }
    *output = buffer;
    *output_len = n;
    return 0;
}

struct Call {
    const std::uint8_t* input;
    std::size_t input_len;
    std::uint8_t** output;
    std::size_t* output_len;
    int status;
};

void derive_call(Call& call) {
    Result<TokenStream> tokens = decode_tokens(call.input, call.input_len);
    if (!tokens.ok()) {
        call.status = hand_out_message(tokens.error().message.c_str(), call.output, call.output_len);
        return;
    }
    // Each tree takes 7 bytes or more and each group's end one more entry for 15 bytes: room
    // for every entry of an item of ordinary size at once.
    TokenBuffer buffer(faultline::move(tokens).value(), call.input_len < 28 * 1024 ? call.input_len / 7 + 2 : 4096);
    Parser parser(buffer.begin());
    // The arena frees every block when the call ends, so the parsed input, the largest tree
    // the derive builds, is left to it rather than taken apart node by node.
    alignas(DeriveInput) unsigned char input_bytes[sizeof(DeriveInput)];
    DeriveInput& input = *new (input_bytes) DeriveInput;
    SyntaxError err;
    TokenStream result = syntax::derive_input_into(parser, input, err) ? derive(input) : to_compile_error(err);
    if (!in_arena()) input.~DeriveInput();
    call.status = hand_out(result, call.output, call.output_len);
}

}  // namespace
}  // namespace faultline

extern "C" int faultline_derive_error(const std::uint8_t* input, std::size_t input_len, std::uint8_t** output,
                                      std::size_t* output_len) {
    using namespace faultline;
    *output = nullptr;
    *output_len = 0;
    // Everything the derive allocates dies with the arena, a fault's leftovers too; the
    // answer is plain malloc, for the shim to free.
    ArenaScope arena;
    Call call{input, input_len, output, output_len, 2};
    auto body = [&call] { derive_call(call); };
    // A fault can come only before an answer is handed out: `output` is still empty here.
    if (const char* fault = run_guarded(body)) return hand_out_message(fault, output, output_len);
    return call.status;
}

extern "C" void faultline_free(std::uint8_t* buffer) { faultline::cstd::free(buffer); }

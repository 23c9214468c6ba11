// libFuzzer target: the whole derive through the C entry the shim calls, on the byte form
// the shim writes, with the output checked as the shim and the compiler will use it.
//
// The input is source text with a few control bytes the lexer never accepts, so that a
// short input can say what source text cannot:
//   0x01  opens an invisible (None-delimited) group, as the compiler wraps a macro fragment
//   0x02  closes it
//   0x03 e k c     the byte c, 2^(e % 19) + k times, at most 2^18 (deep nesting: far past any
//                  stack, while memory stays in bounds; most repeats are short, so it is quick)
//   0x04  closes every delimiter still open, innermost first
//   cmake -S impl -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DFAULTLINE_FUZZ=ON
//   ninja -C build/fuzz fuzz_entry && build/fuzz/fuzz_entry -max_len=4096 build/fuzz/corpus-entry
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "entry.hpp"
#include "expand.hpp"
#include "fuzz_support.hpp"
#include "parse_results.hpp"
#include "syntax/parse.hpp"

namespace {

constexpr std::size_t MAX_REPEAT = std::size_t(1) << 18;
constexpr std::size_t MAX_TEXT = std::size_t(8) << 20;

// Source text, and which of its bytes open an invisible group.
struct Expanded {
    std::string text;
    std::vector<bool> invisible;
};

bool expand(const std::uint8_t* data, std::size_t size, Expanded& out) {
    std::vector<char> open;  // closers owed, innermost last
    auto put = [&](std::uint8_t c) {
        if (out.text.size() >= MAX_TEXT) return false;
        if (c == 0x01) {
            out.invisible.resize(out.text.size() + 1);
            out.invisible[out.text.size()] = true;
            c = '(';
        } else if (c == 0x02) {
            c = ')';
        }
        if (c == '(') open.push_back(')');
        if (c == '[') open.push_back(']');
        if (c == '{') open.push_back('}');
        if ((c == ')' || c == ']' || c == '}') && !open.empty()) open.pop_back();
        out.text += static_cast<char>(c);
        return true;
    };
    for (std::size_t i = 0; i < size; ++i) {
        std::uint8_t c = data[i];
        if (c == 0x03) {
            if (size - i < 4) return false;
            std::size_t n = (std::size_t(1) << (data[i + 1] % 19)) + data[i + 2];
            if (n > MAX_REPEAT) n = MAX_REPEAT;
            for (std::size_t k = 0; k < n; ++k)
                if (!put(data[i + 3])) return false;
            i += 3;
        } else if (c == 0x04) {
            while (!open.empty()) {
                char closer = open.back();
                if (!put(static_cast<std::uint8_t>(closer))) return false;
            }
        } else if (!put(c)) {
            return false;
        }
    }
    return true;
}

// Whether the lexer's tokens are ones the compiler could hand over: the lexer is more
// lenient than rustc in a few corners (a lifetime named by digits), and what the
// compiler would never send is not the derive's to survive.
bool compiler_could_send(const faultline::TokenStream& tokens) {
    using namespace faultline;
    return testkit::walk_trees(
        tokens, [](const TokenTree& t, std::size_t) { return !t.is_ident() || is_valid_ident(t.text, t.raw); });
}

// `::core::compile_error!` at the top level of the output, where only the derive puts it.
std::size_t top_level_errors(const faultline::TokenStream& out) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        if (out.trees[i].is_ident("compile_error") && out.trees[i + 1].is_punct('!') && i >= 3 &&
            out.trees[i - 1].is_punct(':') && out.trees[i - 3].is_ident("core"))
            ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace faultline;
    Expanded source;
    if (!expand(data, size, source)) return 0;
    LexResult lexed = lex(source.text);
    if (!lexed.ok || !compiler_could_send(lexed.output.tokens)) return 0;
    std::uint32_t spans = 0;
    std::vector<std::uint8_t> bytes = fuzz::encode_as_shim(lexed.output, source.invisible, spans);

    std::uint8_t* out = nullptr;
    std::size_t out_len = 0;
    int status = faultline_derive_error(bytes.data(), bytes.size(), &out, &out_len);
    std::vector<std::uint8_t> output(out, out + out_len);
    faultline_free(out);
    // Every input here is a well-formed token stream, so anything but success is an
    // internal fault: the compiler would report a panicking derive.
    if (status != 0) fuzz::fail("status " + std::to_string(status) + ": " + std::string(output.begin(), output.end()));

    TokenStream result;
    fuzz::check_output(output, spans, result);

    // A failed input gives one error first and then only the fallback items; a good one
    // gives no error. The engine is asked again, directly, which of the two it is.
    Result<TokenStream> decoded = decode_tokens(bytes.data(), bytes.size());
    TokenBuffer buffer(std::move(decoded).value());
    Parser parser(buffer.begin());
    Result<DeriveInput> parsed = syntax::parse_derive_input(parser);
    bool failed = !parsed.ok() || !try_expand(parsed.value()).ok();
    std::size_t errors = top_level_errors(result);
    if (failed && (errors != 1 || !result.trees[5].is_ident("compile_error")))
        fuzz::fail("a failed derive must start with its one compile_error!");
    if (failed && parsed.ok() && result.size() == 8) fuzz::fail("a failed derive lost its fallback items");
    if (!parsed.ok() && result.size() != 8) fuzz::fail("an unparsable input must give the error alone");
    if (!failed && errors != 0) fuzz::fail("a successful derive emitted compile_error!");
    return 0;
}

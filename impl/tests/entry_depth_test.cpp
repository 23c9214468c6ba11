// The C entry on input nested a million levels deep, on a thread with the 8 MiB stack the
// compiler runs proc macros on: every place that copies the user's tokens into the output,
// and places that reject them, come back as a result, never as a crash.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bridge.hpp"
#include "entry.hpp"
#include "testkit.hpp"

namespace faultline {
namespace {

// Far past what any stack holds one frame per level in: the first case takes a million,
// the rest a quarter of that, which keeps the test quick and still overflows a recursion.
constexpr std::size_t DEPTH = 1000000;
constexpr std::size_t QUARTER = DEPTH / 4;

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t SANITIZER_SCALE = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t SANITIZER_SCALE = 4;
#else
constexpr std::size_t SANITIZER_SCALE = 1;
#endif
#else
constexpr std::size_t SANITIZER_SCALE = 1;
#endif
// AddressSanitizer frames are several times larger; the depth the stack must not grow
// with is the same.
constexpr std::size_t COMPILER_STACK = (std::size_t(8) << 20) * SANITIZER_SCALE;

// `inner` wrapped in `depth` groups, built inside out.
TokenStream nest(Delimiter delim, TokenStream inner, std::size_t depth) {
    for (std::size_t i = 0; i < depth; ++i) {
        TokenStream outer;
        outer.push(make_group(delim, std::move(inner)));
        inner = std::move(outer);
    }
    return inner;
}

// `source` with the identifier `HOLE` replaced by `fill`. The templates are shallow.
TokenStream plug(const TokenStream& source, const TokenStream& fill) {
    TokenStream out;
    for (const TokenTree& t : source.trees) {
        if (t.is_ident("HOLE"))
            out.append(fill);
        else if (t.is_group())
            out.push(make_group(t.delim, plug(t.stream(), fill), t.span, t.open, t.close));
        else
            out.push(t);
    }
    return out;
}

std::size_t depth_of(const TokenStream& stream) {
    std::size_t deepest = 0;
    testkit::walk_trees(stream, [&deepest](const TokenTree& t, std::size_t depth) {
        if (t.is_group() && depth + 1 > deepest) deepest = depth + 1;
        return true;
    });
    return deepest;
}

struct Call {
    Vec<std::uint8_t> input;
    int status = -1;
    Vec<std::uint8_t> output;
};

void* call_entry(void* arg) {
    auto* call = static_cast<Call*>(arg);
    std::uint8_t* out = nullptr;
    std::size_t out_len = 0;
    call->status = faultline_derive_error(call->input.data(), call->input.size(), &out, &out_len);
    call->output.assign(out, out + out_len);
    faultline_free(out);
    return nullptr;
}

// Runs the entry on its own thread with the compiler's stack size.
Call run_on_compiler_stack(const TokenStream& input) {
    Call call;
    call.input = encode_tokens(input);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, COMPILER_STACK);
    pthread_t thread;
    EXPECT_EQ(pthread_create(&thread, &attr, call_entry, &call), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return call;
}

TEST(EntryDepth, AMillionLevelsComeBackAsAResult) {
    struct Case {
        const char* source;  // `HOLE` is where the nesting goes
        Delimiter delim;
        const char* leaf;
        bool error;  // whether the derive reports an error rather than succeeds
        std::size_t depth;
    };
    const Case cases[] = {
        // Copied into the output: arguments after the format string,
        {"#[error(\"{}\", HOLE)] struct S(u32);", Delimiter::Parenthesis, ".0", false, DEPTH},
        {"#[error(\"{}\", HOLE)] struct S(u32);", Delimiter::None, ".0", false, QUARTER},
        // array lengths in `#[from]` types and in where clauses,
        {"enum E { #[error(\"e\")] A(#[from] [u8; HOLE]) }", Delimiter::Brace, "1", false, QUARTER},
        {"#[error(\"w\")] struct W<T> where [T; HOLE]: Sized { x: T }", Delimiter::Parenthesis, "1", false, QUARTER},
        // const-generic block arguments in a type that gets an inferred bound.
        {"#[error(\"{0}\")] struct C<T>(Wrap<T, HOLE>);", Delimiter::Brace, "1", false, QUARTER},
        // Rejected: a helper attribute's arguments, and a type too deep to take apart.
        {"#[error(\"s\")] struct S(#[source(HOLE)] std::io::Error);", Delimiter::Bracket, "x", true, QUARTER},
        {"#[error(\"t\")] struct T(HOLE);", Delimiter::None, "u8", true, QUARTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        TokenStream input = plug(testkit::tokens(c.source), nest(c.delim, testkit::tokens(c.leaf), c.depth));
        Call call = run_on_compiler_stack(input);
        ASSERT_EQ(call.status, 0) << std::string(call.output.begin(), call.output.end());
        TokenStream out;
        ASSERT_TRUE(testkit::decode_answer(call.output.data(), call.output.size(), out));
        bool is_error = out.size() > 5 && out.trees[5].is_ident("compile_error");
        EXPECT_EQ(is_error, c.error) << to_text(out).substr(0, 300);
        // A success hands the nested tokens on, all the way down.
        if (!c.error) {
            EXPECT_GE(depth_of(out), c.depth);
        }
    }
}

}  // namespace
}  // namespace faultline

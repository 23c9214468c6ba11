// Expansion speed of the engine alone: parse + model + validate + generate, per derive,
// on a few representative inputs. The compiler's own work on the output dwarfs this, so
// the figure to watch is that it stays in microseconds and grows linearly with input.
//   cmake -S bench -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build/bench bench_expand
//   build/bench/bench_expand
#include "expand.hpp"

#include <chrono>
#include <cstdio>
#include <string>

#include "parse_results.hpp"
#include "syntax/parse.hpp"
#include "testkit.hpp"

namespace {

std::string big_enum(int variants) {
    std::string s = "enum Big<T> {";
    for (int i = 0; i < variants; ++i) {
        s += "#[error(\"variant " + std::to_string(i) + " failed: {code:#x} at {path:?}, {0}\", .0)]";
        s += "V" + std::to_string(i) + " { #[source] inner: Box<T>, code: u32, path: String },";
    }
    return s + "}";
}

double time_per_derive(const std::string& source, int iterations) {
    using namespace faultline;
    TokenStream tokens = testkit::tokens(source);
    auto start = std::chrono::steady_clock::now();
    std::size_t sink = 0;
    for (int i = 0; i < iterations; ++i) {
        TokenBuffer buffer(tokens);
        Parser parser(buffer.begin());
        Result<DeriveInput> input = syntax::parse_derive_input(parser);
        if (!input.ok()) {
            std::fprintf(stderr, "parse failed: %s\n", input.error().message.c_str());
            return -1;
        }
        sink += derive(input.value()).size();
    }
    auto end = std::chrono::steady_clock::now();
    if (sink == 0) std::fprintf(stderr, "no output\n");
    return std::chrono::duration<double, std::micro>(end - start).count() / iterations;
}

}  // namespace

int main() {
    struct Case {
        const char* name;
        std::string source;
        int iterations;
    };
    const Case cases[] = {
        {"struct, 2 fields",
         "#[error(\"failed to read {path}\")] struct E { path: String, #[source] e: std::io::Error }", 20000},
        {"transparent generic", "#[error(transparent)] struct Wrap<E>(E);", 20000},
        {"enum, 10 variants", big_enum(10), 2000},
        {"enum, 100 variants", big_enum(100), 200},
        {"enum, 1000 variants", big_enum(1000), 20},
    };
    for (const Case& c : cases)
        std::printf("%-22s %10.1f us per derive\n", c.name, time_per_derive(c.source, c.iterations));
}

// Growth of one derive's cost with the size of its input: each shape at n and at 10n
// items, through the C entry the shim calls (codec, parse, model, validate, generate,
// output check). Linear growth shows as a ratio near 10; the sets that grow per item
// once made it near 100. The figures are in bench/README.md.
//   cmake -S bench -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build/bench bench_growth
//   build/bench/bench_growth
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bridge.hpp"
#include "entry.hpp"
#include "testkit.hpp"

namespace {

std::string n_str(int i) { return std::to_string(i); }

// One struct, `n` named fields, a message naming every tenth of them.
std::string fields(int n) {
    std::string msg, body;
    for (int i = 0; i < n; ++i) {
        if (i % 10 == 0) msg += "{f" + n_str(i) + "} ";
        body += "f" + n_str(i) + ": u32, ";
    }
    return "#[error(\"" + msg + "\")] struct S { " + body + "}";
}

// One enum, `n` variants, each with its own message, a source and a field it prints.
std::string variants(int n) {
    std::string body;
    for (int i = 0; i < n; ++i)
        body += "#[error(\"variant " + n_str(i) + ": {code}\")] V" + n_str(i) +
                " { #[source] inner: std::io::Error, code: u32 }, ";
    return "enum E { " + body + "}";
}

// One struct generic over `n` type parameters, each the type of a field the message
// prints, so every parameter gets its own inferred bound.
std::string generic_params(int n) {
    std::string params, msg, body;
    for (int i = 0; i < n; ++i) {
        params += "T" + n_str(i) + ", ";
        msg += "{f" + n_str(i) + "}";
        body += "f" + n_str(i) + ": T" + n_str(i) + ", ";
    }
    return "#[error(\"" + msg + "\")] struct G<" + params + "> { " + body + "}";
}

// One enum, `n` variants, each `#[from]` a different type.
std::string from_types(int n) {
    std::string body;
    for (int i = 0; i < n; ++i) body += "#[error(\"v\")] V" + n_str(i) + "(#[from] Cause" + n_str(i) + "), ";
    return "enum F { " + body + "}";
}

// The best of a few runs: the machine is shared, and the best run is the least disturbed.
double milliseconds(const std::string& source) {
    faultline::Vec<std::uint8_t> bytes = faultline::encode_tokens(faultline::testkit::tokens(source));
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        std::uint8_t* out = nullptr;
        std::size_t out_len = 0;
        auto start = std::chrono::steady_clock::now();
        int status = faultline_derive_error(bytes.data(), bytes.size(), &out, &out_len);
        auto end = std::chrono::steady_clock::now();
        faultline_free(out);
        if (status != 0) {
            std::fprintf(stderr, "derive failed with status %d\n", status);
            return -1;
        }
        double ms = std::chrono::duration<double, std::milli>(end - start).count();
        if (ms < best) best = ms;
    }
    return best;
}

}  // namespace

int main() {
    struct Shape {
        const char* name;
        std::string (*make)(int);
        int n;
    };
    const Shape shapes[] = {
        {"fields", fields, 3000},
        {"variants", variants, 1000},
        {"generic params", generic_params, 2000},
        {"#[from] types", from_types, 1000},
    };
    std::printf("%-16s %8s %10s %8s %10s %7s\n", "shape", "n", "ms", "10n", "ms", "ratio");
    for (const Shape& s : shapes) {
        double small = milliseconds(s.make(s.n));
        double large = milliseconds(s.make(10 * s.n));
        std::printf("%-16s %8d %10.1f %8d %10.1f %7.1f\n", s.name, s.n, small, 10 * s.n, large, large / small);
    }
}

// The engine's whole run per derive, through the C entry the shim calls (decode, parse,
// model, validate, generate, output check, encode), on the eight shapes bench/gen writes
// (as the compiler hands them over: without the `#[derive]` itself).
// Timing on a shared machine wobbles; instruction counts do not, so count them:
//   cmake -S bench -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build/bench bench_entry
//   valgrind --tool=callgrind --toggle-collect=faultline_derive_error build/bench/bench_entry 50
// and divide the instructions collected by 8 x the rounds (400 here). Without valgrind it
// prints the time per derive.
#include "entry.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bridge.hpp"
#include "testkit.hpp"

namespace {

const char* const SHAPES[] = {
    R"rs(#[error("failed to read {path:?} at offset {offset:#x} ({len} bytes)")]
pub struct ReadError8 {
    pub path: std::path::PathBuf,
    pub offset: u64,
    pub len: usize,
    #[source]
    pub cause: std::io::Error,
})rs",
    R"rs(pub enum ConfigError9 {
    #[error("line {line}: unknown key `{key}`")]
    UnknownKey { line: usize, key: String },
    #[error("invalid number {value:>8} in [{}]", .section)]
    BadNumber {
        value: String,
        section: String,
        #[source]
        source: std::num::ParseIntError,
    },
    #[error(transparent)]
    Read(#[from] ReadError8),
    #[error("missing section {0:?}")]
    Missing(&'static str),
})rs",
    R"rs(#[error("status {0} ({1:?}) after {} attempts", .2)]
pub struct Status10(pub u16, pub String, pub u32);)rs",
    R"rs(#[error("while {context}: {source}")]
pub struct Context11<E> {
    pub context: String,
    #[source]
    pub source: E,
})rs",
    R"rs(pub enum NetError12 {
    #[error("connect to {host}:{port} failed")]
    Connect {
        host: String,
        port: u16,
        #[source]
        source: std::io::Error,
    },
    #[error("timed out after {secs:.1}s")]
    Timeout { secs: f64 },
    #[error("bad status {code:03} from {url}", url = .url.to_uppercase())]
    BadStatus { code: u16, url: String },
    #[error("protocol: {0}")]
    Protocol(#[from] Status10),
})rs",
    R"rs(#[error(transparent)]
pub struct Opaque13(#[from] NetError12);)rs",
    R"rs(pub enum ParseError14<T: std::fmt::Debug> {
    #[error("expected {expected:?}, found {found:?}")]
    Mismatch { expected: T, found: T },
    #[error("unexpected end of input at byte {0}")]
    Eof(usize),
    #[error(transparent)]
    Config(#[from] ConfigError9),
    #[error("{msg} (code {code:<4})")]
    Custom { msg: String, code: i32 },
})rs",
    R"rs(#[error("permission denied for {user} (uid {uid:>5}, {})", .groups.len())]
pub struct Denied15 {
    pub user: String,
    pub uid: u32,
    pub groups: Vec<String>,
})rs",
};
constexpr int SHAPE_COUNT = sizeof(SHAPES) / sizeof(SHAPES[0]);

}  // namespace

int main(int argc, char** argv) {
    // `--dump` writes each output buffer once, to compare the bytes two builds emit.
    bool dump = argc > 1 && std::strcmp(argv[1], "--dump") == 0;
    int rounds = dump ? 1 : argc > 1 ? std::atoi(argv[1]) : 2000;
    faultline::Vec<std::uint8_t> inputs[SHAPE_COUNT];
    for (int i = 0; i < SHAPE_COUNT; ++i) inputs[i] = faultline::encode_tokens(faultline::testkit::tokens(SHAPES[i]));
    std::size_t output_bytes = 0;
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (const auto& input : inputs) {
            std::uint8_t* out = nullptr;
            std::size_t out_len = 0;
            if (faultline_derive_error(input.data(), input.size(), &out, &out_len) != 0) {
                std::fprintf(stderr, "derive failed\n");
                return 1;
            }
            output_bytes += out_len;
            if (dump) std::fwrite(out, 1, out_len, stdout);
            faultline_free(out);
        }
    }
    auto end = std::chrono::steady_clock::now();
    if (dump) return 0;
    double us = std::chrono::duration<double, std::micro>(end - start).count() / (double(rounds) * SHAPE_COUNT);
    std::printf("%.1f us per derive, %zu output bytes per round\n", us, output_bytes / (rounds ? rounds : 1));
}

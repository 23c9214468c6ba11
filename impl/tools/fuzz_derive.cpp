// libFuzzer target: arbitrary source text through the whole derive, and arbitrary bytes
// through the C ABI entry. Neither may crash, hang or leak, whatever comes in.
//   cmake -S impl -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DFAULTLINE_FUZZ=ON
//   ninja -C build/fuzz fuzz_derive && build/fuzz/fuzz_derive -max_total_time=60
#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "entry.hpp"
#include "expand.hpp"
#include "lexer.hpp"
#include "parse_results.hpp"
#include "syntax/parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace faultline;
    if (size > 0 && data[0] == 0xff) {
        std::uint8_t* out = nullptr;
        std::size_t out_len = 0;
        // Bytes the shim never writes may meet a fault of the derive (status 1), whose
        // memory the arena would free but AddressSanitizer's build leaves to leak; leaks
        // on the shim's own byte form are fuzz_entry's to find.
        __lsan_disable();
        faultline_derive_error(data + 1, size - 1, &out, &out_len);
        __lsan_enable();
        faultline_free(out);
        return 0;
    }
    std::string source(reinterpret_cast<const char*>(data), size);
    LexResult lexed = lex(source);
    if (!lexed.ok) return 0;
    TokenBuffer buffer(std::move(lexed.output.tokens));
    Parser parser(buffer.begin());
    Result<DeriveInput> input = syntax::parse_derive_input(parser);
    // A fault of the derive is acceptable only if it never happens: with no guard here it
    // aborts, and the fuzzer reports it.
    if (input.ok()) derive(input.value());
    return 0;
}

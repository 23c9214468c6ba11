// libFuzzer target: the engine's lexer alone, which the tests and tools build every input
// with. Whatever it accepts it must hand back with spans that cover the source and as
// text that lexes to the same tokens; whatever it rejects it must locate in the source.
//   cmake -S impl -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DFAULTLINE_FUZZ=ON
//   ninja -C build/fuzz fuzz_lexer && build/fuzz/fuzz_lexer build/fuzz/corpus-lexer
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace faultline;
    std::string source(reinterpret_cast<const char*>(data), size);
    LexResult lexed = lex(source);
    if (!lexed.ok) {
        if (lexed.message.empty()) fuzz::fail("an error without a message");
        if (lexed.where.begin > lexed.where.end || lexed.where.end > size) fuzz::fail("an error outside the source");
        return 0;
    }
    const std::vector<ByteRange>& ranges = lexed.output.ranges;
    for (const ByteRange& r : ranges)
        if (r.begin > r.end || r.end > size) fuzz::fail("a span outside the source");
    testkit::walk_trees(lexed.output.tokens, [&ranges](const TokenTree& t, std::size_t) {
        if (t.span == CALL_SITE || t.span >= ranges.size()) fuzz::fail("a token without its own span");
        if (t.is_group()) {
            if (t.open >= ranges.size() || t.close >= ranges.size()) fuzz::fail("a delimiter without its span");
            if (ranges[t.open].begin > ranges[t.close].begin) fuzz::fail("a group closed before it opens");
        }
        return true;
    });
    LexResult again = lex(fuzz::print_for_lexer(lexed.output.tokens));
    if (!again.ok) fuzz::fail("the printed tokens do not lex: " + again.message);
    std::string why;
    if (!fuzz::same_trees(lexed.output.tokens, again.output.tokens, why)) fuzz::fail("printed tokens differ: " + why);
    return 0;
}

// Seed corpora for the fuzz targets, from the project's own tests: every item under a
// `derive` attribute in the given Rust files becomes one seed for the derive targets
// (`DIR/derive`), and every whole file one seed for the lexer (`DIR/lexer`).
//   fuzz_seeds DIR FILE.rs...
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lexer.hpp"

namespace {

using namespace faultline;

bool write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

bool is_derive_attr(const TokenStream& s, std::size_t i) {
    if (i + 1 >= s.size() || !s.trees[i].is_punct('#') || !s.trees[i + 1].is_group()) return false;
    const TokenTree& g = s.trees[i + 1];
    return g.delim == Delimiter::Bracket && !g.stream().empty() && g.stream().trees[0].is_ident("derive");
}

// The item from the attribute at `i`: up to its first top-level `;` or brace body.
std::string item_from(const TokenStream& s, std::size_t i) {
    TokenStream item;
    for (; i < s.size(); ++i) {
        const TokenTree& t = s.trees[i];
        item.push(t);
        if (t.is_punct(';') || (t.is_group() && t.delim == Delimiter::Brace)) break;
    }
    return to_text(item);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR FILE.rs...\n");
        return 2;
    }
    std::string dir = argv[1];
    int derives = 0, files = 0;
    for (int a = 2; a < argc; ++a) {
        std::ifstream in(argv[a], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string source = text.str();
        if (!write(dir + "/lexer/file" + std::to_string(files++), source)) return 1;
        LexResult lexed = lex(source);
        if (!lexed.ok) continue;
        // Items can sit inside functions and modules: every stream is searched.
        std::vector<const TokenStream*> work{&lexed.output.tokens};
        while (!work.empty()) {
            const TokenStream& s = *work.back();
            work.pop_back();
            for (std::size_t i = 0; i < s.size(); ++i) {
                if (s.trees[i].is_group()) work.push_back(&s.trees[i].stream());
                bool starts = is_derive_attr(s, i) && !(i >= 2 && s.trees[i - 2].is_punct('#'));
                if (starts && !write(dir + "/derive/item" + std::to_string(derives++), item_from(s, i))) return 1;
            }
        }
    }
    std::printf("%d derive seeds, %d lexer seeds\n", derives, files);
    return 0;
}

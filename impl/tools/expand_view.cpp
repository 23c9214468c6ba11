// expand_view: shows what the derive generates for one type definition, as readable Rust.
//
//   expand_view FILE        (or `-` to read standard input)
//
// The file holds one struct, enum or union, optionally under a `#[derive(...)]` line. The
// input runs the proc macro's own path: parse, then the derive; the output is printed one
// item per paragraph. A compile error is printed first as `error: MESSAGE` with the place
// it points at, followed by whatever items stand beside it, and the exit status is 1.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "expand.hpp"
#include "lexer.hpp"
#include "parse_results.hpp"
#include "syntax/cursor.hpp"
#include "syntax/parse.hpp"

namespace faultline {
namespace expand_view {

// ---------------------------------------------------------------- input

bool read_all(std::FILE* file, std::string& out) {
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, n);
    return !std::ferror(file);
}

bool is_derive_attribute(const TokenStream& stream, std::size_t i) {
    if (i + 1 >= stream.size() || !stream.trees[i].is_punct('#')) return false;
    const TokenTree& group = stream.trees[i + 1];
    if (!group.is_group() || group.delim != Delimiter::Bracket || group.stream().empty()) return false;
    return group.stream().trees[0].is_ident("derive");
}

// The compiler hands a derive the item without the `#[derive]` attributes.
TokenStream drop_derive_attributes(const TokenStream& tokens, Span& derive_span) {
    TokenStream out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (is_derive_attribute(tokens, i)) {
            if (derive_span == CALL_SITE) derive_span = tokens.trees[i].span;
            ++i;
            continue;
        }
        out.push(tokens.trees[i]);
    }
    return out;
}

// ---------------------------------------------------------------- errors

struct Report {
    std::string file_name;
    const std::string* source = nullptr;
    const std::vector<ByteRange>* ranges = nullptr;
    std::size_t call_site = 0;  // byte offset the call-site span stands for

    ByteRange range_of(Span span) const {
        if (span == CALL_SITE || span >= ranges->size()) return ByteRange{call_site, call_site};
        return (*ranges)[span];
    }

    void error(const std::string& message, ByteRange start, ByteRange end) const {
        std::size_t line, column;
        line_column(*source, start.begin, line, column);
        std::printf("error: %s\n --> %s:%zu:%zu\n", message.c_str(), file_name.c_str(), line, column);
        // The source line with the range underlined, cut at the end of that line.
        std::size_t line_begin = source->rfind('\n', start.begin == 0 ? 0 : start.begin - 1);
        line_begin = (line_begin == std::string::npos || start.begin == 0) ? 0 : line_begin + 1;
        std::size_t line_end = source->find('\n', start.begin);
        if (line_end == std::string::npos) line_end = source->size();
        if (line_begin >= line_end) {
            std::printf("\n");
            return;
        }
        std::string text = source->substr(line_begin, line_end - line_begin);
        std::size_t stop = end.end < line_end ? end.end : line_end;
        if (stop <= start.begin) stop = start.begin + 1;
        std::size_t stop_line, last_column;
        line_column(*source, stop, stop_line, last_column);
        if (stop_line != line || last_column <= column) last_column = column + 1;
        std::string gutter(std::to_string(line).size(), ' ');
        std::printf("%s |\n%zu | %s\n%s | %s%s\n\n", gutter.c_str(), line, text.c_str(), gutter.c_str(),
                    std::string(column - 1, ' ').c_str(), std::string(last_column - column, '^').c_str());
    }
};

// `::core::compile_error! { "message" }` as the engine makes it.
bool is_compile_error(const TokenStream& item) {
    const auto& t = item.trees;
    return t.size() == 8 && t[0].is_punct(':') && t[1].is_punct(':') && t[2].is_ident("core") && t[3].is_punct(':') &&
           t[4].is_punct(':') && t[5].is_ident("compile_error") && t[6].is_punct('!') && t[7].is_group();
}

void report_compile_error(const Report& report, const TokenStream& item) {
    const TokenTree& group = item.trees[7];
    std::string message = "(unreadable message)";
    if (!group.stream().empty()) {
        Result<Str> value = syntax::string_value(group.stream().trees[0]);
        if (value.ok()) message = value.value();
    }
    report.error(message, report.range_of(item.trees[0].span), report.range_of(group.span));
}

// ---------------------------------------------------------------- items

// Top-level items end at the brace group of their body (`impl ... { }`,
// `compile_error! { }`). Brace groups inside angle brackets (`Foo<{ N }>`) do not count.
std::vector<TokenStream> split_items(const TokenStream& stream) {
    std::vector<TokenStream> items;
    TokenStream current;
    int angle = 0;
    const TokenTree* prev = nullptr;
    for (const TokenTree& t : stream.trees) {
        current.push(t);
        if (t.is_punct('<')) ++angle;
        if (t.is_punct('>') &&
            !(prev && prev->spacing == Spacing::Joint && (prev->is_punct('-') || prev->is_punct('='))) && angle > 0)
            --angle;
        if (t.is_group() && t.delim == Delimiter::Brace && angle == 0) {
            items.push_back(std::move(current));
            current = TokenStream{};
        }
        prev = &t;
    }
    if (!current.empty()) items.push_back(std::move(current));
    return items;
}

// ---------------------------------------------------------------- pretty printer

bool is_path_root_keyword(const TokenTree& t) {
    return t.is_ident("self") || t.is_ident("Self") || t.is_ident("super") || t.is_ident("crate");
}

// An identifier that can end an expression or a path (`x`, `self`), not a keyword that
// starts something (`impl`, `match`, `dyn`).
bool is_operand_ident(const TokenTree& t) {
    return t.is_ident() && (t.raw || !is_keyword(t.text) || is_path_root_keyword(t));
}

bool ends_operand(const TokenTree* t) {
    return t && (is_operand_ident(*t) || t->is_literal() || t->is_group() || t->is_punct('?'));
}

bool is_arrow_end(const TokenTree* prev, const TokenTree& t) {
    return t.is_punct('>') && prev && prev->is_punct() && prev->spacing == Spacing::Joint &&
           (prev->ch == '-' || prev->ch == '=');
}

class Printer {
   public:
    std::string out;

    void item(const TokenStream& stream) {
        print_stream(stream, Level::Item);
        newline();
    }

   private:
    enum class Level { Item, Block, Flat };

    int indent_ = 0;
    bool line_start_ = true;
    // The two tokens before the current one on this line and nesting level.
    const TokenTree* prev_ = nullptr;
    const TokenTree* prev2_ = nullptr;
    // Open `<`s, each marked when it opens the parameters of `impl` or `for<...>`; after
    // those a path starts anew (`impl<E> ::core::fmt::Display`).
    std::vector<bool> angles_;
    bool closed_header_angle_ = false;

    void newline() {
        if (!line_start_) out += '\n';
        line_start_ = true;
        prev_ = prev2_ = nullptr;
    }

    void begin_token() {
        if (line_start_) {
            out.append(static_cast<std::size_t>(indent_) * 4, ' ');
            line_start_ = false;
        }
    }

    bool space_before(const TokenTree& cur) const {
        const TokenTree* prev = prev_;
        if (!prev) return false;
        if (prev->is_punct() && prev->spacing == Spacing::Joint && (cur.is_punct() || prev->ch == '\'')) return false;
        if (prev->is_punct('#')) return false;
        // After a unary `&` or `*`.
        if ((prev->is_punct('&') || prev->is_punct('*')) && !ends_operand(prev2_)) return false;
        // After an access dot, and after the second colon of `::`.
        if (prev->is_punct('.') && ends_operand(prev2_)) return false;
        if (prev->is_punct(':') && prev2_ && prev2_->is_punct(':') && prev2_->spacing == Spacing::Joint) return false;
        // After `<` of generics, and after the `!` of a macro call.
        if (prev->is_punct('<')) return false;
        if (prev->is_punct('!') && prev2_ && prev2_->is_ident() && cur.is_group()) return false;

        if (cur.is_punct()) {
            switch (cur.ch) {
                case ',':
                case ';':
                case '?':
                    return false;
                case '.':
                    return !ends_operand(prev);
                case ':':
                    if (cur.spacing == Spacing::Joint)  // `::` starts here
                        return !(is_operand_ident(*prev) ||
                                 (prev->is_punct('>') && !is_arrow_end(prev2_, *prev) && !closed_header_angle_));
                    return false;
                case '!':
                    return !prev->is_ident();
                case '<':
                    return !prev->is_ident();
                case '>':
                    return false;
                default:
                    return true;
            }
        }
        if (cur.is_group() && cur.delim != Delimiter::Brace)
            return !(is_operand_ident(*prev) || prev->is_punct('!') || prev->is_group() ||
                     (prev->is_punct('>') && !is_arrow_end(prev2_, *prev)));
        return true;
    }

    void put(const TokenTree& t, const std::string& text) {
        begin_token();
        if (space_before(t)) out += ' ';
        out += text;
        if (t.is_punct('<')) {
            angles_.push_back(prev_ && (prev_->is_ident("impl") || prev_->is_ident("for")));
        } else if (t.is_punct('>') && !is_arrow_end(prev_, t) && !angles_.empty()) {
            closed_header_angle_ = angles_.back();
            angles_.pop_back();
        }
        prev2_ = prev_;
        prev_ = &t;
    }

    // A brace group stays on one line when it is short and holds no statements, arms,
    // attributes or inner blocks: patterns and small struct literals.
    static bool fits_inline(const TokenTree& group, bool is_body) {
        const TokenStream& inner = group.stream();
        if (inner.empty()) return true;
        if (is_body) return false;
        for (const TokenTree& t : inner.trees) {
            if (t.is_punct(';') || t.is_punct('#') || (t.is_group() && t.delim == Delimiter::Brace)) return false;
            if (t.is_punct('=') && t.spacing == Spacing::Joint) return false;  // `=>`
        }
        return to_text(inner).size() <= 48;
    }

    void print_group(const TokenTree& group, Level level, bool is_body) {
        static const char* const OPEN[] = {"(", "{", "[", ""};
        static const char* const CLOSE[] = {")", "}", "]", ""};
        int d = static_cast<int>(group.delim);
        put(group, OPEN[d]);
        const TokenTree* saved_prev = &group;
        const TokenTree* saved_prev2 = prev2_;
        if (group.delim != Delimiter::Brace || level == Level::Flat || fits_inline(group, is_body)) {
            bool spaced = group.delim == Delimiter::Brace && !group.stream().empty();
            if (spaced) out += ' ';
            prev_ = prev2_ = nullptr;
            print_stream(group.stream(), Level::Flat);
            if (spaced) out += ' ';
            out += CLOSE[d];
            prev_ = saved_prev;
            prev2_ = saved_prev2;
            return;
        }
        ++indent_;
        newline();
        print_stream(group.stream(), Level::Block);
        --indent_;
        newline();
        begin_token();
        out += CLOSE[d];
        prev_ = saved_prev;
        prev2_ = saved_prev2;
    }

    void print_stream(const TokenStream& stream, Level level) {
        // A brace group after `fn` or `impl` is a body and always gets its own lines.
        bool body_pending = false;
        const auto& trees = stream.trees;
        for (std::size_t i = 0; i < trees.size(); ++i) {
            const TokenTree& t = trees[i];
            if (t.is_ident("fn") || t.is_ident("impl") || t.is_ident("match")) body_pending = true;
            if (!t.is_group()) {
                std::string text = t.is_ident()   ? std::string(t.ident_text())
                                   : t.is_punct() ? std::string(1, t.ch)
                                                  : std::string(t.text);
                put(t, text);
                if (level != Level::Flat && (t.is_punct(';') || (level == Level::Block && t.is_punct(',')))) newline();
                continue;
            }
            bool is_brace = t.delim == Delimiter::Brace;
            bool body = is_brace && body_pending;
            if (is_brace) body_pending = false;
            print_group(t, level, body);
            if (level == Level::Flat) continue;
            bool attribute = t.delim == Delimiter::Bracket && i > 0 && trees[i - 1].is_punct('#');
            // A block ends its line unless the statement goes on (`{ .. } =>`, `} else`, `},`).
            const TokenTree* next = i + 1 < trees.size() ? &trees[i + 1] : nullptr;
            bool continues =
                next && (next->is_punct(',') || next->is_punct(';') || next->is_punct('.') || next->is_punct('?') ||
                         next->is_punct('=') || next->is_ident("else") || next->is_ident("as"));
            if (attribute || (is_brace && !continues)) newline();
        }
    }
};

// ---------------------------------------------------------------- main

int run(const std::string& file_name, const std::string& source) {
    LexResult lexed = lex(source);
    Report report;
    report.file_name = file_name;
    report.source = &source;
    report.ranges = &lexed.output.ranges;
    if (!lexed.ok) {
        report.error(lexed.message, lexed.where, lexed.where);
        return 1;
    }
    Span derive_span = CALL_SITE;
    TokenStream tokens = drop_derive_attributes(lexed.output.tokens, derive_span);
    if (derive_span != CALL_SITE)
        report.call_site = lexed.output.ranges[derive_span].begin;
    else if (!tokens.empty() && tokens.trees[0].span < lexed.output.ranges.size())
        report.call_site = lexed.output.ranges[tokens.trees[0].span].begin;

    TokenBuffer buffer(tokens);
    Parser parser(buffer.begin());
    Result<DeriveInput> input = syntax::parse_derive_input(parser);
    if (!input.ok()) {
        const SyntaxError& e = input.error();
        report.error(e.message, report.range_of(e.start), report.range_of(e.end));
        return 1;
    }
    TokenStream output = derive(input.value());

    std::vector<TokenStream> items = split_items(output);
    bool failed = false;
    for (const TokenStream& item : items) {
        if (!is_compile_error(item)) continue;
        report_compile_error(report, item);
        failed = true;
    }
    bool first = true;
    for (const TokenStream& item : items) {
        if (is_compile_error(item)) continue;
        Printer printer;
        printer.item(item);
        std::printf("%s%s", first ? "" : "\n", printer.out.c_str());
        first = false;
    }
    return failed ? 1 : 0;
}

}  // namespace expand_view
}  // namespace faultline

int main(int argc, char** argv) {
    const char* usage =
        "usage: expand_view FILE\n"
        "Prints what #[derive(Error)] generates for the one type definition in FILE\n"
        "(`-` reads standard input). Exits 1 when the derive reports a compile error.\n";
    if (argc != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string arg = argv[1];
    if (arg == "-h" || arg == "--help") {
        std::fputs(usage, stdout);
        return 0;
    }
    std::string source;
    std::string name = arg == "-" ? "<stdin>" : arg;
    std::FILE* file = arg == "-" ? stdin : std::fopen(arg.c_str(), "rb");
    if (!file) {
        std::fprintf(stderr, "expand_view: cannot open %s\n", arg.c_str());
        return 2;
    }
    bool read = faultline::expand_view::read_all(file, source);
    if (file != stdin) std::fclose(file);
    if (!read) {
        std::fprintf(stderr, "expand_view: cannot read %s\n", name.c_str());
        return 2;
    }
    try {
        int status = 0;
        auto body = [&] { status = faultline::expand_view::run(name, source); };
        if (const char* fault = faultline::run_guarded(body)) {
            // What the proc macro would turn into a panic of the derive.
            std::fprintf(stderr, "expand_view: the derive panicked: %s\n", fault);
            return 3;
        }
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "expand_view: the derive panicked: %s\n", e.what());
        return 3;
    }
}

// Finds the arguments of a format attribute that the user named (`detail = self.describe()`),
// so the shorthand rewriting does not add a second argument of the same name.
#include "fmt.hpp"
#include "scan_expr.hpp"
#include "syntax/parse_internal.hpp"

namespace faultline {
// Named, not anonymous: impl/build.rs compiles neighbouring files as one unit, where
// their helpers (several share names) must not meet.
namespace fmt_args_local {

// `name =` but not `name ==`, `n` tokens ahead.
bool peek_named_argument_head(const Parser& input, int n) {
    return input.peek_ident(n) != nullptr && input.peek_punct('=', n + 1) && !input.peek_puncts("==", n + 1);
}

void take_named_argument_head(Parser& input, FmtArguments& args) {
    const TokenTree* name = input.take_ident();
    input.take_punct('=');
    args.explicit_names.insert(name->ident_text());
}

}  // namespace fmt_args_local

bool scanned_named_args_into(Parser& input, FmtArguments& args, SyntaxError& err) {
    // Without a complete expression parser (HAS_FULL_EXPRESSION_PARSER) every argument
    // expression is stepped over by the scanner.
    for (;;) {
        if (input.is_empty()) return true;
        if (!input.take_punct(',')) return syntax::detail::fail_expected(err, input, "`,`");
        if (input.is_empty()) return true;
        if (fmt_args_local::peek_named_argument_head(input, 0)) fmt_args_local::take_named_argument_head(input, args);
        if (!scan_expr_into(input, err)) return false;
    }
}

void fallback_named_args_into(Parser& input, FmtArguments& args) {
    while (!input.is_empty()) {
        if (input.peek_punct(',') && fmt_args_local::peek_named_argument_head(input, 1)) {
            input.take_punct(',');
            fmt_args_local::take_named_argument_head(input, args);
        } else {
            input.take_token_tree();
        }
    }
}

FmtArguments explicit_named_args(Parser& input) {
    Parser fork = input.fork();
    FmtArguments args;
    SyntaxError err;
    if (!scanned_named_args_into(fork, args, err)) {
        // The fallback never fails.
        fork = input.fork();
        args = FmtArguments{};
        fallback_named_args_into(fork, args);
    }
    input.advance_to(fork);
    return args;
}

FmtArguments explicit_named_args(const TokenStream& arguments) {
    // A name needs a `=` outside the list's groups (the parser looks through invisible
    // ones): without one there is nothing to find, and no buffer is built to scan.
    for (const TokenTree& tree : arguments.trees) {
        if (tree.is_punct('=') || (tree.is_group() && tree.delim == Delimiter::None)) {
            TokenBuffer buffer(arguments);
            Parser input(buffer.begin());
            return explicit_named_args(input);
        }
    }
    return {};
}

}  // namespace faultline

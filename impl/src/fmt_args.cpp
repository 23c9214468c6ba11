// Finds the arguments of a format attribute that the user named (`detail = self.describe()`),
// so the shorthand rewriting does not add a second argument of the same name.
#include "fmt.hpp"
#include "scan_expr.hpp"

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

FmtArguments explicit_named_args(Parser& input) {
    Parser fork = input.fork();
    Result<FmtArguments> args = try_explicit_named_args(fork);
    if (args.ok()) {
        input.advance_to(fork);
        return faultline::move(args).value();
    }
    fork = input.fork();
    args = fallback_explicit_named_args(fork);
    if (args.ok()) {
        input.advance_to(fork);
        return faultline::move(args).value();
    }
    input.take_rest();
    return FmtArguments{};
}

Result<FmtArguments> try_explicit_named_args(Parser& input) {
    FmtArguments args;
    // Without a complete expression parser (HAS_FULL_EXPRESSION_PARSER) every argument
    // expression is stepped over by the scanner.
    for (;;) {
        if (input.is_empty()) return args;
        FAULTLINE_TRY_STATUS(input.expect_punct(',', "`,`"));
        if (input.is_empty()) return args;
        if (fmt_args_local::peek_named_argument_head(input, 0)) fmt_args_local::take_named_argument_head(input, args);
        FAULTLINE_TRY_STATUS(scan_expr(input));
    }
}

Result<FmtArguments> fallback_explicit_named_args(Parser& input) {
    FmtArguments args;
    while (!input.is_empty()) {
        if (input.peek_punct(',') && fmt_args_local::peek_named_argument_head(input, 1)) {
            input.take_punct(',');
            fmt_args_local::take_named_argument_head(input, args);
        } else {
            input.take_token_tree();
        }
    }
    return args;
}

}  // namespace faultline

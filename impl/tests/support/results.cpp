// The forms of the engine's steps that return a `Result`, which only the tests and tools
// call: declared beside the steps, defined here, so that no unit of a clean build parses
// their `Result` instances. Engine code that calls one fails to link the proc macro.
#include "ast.hpp"
#include "attr.hpp"
#include "expand.hpp"
#include "fmt.hpp"
#include "scan_expr.hpp"
#include "syntax/result.hpp"
#include "valid.hpp"

namespace faultline {

Status success() { return Unit{}; }

Result<Attrs> get(const Vec<Attribute>& attributes) {
    Attrs attrs;
    SyntaxError err;
    if (!attrs_into(attributes, attrs, err)) return err;
    return attrs;
}

Status parse_error_attribute(Attrs& attrs, const Attribute& attribute) {
    SyntaxError err;
    if (!error_attribute_into(attrs, attribute, err)) return err;
    return success();
}

Result<TokenStream> parse_token_expr(Parser& input, bool expression_start, Vec<Shorthand>* shorthands) {
    TokenStream out;
    SyntaxError err;
    if (!token_expr_into(input, expression_start, shorthands, out, err)) return err;
    return out;
}

Result<Input> input_from_syntax(const DeriveInput& node) {
    Input input;
    SyntaxError err;
    if (!input_into(node, input, err)) return err;
    return input;
}

Result<Struct> Struct::from_syntax(const DeriveInput& node) {
    Struct s;
    SyntaxError err;
    if (!struct_into(node, s, err)) return err;
    return s;
}

Result<Enum> Enum::from_syntax(const DeriveInput& node) {
    Enum e;
    SyntaxError err;
    if (!enum_into(node, e, err)) return err;
    return e;
}

Result<TokenStream> try_expand(const DeriveInput& input) {
    TokenStream out;
    SyntaxError err;
    if (!expand_into(input, out, err)) return err;
    return out;
}

Result<FmtArguments> try_explicit_named_args(Parser& input) {
    FmtArguments args;
    SyntaxError err;
    if (!scanned_named_args_into(input, args, err)) return err;
    return args;
}

Status validate(const Input& input) {
    SyntaxError err;
    if (!valid_into(input, err)) return err;
    return success();
}

Status scan_expr(Parser& input) {
    SyntaxError err;
    if (!scan_expr_into(input, err)) return err;
    return success();
}

Result<FmtArguments> fallback_explicit_named_args(Parser& input) {
    FmtArguments args;
    fallback_named_args_into(input, args);
    return args;
}

}  // namespace faultline

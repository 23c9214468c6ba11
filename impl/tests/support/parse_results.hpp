// The parsers' forms that return a `Result`, for the tests and tools: the engine fills
// nodes in place (syntax/parse.hpp), and these instances are no clean build's to parse.
#pragma once

#include "syntax/cursor.hpp"
#include "syntax/parse.hpp"
#include "syntax/result.hpp"

namespace faultline {
namespace syntax {

inline Result<DeriveInput> parse_derive_input(Parser& p) {
    DeriveInput input;
    SyntaxError err;
    if (!derive_input_into(p, input, err)) return err;
    return input;
}
inline Result<Generics> parse_generics(Parser& p) {
    Generics generics;
    SyntaxError err;
    if (!generics_into(p, generics, err)) return err;
    return generics;
}
inline Result<WhereClause> parse_where_clause(Parser& p) {
    WhereClause clause;
    SyntaxError err;
    if (!where_clause_into(p, clause, err)) return err;
    return clause;
}
inline Result<WherePredicate> parse_where_predicate(Parser& p) {
    WherePredicate predicate;
    SyntaxError err;
    if (!where_predicate_into(p, predicate, err)) return err;
    return predicate;
}
inline Result<Type> parse_type(Parser& p) {
    Type ty;
    SyntaxError err;
    if (!type_into(p, ty, true, err)) return err;
    return ty;
}
inline Result<Type> parse_type_no_bounds(Parser& p) {
    Type ty;
    SyntaxError err;
    if (!type_into(p, ty, false, err)) return err;
    return ty;
}
// The tokens the path or turbofish was read from.
inline Result<TokenStream> parse_expr_path(Parser& p) {
    Cursor start = p.cursor();
    SyntaxError err;
    if (!skip_expr_path(p, err)) return err;
    return start.stream_until(p.cursor());
}
inline Result<TokenStream> parse_turbofish(Parser& p) {
    Cursor start = p.cursor();
    SyntaxError err;
    if (!skip_turbofish(p, err)) return err;
    return start.stream_until(p.cursor());
}

// The value of a string literal token (plain or raw, escapes resolved); an error spanned
// on the token when it is not a string literal, is a byte or C string, or has a suffix.
inline Result<Str> string_value(const TokenTree& literal) {
    Str value;
    Str suffix;
    const char* message = read_string(literal, value, suffix);
    if (!message && suffix.empty()) return value;
    if (message) return error_at(literal.span, message);
    return error_at(literal.span, "unexpected suffix `" + suffix + "` on string literal");
}

}  // namespace syntax
}  // namespace faultline

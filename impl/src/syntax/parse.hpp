// The Rust syntax a derive input can hold, parsed from a token stream.
#pragma once

#include "syntax/cstd.hpp"
#include "syntax/cursor.hpp"
#include "syntax/result.hpp"
#include "syntax/tree.hpp"

namespace faultline {
namespace syntax {

// A whole derive input: attributes, visibility, `struct` / `enum` / `union`, generics,
// body. All tokens must be consumed. Nodes keep shares of the parsed stream, so they may
// outlive the buffer `p` reads.
bool derive_input_into(Parser& p, DeriveInput& input, SyntaxError& err);

// The parsers fill a node in place and return false with the error in `err`; the engine
// calls only these. The forms that return a `Result` serve the tests and tools and are
// theirs (tests/support/parse_results.hpp): each instantiated `Result` of a node cost every
// unit of a clean build about 3 M instructions to parse, though none compiled its code.
//
// `<...>` (nothing when absent) without the where clause.
bool generics_into(Parser& p, Generics& generics, SyntaxError& err);
// `where ...` up to (not including) a brace group or `;` at top level, or the end; with
// no `where`, `clause` is left as it was (the callers pass it empty).
bool where_clause_into(Parser& p, WhereClause& clause, SyntaxError& err);
// One where predicate, as `augment_where_clause` needs: `T: A + B`, `'a: 'b`, `for<'a> T: F<'a>`.
bool where_predicate_into(Parser& p, WherePredicate& predicate, SyntaxError& err);
// A type, with `+` bounds where the grammar allows them (`dyn A + B`), or without a
// trailing `+` list (`x as u32 + 1` stops before `+`). Inline: the engine reads types only
// as parts of the input, so only tests parse one alone.
namespace detail {
bool parse_type_node(Parser& p, Type* ty, bool allow_plus, int depth, SyntaxError& err);
}  // namespace detail
inline bool type_into(Parser& p, Type& ty, bool allow_plus, SyntaxError& err) {
    return detail::parse_type_node(p, &ty, allow_plus, 0, err);
}
// A path in expression position: `a::b`, `::a`, `<T as Tr>::f`, `Vec::<u8>::new`.
bool skip_expr_path(Parser& p, SyntaxError& err);
// `::<...>`, the generic arguments of a method call.
bool skip_turbofish(Parser& p, SyntaxError& err);

// Literal values.
// The value of a string literal token as the engine reads it (plain or raw, escapes
// resolved): null with the value in `value` and any suffix in `suffix` (which makes it no
// value), else why it is none.
const char* read_string(const TokenTree& literal, Str& value, Str& suffix);
// A `"..."` or raw `r#"..."#` literal, suffixed or not (byte and C strings are not).
bool is_string_literal(const TokenTree& tree);
// By the literal's shape: `1`, `0x1f`, `1u8` are integers; `1.0`, `1e5`, `2f32` floats.
bool is_integer_literal(const TokenTree& tree);
bool is_float_literal(const TokenTree& tree);
// An unsuffixed integer fitting in 32 bits, decimal (`_` allowed) or `0x`/`0o`/`0b`
// ("expected unsuffixed integer", "number too large to fit in target type").
Result<std::uint32_t> parse_unsuffixed_u32(const TokenTree& literal);
// A string literal token whose value is `value`.
TokenTree new_string_literal(const Str& value, Span span);
// An unsuffixed integer literal.
TokenTree new_integer_literal(std::uint64_t value, Span span);

// The three renderings of generics for an impl, with the input's spans; lifetimes first.
// The brackets and commas are printed standing alone, whatever followed them in the input.
TokenStream impl_generics(const Generics& generics);  // `<'a, T: Clone, const N: usize>` or nothing
TokenStream type_generics(const Generics& generics);  // `<'a, T, N>` or nothing
// `where` and the predicates as written (trailing comma kept); nothing when there are no predicates.
TokenStream where_clause_tokens(const WhereClause& clause);

}  // namespace syntax
}  // namespace faultline

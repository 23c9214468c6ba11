// Generic parameter lists and where clauses.
#include "syntax/core.hpp"
#include "syntax/parse.hpp"
#include "syntax/parse_internal.hpp"

namespace faultline {
namespace syntax {

using detail::fail_expected;

namespace {

// The default of a const parameter: a literal, a block, or a path naming a constant.
bool parse_const_default(Parser& p, SyntaxError& err) {
    // Tried first because it takes nothing when it fails, so the path test below still sees the
    // same token. It accepts `-1`, `true` and `{ N + 1 }`.
    if (detail::take_const_value(p)) return true;
    const TokenTree* ident = p.peek_ident();
    if (p.peek_puncts("::") || (ident && detail::is_path_segment_ident(*ident)))
        return detail::parse_path_into(p, nullptr, false, 0, err);
    return fail_expected(err, p, "one of: literal, `{`, path");
}

// `seen` is dropped here, so an empty list passes: `T:` with nothing after the colon is accepted,
// as Rust allows.
bool parse_type_bounds(Parser& p, SyntaxError& err) {
    int seen = 0;
    return detail::parse_bounds(p, true, 0, seen, err);
}

// `: bounds` after a lifetime or type parameter's name, stepped over: the declaration
// keeps them.
bool skip_param_bounds(Parser& p, bool lifetime, SyntaxError& err) {
    if (!p.take_punct(':')) return true;
    if (!lifetime) return parse_type_bounds(p, err);
    detail::parse_lifetime_bounds(p);
    return true;
}

// Slices between saved cursors fill the token fields. For `#[a] T: Clone = u8`, `name` is `T` and
// `declaration` is `#[a] T: Clone`; the default is parsed for errors and counts only towards
// `span`.
bool parse_generic_param(Parser& p, GenericParam& param, SyntaxError& err) {
    Cursor start = p.cursor();
    Span first = detail::next_span(p);
    if (!outer_attributes_into(p, param.attrs, err)) return false;
    Cursor name_start = p.cursor();
    if (p.peek_lifetime()) {
        param.kind = GenericParamKind::Lifetime;
        param.ident = *p.take_lifetime();
    } else if (p.take_keyword("const")) {
        param.kind = GenericParamKind::Const;
        // Moved past `const`, so that for `const N: usize` the name is `N` alone while the
        // declaration keeps the keyword.
        name_start = p.cursor();
        if (!detail::take_ordinary_ident(p, param.ident, err)) return false;
    } else if (const TokenTree* ident = p.peek_ident(); ident && is_ordinary_ident(*ident)) {
        param.kind = GenericParamKind::Type;
        param.ident = *p.take_ident();
    } else {
        return fail_expected(err, p, "one of: lifetime, identifier, `const`, `>`");
    }
    name_start.stream_into(p.cursor(), param.name);
    bool is_const = param.kind == GenericParamKind::Const;
    if (is_const) {
        if (!p.take_punct(':')) return fail_expected(err, p, "`:`");
        if (!detail::parse_type_node(p, nullptr, true, 0, err)) return false;
    } else if (!skip_param_bounds(p, param.kind == GenericParamKind::Lifetime, err)) {
        return false;
    }
    // Cut before the default is read, since Rust rejects parameter defaults in the generics of an
    // impl.
    start.stream_into(p.cursor(), param.declaration);
    // A lifetime takes no default: its `=` stays unread, and generics_into then fails with "`,` or
    // `>`".
    if (param.kind != GenericParamKind::Lifetime && p.take_punct('=') &&
        !(is_const ? parse_const_default(p, err) : detail::parse_type_node(p, nullptr, true, 0, err)))
        return false;
    param.span = NodeSpan{first, p.prev_span()};
    return true;
}

}  // namespace

bool where_predicate_into(Parser& p, WherePredicate& predicate, SyntaxError& err) {
    Cursor start = p.cursor();
    if (p.take_lifetime()) {
        if (!p.take_punct(':')) return fail_expected(err, p, "`:`");
        detail::parse_lifetime_bounds(p);
    } else {
        if (!detail::parse_binder(p, err)) return false;
        if (!detail::parse_type_node(p, nullptr, true, 0, err)) return false;
        if (!p.take_punct(':')) return fail_expected(err, p, "`:`");
        if (!parse_type_bounds(p, err)) return false;
    }
    // The separating comma has not been taken yet, so `tokens` ends with the last bound.
    start.stream_into(p.cursor(), predicate.tokens);
    return true;
}

bool generics_into(Parser& p, Generics& generics, SyntaxError& err) {
    const TokenTree* lt = p.take_punct('<');
    if (!lt) return true;
    generics.lt_token = *lt;
    for (;;) {
        // Tested before each parameter, which accepts `<>` and, after a comma, the end of `<T,>`.
        if (const TokenTree* gt = p.take_punct('>')) {
            generics.gt_token = *gt;
            return true;
        }
        generics.params.emplace_back();
        if (!parse_generic_param(p, generics.params.back(), err)) return false;
        // The `>` after the last parameter is taken at the top.
        if (p.peek_punct('>')) continue;
        const TokenTree* comma = p.take_punct(',');
        if (!comma) return fail_expected(err, p, "`,` or `>`");
        generics.params.back().comma = *comma;
    }
}

bool where_clause_into(Parser& p, WhereClause& clause, SyntaxError& err) {
    const TokenTree* where = p.take_keyword("where");
    if (!where) return true;
    // Set before any predicate is read, so a bare `where` counts too: parse_body then refuses
    // tuple fields after it.
    clause.present = true;
    clause.where_token = *where;
    while (!p.is_empty() && !p.peek_group(Delimiter::Brace) && !p.peek_punct(';')) {
        clause.predicates.emplace_back();
        if (!where_predicate_into(p, clause.predicates.back(), err)) return false;
        const TokenTree* comma = p.take_punct(',');
        // Overwritten each round, so the last predicate decides: `where A: B, C: D` sets true,
        // then false.
        clause.trailing_comma = comma != nullptr;
        // Without a comma the list ends whatever follows, and the caller judges the next token.
        if (!comma) break;
        clause.predicates.back().comma = *comma;
    }
    return true;
}

}  // namespace syntax
}  // namespace faultline

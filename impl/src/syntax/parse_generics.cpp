// Generic parameter lists and where clauses.
#include "syntax/core.hpp"
#include "syntax/parse.hpp"
#include "syntax/parse_internal.hpp"

namespace faultline {
namespace syntax {

using detail::expected;

namespace {

Status status(bool ok, SyntaxError& err) {
    if (ok) return success();
    return faultline::move(err);
}

// The default of a const parameter: a literal, a block, or a path naming a constant.
Status parse_const_default(Parser& p) {
    SyntaxError err;
    if (detail::peek_const_value(p)) return status(detail::parse_const_value(p, err), err);
    const TokenTree* ident = p.peek_ident();
    if (p.peek_puncts("::") || (ident && detail::is_path_segment_ident(*ident))) {
        Path path;
        return status(detail::parse_path_into(p, path, false, 0, err), err);
    }
    return expected(p, {"literal", "`{`", "path"});
}

Status parse_type_bounds(Parser& p) {
    Vec<TypeBound> bounds;
    SyntaxError err;
    return status(detail::parse_bounds(p, bounds, true, 0, err), err);
}

Status parse_generic_param(Parser& p, GenericParam& param) {
    Cursor start = p.cursor();
    Span first = detail::next_span(p);
    FAULTLINE_TRY(param.attrs, parse_outer_attributes(p));
    Cursor name_start = p.cursor();
    if (p.peek_lifetime()) {
        param.kind = GenericParamKind::Lifetime;
        param.ident = *p.take_lifetime();
        param.name = name_start.stream_until(p.cursor());
        if (p.take_punct(':')) {
            Cursor bounds = p.cursor();
            detail::parse_lifetime_bounds(p);
            param.bounds = bounds.stream_until(p.cursor());
        }
        param.declaration = start.stream_until(p.cursor());
    } else if (p.peek_keyword("const")) {
        param.kind = GenericParamKind::Const;
        p.take_ident();
        name_start = p.cursor();
        const TokenTree* ident = p.peek_ident();
        if (!ident || !is_ordinary_ident(*ident)) return expected(p, {"identifier"});
        param.ident = *p.take_ident();
        param.name = name_start.stream_until(p.cursor());
        FAULTLINE_TRY_STATUS(p.expect_punct(':', "`:`"));
        FAULTLINE_TRY(param.const_type, parse_type(p));
        param.declaration = start.stream_until(p.cursor());
        if (p.take_punct('=')) {
            Cursor value = p.cursor();
            FAULTLINE_TRY_STATUS(parse_const_default(p));
            param.default_value = value.stream_until(p.cursor());
        }
    } else if (p.peek_ident() && is_ordinary_ident(*p.peek_ident())) {
        param.kind = GenericParamKind::Type;
        param.ident = *p.take_ident();
        param.name = name_start.stream_until(p.cursor());
        if (p.take_punct(':')) {
            Cursor bounds = p.cursor();
            FAULTLINE_TRY_STATUS(parse_type_bounds(p));
            param.bounds = bounds.stream_until(p.cursor());
        }
        param.declaration = start.stream_until(p.cursor());
        if (p.take_punct('=')) {
            Cursor value = p.cursor();
            FAULTLINE_TRY_STATUS(parse_type(p));
            param.default_value = value.stream_until(p.cursor());
        }
    } else {
        return expected(p, {"lifetime", "identifier", "`const`", "`>`"});
    }
    param.span = NodeSpan{first, p.prev_span()};
    return success();
}

Status parse_predicate_into(Parser& p, WherePredicate& predicate) {
    Cursor start = p.cursor();
    if (p.take_lifetime()) {
        FAULTLINE_TRY_STATUS(p.expect_punct(':', "`:`"));
        detail::parse_lifetime_bounds(p);
    } else {
        SyntaxError err;
        if (p.peek_keyword("for") && !detail::parse_binder(p, err)) return err;
        FAULTLINE_TRY_STATUS(parse_type(p));
        FAULTLINE_TRY_STATUS(p.expect_punct(':', "`:`"));
        FAULTLINE_TRY_STATUS(parse_type_bounds(p));
    }
    predicate.tokens = start.stream_until(p.cursor());
    return success();
}

}  // namespace

Result<Generics> parse_generics(Parser& p) {
    Generics generics;
    const TokenTree* lt = p.take_punct('<');
    if (!lt) return generics;
    generics.lt_token = *lt;
    for (;;) {
        if (const TokenTree* gt = p.take_punct('>')) {
            generics.gt_token = *gt;
            return generics;
        }
        generics.params.emplace_back();
        FAULTLINE_TRY_STATUS(parse_generic_param(p, generics.params.back()));
        if (const TokenTree* gt = p.take_punct('>')) {
            generics.gt_token = *gt;
            return generics;
        }
        const TokenTree* comma = p.take_punct(',');
        if (!comma) return expected(p, {"`,`", "`>`"});
        generics.params.back().comma = *comma;
    }
}

Result<WherePredicate> parse_where_predicate(Parser& p) {
    WherePredicate predicate;
    FAULTLINE_TRY_STATUS(parse_predicate_into(p, predicate));
    return predicate;
}

Result<Opt<WhereClause>> parse_where_clause(Parser& p) {
    const TokenTree* where = p.take_keyword("where");
    if (!where) return Opt<WhereClause>();
    WhereClause clause;
    clause.where_token = *where;
    while (!p.is_empty() && !p.peek_group(Delimiter::Brace) && !p.peek_punct(';')) {
        clause.predicates.emplace_back();
        FAULTLINE_TRY_STATUS(parse_predicate_into(p, clause.predicates.back()));
        const TokenTree* comma = p.take_punct(',');
        clause.trailing_comma = comma != nullptr;
        if (!comma) break;
        clause.predicates.back().comma = *comma;
    }
    return Opt<WhereClause>(faultline::move(clause));
}

}  // namespace syntax
}  // namespace faultline

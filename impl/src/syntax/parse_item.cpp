// The derive input: attributes, visibility, and the struct, enum or union around them.
#include "syntax/core.hpp"
#include "syntax/parse.hpp"
#include "syntax/parse_internal.hpp"

namespace faultline {
namespace syntax {

using detail::expected;
using detail::next_span;

namespace {

Status parse_attribute(Parser& p, Attribute& attr) {
    Cursor start = p.cursor();
    Span first = next_span(p);
    p.take_punct('#');
    Parser in(Cursor{});
    if (!p.take_group(Delimiter::Bracket, &in)) return expected(p, {"`[`"});
    attr.tokens = start.stream_until(p.cursor());
    attr.span = NodeSpan{first, p.prev_span()};

    // Attribute paths are plain module paths, and any word may be a segment
    // (`#[unsafe(no_mangle)]`, `#[r#macro]`).
    Span path_first = next_span(in);
    attr.leading_colon = in.take_puncts("::");
    for (;;) {
        const TokenTree* ident = in.take_ident();
        if (!ident) return expected(in, {"identifier"});
        attr.path.push_back(*ident);
        if (!in.take_puncts("::")) break;
    }
    // The first identifier's own span when there is no `::`: the cursor's next span would
    // be the opening of an invisible group that a macro's `$m:meta` wraps the content in.
    attr.path_span = NodeSpan{attr.leading_colon ? path_first : attr.path.front().span, in.prev_span()};

    if (in.is_empty()) {
        attr.meta = MetaKind::Path;
        return success();
    }
    if (const TokenTree* eq = in.take_punct('=')) {
        attr.meta = MetaKind::NameValue;
        attr.eq_span = eq->span;
        if (in.is_empty()) return expected(in, {"expression"});
        attr.value = in.take_rest();
        return success();
    }
    const TokenTree* list = in.take_group(Delimiter::Parenthesis);
    if (!list) list = in.take_group(Delimiter::Bracket);
    if (!list) list = in.take_group(Delimiter::Brace);
    if (!list) return expected(in, {"`::`", "`=`", "`(`", "`]`"});
    attr.meta = MetaKind::List;
    attr.list = *list;
    if (!in.is_empty()) return in.error("unexpected token in attribute");
    return success();
}

// Enum discriminants are expressions up to the next `,`; the commas of a turbofish or of
// a qualified path (`<T as Tr<A, B>>::X`) belong to it.
Result<TokenStream> parse_discriminant(Parser& p) {
    Cursor start = p.cursor();
    bool operand_may_start = true;
    while (!p.is_empty() && !p.peek_punct(',')) {
        if (p.peek_puncts("::") && p.peek_punct('<', 2)) {
            FAULTLINE_TRY_STATUS(parse_turbofish(p));
            operand_may_start = false;
            continue;
        }
        if (operand_may_start && p.peek_punct('<')) {
            FAULTLINE_TRY_STATUS(parse_expr_path(p));
            operand_may_start = false;
            continue;
        }
        const TokenTree* t = p.take_token_tree();
        // After an operator an operand may start; not inside one such as `<<`.
        operand_may_start = t->is_punct() && t->ch != '\'' && t->spacing == Spacing::Alone;
    }
    TokenStream tokens = start.stream_until(p.cursor());
    if (tokens.empty()) return expected(p, {"expression"});
    return tokens;
}

Status parse_field_type(Parser& p, Field& field) {
    SyntaxError err;
    if (!detail::parse_type_into(p, field.ty, true, 0, err)) return err;
    return success();
}

// `name: Type, ...` in braces, or `Type, ...` in parentheses.
Status parse_fields(Parser& in, Fields& fields, FieldsKind kind) {
    fields.kind = kind;
    while (!in.is_empty()) {
        fields.fields.emplace_back();
        Field& field = fields.fields.back();
        Span first = next_span(in);
        FAULTLINE_TRY(field.attrs, parse_outer_attributes(in));
        FAULTLINE_TRY(field.vis, parse_visibility(in));
        if (kind == FieldsKind::Named) {
            const TokenTree* ident = in.peek_ident();
            if (!ident || !is_ordinary_ident(*ident)) return expected(in, {"identifier"});
            field.ident = *in.take_ident();
            FAULTLINE_TRY_STATUS(in.expect_punct(':', "`:`"));
        }
        FAULTLINE_TRY_STATUS(parse_field_type(in, field));
        field.span = NodeSpan{first, in.prev_span()};
        if (in.is_empty()) break;
        if (!in.take_punct(',')) return expected(in, {"`,`"});
    }
    return success();
}

Status parse_named_fields(Parser& in, Fields& fields) { return parse_fields(in, fields, FieldsKind::Named); }
Status parse_tuple_fields(Parser& in, Fields& fields) { return parse_fields(in, fields, FieldsKind::Unnamed); }

Status parse_variant(Parser& in, Variant& variant) {
    Span first = next_span(in);
    FAULTLINE_TRY(variant.attrs, parse_outer_attributes(in));
    // The grammar lets a visibility stand here (the compiler rejects it later).
    FAULTLINE_TRY_STATUS(parse_visibility(in));
    const TokenTree* ident = in.peek_ident();
    if (!ident || !is_ordinary_ident(*ident)) return expected(in, {"identifier"});
    variant.ident = *in.take_ident();
    Parser body(Cursor{});
    if (in.take_group(Delimiter::Brace, &body)) {
        FAULTLINE_TRY_STATUS(parse_named_fields(body, variant.fields));
    } else if (in.take_group(Delimiter::Parenthesis, &body)) {
        FAULTLINE_TRY_STATUS(parse_tuple_fields(body, variant.fields));
    }
    if (const TokenTree* eq = in.take_punct('=')) {
        variant.eq_span = eq->span;
        FAULTLINE_TRY(variant.discriminant, parse_discriminant(in));
    }
    variant.span = NodeSpan{first, in.prev_span()};
    return success();
}

Status parse_variants(Parser& in, Vec<Variant>& variants) {
    while (!in.is_empty()) {
        variants.emplace_back();
        FAULTLINE_TRY_STATUS(parse_variant(in, variants.back()));
        if (in.is_empty()) break;
        if (!in.take_punct(',')) return expected(in, {"`,`"});
    }
    return success();
}

// What may follow once the generics and an optional where clause have been read.
SyntaxError expected_body(const Parser& p, const DeriveInput& input, bool tuple_allowed) {
    Lookahead l = p.lookahead();
    const auto& where = input.generics.where_clause;
    if (!input.generics.lt_token && !where) l.peek(false, "`<`");
    if (!where) l.peek(false, "`where`");
    if (where && !where->predicates.empty() && !where->trailing_comma) l.peek(false, "`,`");
    l.peek(false, "`{`");
    if (tuple_allowed && !where) l.peek(false, "`(`");
    if (input.kind == DataKind::Struct) l.peek(false, "`;`");
    return l.error();
}

Status parse_struct_body(Parser& p, DeriveInput& input) {
    FAULTLINE_TRY(input.generics.where_clause, parse_where_clause(p));
    Parser body(Cursor{});
    if (p.take_group(Delimiter::Brace, &body)) return parse_named_fields(body, input.fields);
    if (p.take_punct(';')) return success();
    if (input.generics.where_clause || !p.take_group(Delimiter::Parenthesis, &body))
        return expected_body(p, input, true);
    FAULTLINE_TRY_STATUS(parse_tuple_fields(body, input.fields));
    // A tuple struct's where clause follows its fields.
    FAULTLINE_TRY(input.generics.where_clause, parse_where_clause(p));
    if (p.take_punct(';')) return success();
    Lookahead l = p.lookahead();
    const auto& where = input.generics.where_clause;
    if (!where) l.peek(false, "`where`");
    if (where && !where->predicates.empty() && !where->trailing_comma) l.peek(false, "`,`");
    l.peek(false, "`;`");
    return l.error();
}

Status parse_enum_body(Parser& p, DeriveInput& input) {
    FAULTLINE_TRY(input.generics.where_clause, parse_where_clause(p));
    Parser body(Cursor{});
    if (!p.take_group(Delimiter::Brace, &body)) return expected_body(p, input, false);
    return parse_variants(body, input.variants);
}

Status parse_union_body(Parser& p, DeriveInput& input) {
    FAULTLINE_TRY(input.generics.where_clause, parse_where_clause(p));
    Parser body(Cursor{});
    if (!p.take_group(Delimiter::Brace, &body)) return expected_body(p, input, false);
    return parse_named_fields(body, input.fields);
}

}  // namespace

Result<Vec<Attribute>> parse_outer_attributes(Parser& p) {
    Vec<Attribute> attrs;
    while (p.peek_punct('#')) {
        if (p.peek_punct('!', 1)) {
            Parser fork = p;
            fork.take_punct('#');
            return fork.error("an inner attribute is not permitted in this context");
        }
        attrs.emplace_back();
        FAULTLINE_TRY_STATUS(parse_attribute(p, attrs.back()));
    }
    return attrs;
}

Result<TokenStream> parse_visibility(Parser& p) {
    Cursor start = p.cursor();
    if (!p.take_keyword("pub")) return TokenStream();
    // `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`; any other parenthesis
    // after `pub` is not part of it (`struct S(pub (A, B));`).
    Parser fork = p;
    Parser in(Cursor{});
    if (fork.take_group(Delimiter::Parenthesis, &in)) {
        if (in.take_keyword("in")) {
            Path path;
            SyntaxError err;
            if (!detail::parse_path_into(in, path, true, 0, err)) return err;
            if (!in.is_empty()) return expected(in, {"`)`"});
            p.advance_to(fork);
        } else if ((in.take_keyword("crate") || in.take_keyword("self") || in.take_keyword("super")) && in.is_empty()) {
            p.advance_to(fork);
        }
    }
    return start.stream_until(p.cursor());
}

Result<DeriveInput> parse_derive_input(Parser& p) {
    DeriveInput input;
    Span first = next_span(p);
    FAULTLINE_TRY(input.attrs, parse_outer_attributes(p));
    FAULTLINE_TRY(input.vis, parse_visibility(p));
    Lookahead l = p.lookahead();
    if (l.peek(p.peek_keyword("struct"), "`struct`")) {
        input.kind = DataKind::Struct;
    } else if (l.peek(p.peek_keyword("enum"), "`enum`")) {
        input.kind = DataKind::Enum;
    } else if (l.peek(p.peek_keyword("union") && p.peek_ident(1), "`union`")) {
        input.kind = DataKind::Union;
    } else {
        return l.error();
    }
    input.keyword = *p.take_ident();
    const TokenTree* ident = p.peek_ident();
    if (!ident || !is_ordinary_ident(*ident)) return expected(p, {"identifier"});
    input.ident = *p.take_ident();
    FAULTLINE_TRY(input.generics, parse_generics(p));
    switch (input.kind) {
        case DataKind::Struct:
            FAULTLINE_TRY_STATUS(parse_struct_body(p, input));
            break;
        case DataKind::Enum:
            FAULTLINE_TRY_STATUS(parse_enum_body(p, input));
            break;
        case DataKind::Union:
            FAULTLINE_TRY_STATUS(parse_union_body(p, input));
            break;
    }
    input.span = NodeSpan{first, p.prev_span()};
    if (!p.is_empty()) return p.error("unexpected token after the item");
    return input;
}

}  // namespace syntax
}  // namespace faultline

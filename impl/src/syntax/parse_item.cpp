// The derive input: attributes, visibility, and the struct, enum or union around them.
#include "syntax/core.hpp"
#include "syntax/parse.hpp"
#include "syntax/parse_internal.hpp"

namespace faultline {
namespace syntax {

using detail::fail_at;
using detail::fail_expected;
using detail::list_separator;
using detail::next_span;

namespace {

bool parse_attribute(Parser& p, Attribute& attr, SyntaxError& err) {
    Span first = next_span(p);
    p.take_punct('#');
    Parser in(Cursor{});
    if (!p.take_group(Delimiter::Bracket, &in)) return fail_expected(err, p, "`[`");
    attr.span = NodeSpan{first, p.prev_span()};

    // Attribute paths are plain module paths, and any word may be a segment
    // (`#[unsafe(no_mangle)]`, `#[r#macro]`).
    Span path_first = next_span(in);
    attr.leading_colon = in.take_puncts("::");
    for (;;) {
        const TokenTree* ident = in.take_ident();
        if (!ident) return fail_expected(err, in, "identifier");
        attr.path.push_back(*ident);
        if (!in.take_puncts("::")) break;
    }
    // The first identifier's own span when there is no `::`: the cursor's next span would
    // be the opening of an invisible group that a macro's `$m:meta` wraps the content in.
    attr.path_span = NodeSpan{attr.leading_colon ? path_first : attr.path.front().span, in.prev_span()};

    if (in.is_empty()) {
        attr.meta = MetaKind::Path;
        return true;
    }
    if (const TokenTree* eq = in.take_punct('=')) {
        attr.meta = MetaKind::NameValue;
        attr.eq_span = eq->span;
        return !in.is_empty() || fail_expected(err, in, "expression");
    }
    const TokenTree* list = in.take_group(Delimiter::Parenthesis);
    if (!list) list = in.take_group(Delimiter::Bracket);
    if (!list) list = in.take_group(Delimiter::Brace);
    if (!list) return fail_expected(err, in, "one of: `::`, `=`, `(`, `]`");
    attr.meta = MetaKind::List;
    attr.list = *list;
    if (!in.is_empty()) return fail_at(err, in, "unexpected token in attribute");
    return true;
}

// Enum discriminants are expressions up to the next `,`; the commas of a turbofish or of
// a qualified path (`<T as Tr<A, B>>::X`) belong to it.
bool skip_discriminant(Parser& p, SyntaxError& err) {
    Cursor start = p.cursor();
    bool operand_may_start = true;
    while (!p.is_empty() && !p.peek_punct(',')) {
        if (p.peek_puncts("::") && p.peek_punct('<', 2)) {
            if (!skip_turbofish(p, err)) return false;
            operand_may_start = false;
            continue;
        }
        if (operand_may_start && p.peek_punct('<')) {
            if (!skip_expr_path(p, err)) return false;
            operand_may_start = false;
            continue;
        }
        const TokenTree* t = p.take_token_tree();
        // After an operator an operand may start; not inside one such as `<<`.
        operand_may_start = t->is_punct() && t->ch != '\'' && t->spacing == Spacing::Alone;
    }
    if (p.cursor().same_position(start)) return fail_expected(err, p, "expression");
    return true;
}

// `name: Type, ...` in braces, or `Type, ...` in parentheses.
bool parse_fields(Parser& in, Fields& fields, FieldsKind kind, SyntaxError& err) {
    fields.kind = kind;
    while (!in.is_empty()) {
        fields.fields.emplace_back();
        Field& field = fields.fields.back();
        Span first = next_span(in);
        if (!outer_attributes_into(in, field.attrs, err) || !skip_visibility(in, err)) return false;
        if (kind == FieldsKind::Named) {
            const TokenTree* ident = in.peek_ident();
            if (!ident || !is_ordinary_ident(*ident)) return fail_expected(err, in, "identifier");
            field.ident = *in.take_ident();
            if (!in.take_punct(':')) return fail_expected(err, in, "`:`");
        }
        if (!detail::parse_type_node(in, &field.ty, true, 0, err)) return false;
        field.span = NodeSpan{first, in.prev_span()};
        if (!list_separator(in, err)) return false;
    }
    return true;
}

bool parse_variant(Parser& in, Variant& variant, SyntaxError& err) {
    Span first = next_span(in);
    if (!outer_attributes_into(in, variant.attrs, err)) return false;
    // The grammar lets a visibility stand here (the compiler rejects it later).
    if (!skip_visibility(in, err)) return false;
    if (!detail::take_ordinary_ident(in, variant.ident, err)) return false;
    Parser body(Cursor{});
    if (in.take_group(Delimiter::Brace, &body)) {
        if (!parse_fields(body, variant.fields, FieldsKind::Named, err)) return false;
    } else if (in.take_group(Delimiter::Parenthesis, &body)) {
        if (!parse_fields(body, variant.fields, FieldsKind::Unnamed, err)) return false;
    }
    if (in.take_punct('=') && !skip_discriminant(in, err)) return false;
    variant.span = NodeSpan{first, in.prev_span()};
    return true;
}

bool parse_variants(Parser& in, Vec<Variant>& variants, SyntaxError& err) {
    while (!in.is_empty()) {
        variants.emplace_back();
        if (!parse_variant(in, variants.back(), err)) return false;
        if (!list_separator(in, err)) return false;
    }
    return true;
}

// What may follow once the generics and an optional where clause have been read: `tail`
// after a tuple struct's fields, else the body.
FL_NOINLINE bool fail_expected_body(SyntaxError& err, const Parser& p, const DeriveInput& input, bool tuple_allowed,
                                    bool tail) {
    Lookahead l = p.lookahead();
    const auto& where = input.generics.where_clause;
    if (!tail && !input.generics.lt_token && !where.present) l.peek(false, "`<`");
    if (!where.present) l.peek(false, "`where`");
    if (!where.predicates.empty() && !where.trailing_comma) l.peek(false, "`,`");
    if (!tail) l.peek(false, "`{`");
    if (tuple_allowed && !where.present) l.peek(false, "`(`");
    if (input.kind == DataKind::Struct) l.peek(false, "`;`");
    err = l.error();
    return false;
}

// After the generics: an optional where clause, then the body; a struct's may also be a
// tuple (its where clause after the fields) or nothing.
bool parse_body(Parser& p, DeriveInput& input, SyntaxError& err) {
    if (!where_clause_into(p, input.generics.where_clause, err)) return false;
    Parser body(Cursor{});
    if (p.take_group(Delimiter::Brace, &body)) {
        if (input.kind == DataKind::Enum) return parse_variants(body, input.variants, err);
        return parse_fields(body, input.fields, FieldsKind::Named, err);
    }
    bool is_struct = input.kind == DataKind::Struct;
    if (is_struct && p.take_punct(';')) return true;
    if (!is_struct || input.generics.where_clause.present || !p.take_group(Delimiter::Parenthesis, &body))
        return fail_expected_body(err, p, input, is_struct, false);
    if (!parse_fields(body, input.fields, FieldsKind::Unnamed, err)) return false;
    if (!where_clause_into(p, input.generics.where_clause, err)) return false;
    if (p.take_punct(';')) return true;
    return fail_expected_body(err, p, input, false, true);
}

}  // namespace

bool outer_attributes_into(Parser& p, Vec<Attribute>& attrs, SyntaxError& err) {
    while (p.peek_punct('#')) {
        if (p.peek_punct('!', 1)) {
            Parser fork = p;
            fork.take_punct('#');
            return fail_at(err, fork, "an inner attribute is not permitted in this context");
        }
        attrs.emplace_back();
        if (!parse_attribute(p, attrs.back(), err)) return false;
    }
    return true;
}

bool skip_outer_attributes(Parser& p, SyntaxError& err) {
    Vec<Attribute> attrs;
    return outer_attributes_into(p, attrs, err);
}

bool skip_visibility(Parser& p, SyntaxError& err) {
    static const char* const RESTRICTIONS[] = {"crate", "self", "super", "in"};
    if (!p.take_keyword("pub")) return true;
    // `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`; any other parenthesis
    // after `pub` is not part of it (`struct S(pub (A, B));`).
    Parser fork = p;
    Parser in(Cursor{});
    if (!fork.take_group(Delimiter::Parenthesis, &in)) return true;
    int word = detail::word_index(in.peek_ident(), RESTRICTIONS, 4);
    if (word < 0) return true;
    in.take_ident();
    if (word == 3) {
        if (!detail::parse_path_into(in, nullptr, true, 0, err)) return false;
        if (!in.is_empty()) return fail_expected(err, in, "`)`");
    } else if (!in.is_empty()) {
        return true;
    }
    p.advance_to(fork);
    return true;
}

bool derive_input_into(Parser& p, DeriveInput& input, SyntaxError& err) {
    Span first = next_span(p);
    if (!outer_attributes_into(p, input.attrs, err) || !skip_visibility(p, err)) return false;
    // In the order of DataKind; `union` is a keyword only before a name.
    static const char* const KEYWORDS[] = {"struct", "enum", "union"};
    int keyword = detail::word_index(p.peek_ident(), KEYWORDS, 3);
    if (keyword < 0 || (keyword == 2 && !p.peek_ident(1)))
        return fail_expected(err, p, "one of: `struct`, `enum`, `union`");
    input.kind = static_cast<DataKind>(keyword);
    p.take_ident();
    if (!detail::take_ordinary_ident(p, input.ident, err)) return false;
    if (!generics_into(p, input.generics, err)) return false;
    if (!parse_body(p, input, err)) return false;
    input.span = NodeSpan{first, p.prev_span()};
    if (!p.is_empty()) return fail_at(err, p, "unexpected token after the item");
    return true;
}

}  // namespace syntax
}  // namespace faultline

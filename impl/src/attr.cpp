// Reading the helper attributes of one item into `Attrs`.
#include "attr.hpp"

#include "syntax/parse.hpp"

namespace faultline {
// Named, not anonymous: impl/build.rs compiles neighbouring files as one unit, where
// their helpers (several share names) must not meet.
namespace attr_local {

// Each error is written through these, out of line: a `Status` built at every rule would
// be code to compile at every one.
bool fail_over(SyntaxError& err, const Attribute& attribute, const char* message) {
    err = error_spanned(attribute.span.first, attribute.span.last, message);
    return false;
}

bool fail_at(SyntaxError& err, Span span, const char* message) {
    err = error_at(span, message);
    return false;
}

// What stands after the arguments, by the attribute's delimiter.
const char* leftover_message(Delimiter delim) {
    switch (delim) {
        case Delimiter::Brace:
            return "unexpected token, expected `}`";
        case Delimiter::Bracket:
            return "unexpected token, expected `]`";
        default:
            return "unexpected token, expected `)`";
    }
}

bool peek_string_literal(const Parser& input) {
    Parser ahead = input.fork();
    const TokenTree* literal = ahead.take_literal();
    return literal != nullptr && syntax::is_string_literal(*literal);
}

// Nothing after the format string, or one comma and nothing after it: no arguments. The
// comma is taken so that no leftover token is seen.
bool at_end_of_arguments(Parser& input) {
    if (input.is_empty()) return true;
    Parser ahead = input.fork();
    if (ahead.take_punct(',') && ahead.is_empty()) {
        input.advance_to(ahead);
        return true;
    }
    return false;
}

bool parse_format_form(Attrs& attrs, const Attribute& attribute, Parser& input, SyntaxError& err) {
    const TokenTree* literal = input.take_literal();
    // Read in place, not moved there: a second one is read aside first, so that an error in
    // its arguments is the one reported.
    bool duplicate = attrs.display.has_value();
    Display second;
    Display& display = duplicate ? second : attrs.display.emplace();
    display.attribute = &attribute;
    display.format_string = *literal;
    if (!at_end_of_arguments(input) && !token_expr_into(input, false, &display.shorthands, display.arguments, err))
        return false;
    display.needs_write_macro = !display.arguments.empty();
    if (duplicate) return fail_over(err, attribute, "only one #[error(...)] attribute is allowed");
    return true;
}

// `transparent` is no Rust keyword, only a word that the format attribute gives a meaning;
// the caller has seen it.
bool parse_transparent_form(Attrs& attrs, const Attribute& attribute, Parser& input, SyntaxError& err) {
    Span keyword_span = input.take_ident()->span;
    if (attrs.transparent) return fail_over(err, attribute, "duplicate #[error(transparent)] attribute");
    attrs.transparent = Transparent{&attribute, keyword_span};
    return true;
}

bool parse_error_arguments(Attrs& attrs, const Attribute& attribute, Parser& input, SyntaxError& err) {
    Lookahead lookahead = input.lookahead();
    if (lookahead.peek(peek_string_literal(input), "string literal"))
        return parse_format_form(attrs, attribute, input, err);
    if (lookahead.peek(input.peek_keyword("transparent"), "`transparent`"))
        return parse_transparent_form(attrs, attribute, input, err);
    err = lookahead.error();
    return false;
}

// `#[source]` and `#[backtrace]` take no arguments and may stand once per item.
bool record_bare(const Attribute& attribute, const Attribute*& slot, const char* duplicate_message, SyntaxError& err) {
    if (attribute.meta == syntax::MetaKind::List)
        return fail_at(err, attribute.list.open, "unexpected token in attribute");
    if (attribute.meta == syntax::MetaKind::NameValue)
        return fail_at(err, attribute.eq_span, "unexpected token in attribute");
    if (slot) return fail_over(err, attribute, duplicate_message);
    slot = &attribute;
    return true;
}

}  // namespace attr_local

bool error_attribute_into(Attrs& attrs, const Attribute& attribute, SyntaxError& err) {
    if (attribute.meta == syntax::MetaKind::NameValue)
        return attr_local::fail_at(err, attribute.eq_span, "expected parentheses: #[error(...)]");
    if (attribute.meta == syntax::MetaKind::Path || !attribute.list.is_group()) {
        err = error_spanned(attribute.path_span.first, attribute.path_span.last,
                            "expected attribute arguments in parentheses: #[error(...)]");
        return false;
    }

    // The group itself goes into the buffer, so that the end of its contents reports at
    // its closing delimiter.
    TokenStream holder;
    holder.trees.push_back(attribute.list);
    TokenBuffer buffer(faultline::move(holder));
    Parser outer(buffer.begin());
    Parser input = outer;
    outer.take_any_group(&input);

    if (!attr_local::parse_error_arguments(attrs, attribute, input, err)) return false;
    if (!input.is_empty()) {
        err = input.error(attr_local::leftover_message(attribute.list.delim));
        return false;
    }
    return true;
}

bool attrs_into(const Vec<Attribute>& attributes, Attrs& attrs, SyntaxError& err) {
    for (const Attribute& attribute : attributes) {
        bool ok = true;
        if (attribute.is("error")) {
            ok = error_attribute_into(attrs, attribute, err);
        } else if (attribute.is("source")) {
            ok = attr_local::record_bare(attribute, attrs.source, "duplicate #[source] attribute", err);
        } else if (attribute.is("backtrace")) {
            ok = attr_local::record_bare(attribute, attrs.backtrace, "duplicate #[backtrace] attribute", err);
        } else if (attribute.is("from")) {
            // `#[from(...)]` and `#[from = ...]` belong to someone else; only the bare form is ours.
            if (attribute.meta != syntax::MetaKind::Path) continue;
            if (attrs.from) return attr_local::fail_over(err, attribute, "duplicate #[from] attribute");
            attrs.from = &attribute;
        }
        if (!ok) return false;
    }
    return true;
}

Opt<Span> Attrs::span() const {
    if (display) return display->format_string.span;
    if (transparent) return transparent->keyword_span;
    return {};
}

}  // namespace faultline

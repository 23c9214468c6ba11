// Reading the helper attributes of one item into `Attrs`.
#include "attr.hpp"

#include "syntax/parse.hpp"

namespace faultline {
// Named, not anonymous: impl/build.rs compiles neighbouring files as one unit, where
// their helpers (several share names) must not meet.
namespace attr_local {

// `transparent` is no Rust keyword, only a word that the format attribute gives a meaning.
struct TransparentKeyword {
    static constexpr const char* DISPLAY = "`transparent`";

    static bool peek(const Parser& input) { return input.peek_keyword("transparent"); }

    static Result<Span> parse(Parser& input) {
        FAULTLINE_TRY(const TokenTree* word, input.expect_keyword("transparent"));
        return word->span;
    }
};

SyntaxError spanned_over(const Attribute& attribute, const char* message) {
    return error_spanned(attribute.span.first, attribute.span.last, message);
}

char closing_char(Delimiter delim) {
    switch (delim) {
        case Delimiter::Brace:
            return '}';
        case Delimiter::Bracket:
            return ']';
        default:
            return ')';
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

Status parse_format_form(Attrs& attrs, const Attribute& attribute, Parser& input) {
    const TokenTree* literal = input.take_literal();
    Display display;
    display.attribute = &attribute;
    display.format_string = *literal;
    if (!at_end_of_arguments(input)) {
        FAULTLINE_TRY(display.arguments, parse_token_expr(input, false, &display.shorthands));
    }
    display.needs_write_macro = !display.arguments.empty();
    if (attrs.display) return spanned_over(attribute, "only one #[error(...)] attribute is allowed");
    attrs.display = faultline::move(display);
    return success();
}

Status parse_transparent_form(Attrs& attrs, const Attribute& attribute, Parser& input) {
    FAULTLINE_TRY(Span keyword_span, TransparentKeyword::parse(input));
    if (attrs.transparent) return spanned_over(attribute, "duplicate #[error(transparent)] attribute");
    attrs.transparent = Transparent{&attribute, keyword_span};
    return success();
}

Status parse_error_arguments(Attrs& attrs, const Attribute& attribute, Parser& input) {
    Lookahead lookahead = input.lookahead();
    if (lookahead.peek(peek_string_literal(input), "string literal")) return parse_format_form(attrs, attribute, input);
    if (lookahead.peek(TransparentKeyword::peek(input), TransparentKeyword::DISPLAY))
        return parse_transparent_form(attrs, attribute, input);
    return lookahead.error();
}

// `#[source]` and `#[backtrace]` take no arguments and may stand once per item.
Status record_bare(const Attribute& attribute, const Attribute*& slot, const char* duplicate_message) {
    if (attribute.meta == syntax::MetaKind::List) return error_at(attribute.list.open, "unexpected token in attribute");
    if (attribute.meta == syntax::MetaKind::NameValue)
        return error_at(attribute.eq_span, "unexpected token in attribute");
    if (slot) return spanned_over(attribute, duplicate_message);
    slot = &attribute;
    return success();
}

}  // namespace attr_local

Result<Attrs> get(const Vec<Attribute>& attributes) {
    Attrs attrs;
    for (const Attribute& attribute : attributes) {
        if (attribute.is("error")) {
            FAULTLINE_TRY_STATUS(parse_error_attribute(attrs, attribute));
        } else if (attribute.is("source")) {
            FAULTLINE_TRY_STATUS(attr_local::record_bare(attribute, attrs.source, "duplicate #[source] attribute"));
        } else if (attribute.is("backtrace")) {
            FAULTLINE_TRY_STATUS(
                attr_local::record_bare(attribute, attrs.backtrace, "duplicate #[backtrace] attribute"));
        } else if (attribute.is("from")) {
            // `#[from(...)]` and `#[from = ...]` belong to someone else; only the bare form is ours.
            if (attribute.meta != syntax::MetaKind::Path) continue;
            if (attrs.from) return attr_local::spanned_over(attribute, "duplicate #[from] attribute");
            attrs.from = &attribute;
        }
    }
    return attrs;
}

Status parse_error_attribute(Attrs& attrs, const Attribute& attribute) {
    if (attribute.meta == syntax::MetaKind::NameValue)
        return error_at(attribute.eq_span, "expected parentheses: #[error(...)]");
    if (attribute.meta == syntax::MetaKind::Path || !attribute.list.is_group())
        return error_spanned(attribute.path_span.first, attribute.path_span.last,
                             "expected attribute arguments in parentheses: #[error(...)]");

    // The group itself goes into the buffer, so that the end of its contents reports at
    // its closing delimiter.
    TokenStream holder;
    holder.push(attribute.list);
    TokenBuffer buffer(faultline::move(holder));
    Parser outer(buffer.begin());
    Parser input = outer;
    outer.take_any_group(&input);

    FAULTLINE_TRY_STATUS(attr_local::parse_error_arguments(attrs, attribute, input));
    if (!input.is_empty()) {
        Str message = "unexpected token, expected `";
        message += attr_local::closing_char(attribute.list.delim);
        message += '`';
        return input.error(message);
    }
    return success();
}

Opt<Span> Attrs::span() const {
    if (display) return display->format_string.span;
    if (transparent) return transparent->keyword_span;
    return {};
}

}  // namespace faultline

// Rewrites field placeholders of a format string into named arguments of the write macro
// that refer to the bindings the generated `fmt` gives the fields.
#include "fmt.hpp"

#include <cstdint>
#include <utility>

#include "syntax/parse.hpp"

namespace faultline {
namespace fmt_local {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) { return is_digit(c) || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Members keyed by their printed form; a position cannot collide with a name because
// names never start with a digit.
std::string member_key(const Member& member) {
    return member.named() ? member.ident->ident_text() : std::to_string(member.index);
}

// The trait a placeholder's format spec asks for: its last character decides.
Trait trait_of_spec(std::string_view spec) {
    if (spec.empty()) return Trait::Display;
    switch (spec.back()) {
        case '?': return Trait::Debug;
        case 'o': return Trait::Octal;
        case 'x': return Trait::LowerHex;
        case 'X': return Trait::UpperHex;
        case 'p': return Trait::Pointer;
        case 'b': return Trait::Binary;
        case 'e': return Trait::LowerExp;
        case 'E': return Trait::UpperExp;
        default: return Trait::Display;
    }
}

// Digits parsed as a 32-bit position; nothing when the value does not fit.
std::optional<std::uint32_t> parse_position(const std::string& digits) {
    std::uint64_t value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

bool ends_with_comma(const TokenStream& arguments) {
    return !arguments.empty() && arguments.trees.back().is_punct(',');
}

}  // namespace fmt_local

std::string take_int(std::string_view& cursor) {
    std::size_t n = 0;
    while (n < cursor.size() && fmt_local::is_digit(cursor[n])) ++n;
    std::string digits(cursor.substr(0, n));
    cursor.remove_prefix(n);
    return digits;
}

std::optional<TokenTree> take_ident(std::string_view& cursor, Span span) {
    std::string_view rest = cursor;
    bool raw = rest.size() >= 2 && rest[0] == 'r' && rest[1] == '#';
    if (raw) rest.remove_prefix(2);
    std::size_t n = 0;
    while (n < rest.size() && fmt_local::is_ident_char(rest[n])) ++n;
    std::string text(rest.substr(0, n));
    // The bridge cannot build `r#self` or `r#1`; leave such text for the compiler to reject.
    if (!is_valid_ident(text, raw)) return std::nullopt;
    cursor = rest.substr(n);
    return make_ident(std::move(text), span, raw);
}

void expand_shorthand(Display& display, const std::vector<Field>& fields) {
    FmtArguments explicit_args;
    {
        TokenBuffer buffer(display.arguments);
        Parser input(buffer.begin());
        explicit_args = explicit_named_args(input);
    }
    FlatSet<std::string>& explicit_set = explicit_args.explicit_names;

    // Key and position; with a repeated name the first field's position sorts first.
    FlatSet<std::pair<std::string, std::size_t>> member_index;
    for (std::size_t i = 0; i < fields.size(); ++i) member_index.insert({fmt_local::member_key(fields[i].member), i});
    auto find_member = [&member_index](const std::string& key) -> const std::pair<std::string, std::size_t>* {
        const auto* found = member_index.find_not_less({key, 0});
        return found != member_index.end() && found->first == key ? found : nullptr;
    };

    const Span span = display.format_string.span;
    Result<std::string> value = syntax::string_value(display.format_string);
    // The attribute parser only builds records from string literals; anything else is left
    // as it stands for the compiler to reject.
    if (!value.ok()) return;
    const std::string source = std::move(value).value();
    std::string_view cursor = source;
    std::string output;
    TokenStream arguments = display.arguments;
    bool trailing_comma = fmt_local::ends_with_comma(display.arguments);
    bool as_display = false;
    FlatSet<std::pair<std::size_t, Trait>> bounds;

    if (source.find('}') != std::string::npos) display.needs_write_macro = true;

    for (;;) {
        std::size_t brace = cursor.find('{');
        if (brace == std::string_view::npos) break;
        display.needs_write_macro = true;
        output.append(cursor.substr(0, brace + 1));
        cursor.remove_prefix(brace + 1);
        if (!cursor.empty() && cursor.front() == '{') {
            output += '{';
            cursor.remove_prefix(1);
            continue;
        }
        if (cursor.empty()) return;  // `{` at the very end

        Member member;
        char first = cursor.front();
        if (fmt_local::is_digit(first)) {
            std::string digits = take_int(cursor);
            std::optional<std::uint32_t> position = fmt_local::parse_position(digits);
            if (!position) return;
            member.index = *position;
            member.span = span;
            if (!find_member(fmt_local::member_key(member))) {
                // One of the macro's own positional arguments.
                output += digits;
                continue;
            }
        } else if (first == '_' || (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) {
            std::optional<TokenTree> ident = take_ident(cursor, span);
            if (!ident) continue;  // copied through with the rest of the text
            member.ident = std::move(*ident);
        } else {
            continue;
        }

        const auto* field = find_member(fmt_local::member_key(member));
        bool is_field = field != nullptr;
        if (is_field) {
            std::size_t close = cursor.find('}');
            if (close == std::string_view::npos) return;
            bounds.insert({field->second, fmt_local::trait_of_spec(cursor.substr(0, close))});
        }

        TokenTree binding = member.named() ? *member.ident : make_ident("_" + std::to_string(member.index), span);
        TokenTree name = binding.raw ? make_ident("r_" + binding.text, span) : binding;
        output += name.ident_text();

        if (!explicit_set.insert(name.ident_text())) continue;
        if (!trailing_comma) arguments.push(make_punct(',', Spacing::Alone, span));
        arguments.push(name);
        arguments.push(make_punct('=', Spacing::Alone, span));
        arguments.push(binding);
        if (is_field && !cursor.empty() && cursor.front() == '}') {
            as_display = true;
            arguments.push(make_punct('.', Spacing::Alone, span));
            arguments.push(make_ident("as_display", span));
            arguments.push(make_group(Delimiter::Parenthesis, TokenStream{}, span));
        }
        trailing_comma = false;
    }

    output.append(cursor);
    display.format_string = syntax::new_string_literal(output, span);
    display.arguments = std::move(arguments);
    display.uses_as_display = as_display;
    display.placeholder_bounds = std::move(bounds);
}

}  // namespace faultline

// Rewrites field placeholders of a format string into named arguments of the write macro
// that refer to the bindings the generated `fmt` gives the fields.
#include "fmt.hpp"

#include <cstdint>

#include "expand_internal.hpp"
#include "syntax/core.hpp"
#include "syntax/parse.hpp"
#include "syntax/rc.hpp"

namespace faultline {
// Named, not anonymous: impl/build.rs compiles neighbouring files as one unit, where
// their helpers (several share names) must not meet.
namespace fmt_local {

// The code point at the front of `text` and its length in bytes (0 when `text` is empty
// or does not start with well-formed UTF-8, which a string literal's value always is).
std::uint32_t front_char(StrView text, std::size_t& length) {
    length = 0;
    if (text.empty()) return 0;
    auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned b0 = byte(0);
    std::size_t n = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || n > text.size()) return 0;
    std::uint32_t c = n == 1 ? b0 : b0 & (0x7Fu >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i) & 0x3Fu);
    }
    length = n;
    return c;
}

// A placeholder name starts like an identifier: `_` or an XID_Start character.
bool starts_ident(StrView text) {
    std::size_t length = 0;
    std::uint32_t c = front_char(text, length);
    return length != 0 && (c == '_' || is_xid_start(c));
}

// Byte length of the run of XID_Continue characters at the front of `text`.
std::size_t ident_run(StrView text) {
    std::size_t n = 0;
    for (;;) {
        std::size_t length = 0;
        std::uint32_t c = front_char(text.substr(n), length);
        if (length == 0 || !is_xid_continue(c)) return n;
        n += length;
    }
}

// Members keyed by their printed form; a position cannot collide with a name because
// names never start with a digit.
Str member_key(const Member& member) { return member.named() ? member.ident->ident_text() : decimal(member.index); }

// The trait a placeholder's format spec asks for: its last character decides.
Trait trait_of_spec(StrView spec) {
    if (spec.empty()) return Trait::Display;
    switch (spec.back()) {
        case '?':
            return Trait::Debug;
        case 'o':
            return Trait::Octal;
        case 'x':
            return Trait::LowerHex;
        case 'X':
            return Trait::UpperHex;
        case 'p':
            return Trait::Pointer;
        case 'b':
            return Trait::Binary;
        case 'e':
            return Trait::LowerExp;
        case 'E':
            return Trait::UpperExp;
        default:
            return Trait::Display;
    }
}

// Digits parsed as a 32-bit position; nothing when the value does not fit.
Opt<std::uint32_t> parse_position(const Str& digits) {
    std::uint64_t value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFu) return {};
    }
    return static_cast<std::uint32_t>(value);
}

// Gives the identifier at `path` in `stream` the span `span`. The groups on the way down
// share their contents with the input, so each of them is copied before it changes.
void respan_at(TokenStream& stream, const Vec<std::uint32_t>& path, Span span) {
    Vec<TokenStream> copies;
    copies.reserve(path.size());
    const TokenStream* level = &stream;
    for (std::size_t depth = 0; depth < path.size(); ++depth) {
        if (path[depth] >= level->size()) return;
        const TokenTree& tree = level->trees[path[depth]];
        if (depth + 1 == path.size()) {
            if (!tree.is_ident()) return;
            break;
        }
        if (!tree.is_group()) return;
        copies.push_back(tree.stream());
        level = &copies.back();
    }
    TokenStream& innermost = copies.empty() ? stream : copies.back();
    innermost.trees[path.back()].span = span;
    for (std::size_t depth = copies.size(); depth-- > 0;) {
        TokenStream& parent = depth == 0 ? stream : copies[depth - 1];
        parent.trees[path[depth]].inner = make_rc<const TokenStream>(faultline::move(copies[depth]));
    }
}

bool ends_with_comma(const TokenStream& arguments) {
    return !arguments.empty() && arguments.trees.back().is_punct(',');
}

}  // namespace fmt_local

Str take_int(StrView& cursor) {
    std::size_t n = 0;
    while (n < cursor.size() && is_digit(cursor[n])) ++n;
    Str digits(cursor.substr(0, n));
    cursor.remove_prefix(n);
    return digits;
}

Opt<TokenTree> take_ident(StrView& cursor, Span span) {
    StrView rest = cursor;
    bool raw = rest.size() >= 2 && rest[0] == 'r' && rest[1] == '#';
    if (raw) rest.remove_prefix(2);
    std::size_t n = fmt_local::ident_run(rest);
    Str text(rest.substr(0, n));
    // The bridge cannot build `r#self` or `r#1`; leave such text for the compiler to reject.
    if (!is_valid_ident(text, raw)) return {};
    cursor = rest.substr(n);
    return make_ident(faultline::move(text), span, raw);
}

void expand_shorthand(Display& display, const Vec<Field>& fields) {
    FmtArguments explicit_args = explicit_named_args(display.arguments);
    FlatSet<Str>& explicit_set = explicit_args.explicit_names;

    // Key and position; with a repeated name the first field's position sorts first.
    FlatSet<Pair<Str, std::size_t>> member_index;
    for (std::size_t i = 0; i < fields.size(); ++i) member_index.insert({fmt_local::member_key(fields[i].member), i});
    auto find_member = [&member_index](const Str& key) -> const Pair<Str, std::size_t>* {
        const auto* found = member_index.find_not_less({key, 0});
        return found != member_index.end() && found->first == key ? found : nullptr;
    };

    // A shorthand's binding, like a placeholder's, takes the span of the field it names.
    for (const Shorthand& shorthand : display.shorthands) {
        const auto* field = find_member(shorthand.member);
        if (field) {
            TokenTree binding = field_binding(fields[field->second]);
            fmt_local::respan_at(display.arguments, shorthand.path, binding.span);
        }
    }
    display.shorthands.clear();

    const Span span = display.format_string.span;
    Str source;
    Str suffix;
    // The attribute parser only builds records from string literals; anything else is left
    // as it stands for the compiler to reject.
    if (syntax::read_string(display.format_string, source, suffix) || !suffix.empty()) return;
    StrView cursor = source;
    Str output;
    TokenStream arguments = display.arguments;
    bool trailing_comma = fmt_local::ends_with_comma(display.arguments);
    bool as_display = false;
    FlatSet<Pair<std::size_t, Trait>> bounds;

    if (source.find('}') != Str::npos) display.needs_write_macro = true;

    for (;;) {
        std::size_t brace = cursor.find('{');
        if (brace == StrView::npos) break;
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
        if (is_digit(first)) {
            Str digits = take_int(cursor);
            Opt<std::uint32_t> position = fmt_local::parse_position(digits);
            if (!position) return;
            member.index = *position;
            member.span = span;
            if (!find_member(fmt_local::member_key(member))) {
                // One of the macro's own positional arguments.
                output += digits;
                continue;
            }
        } else if (fmt_local::starts_ident(cursor)) {
            Opt<TokenTree> ident = take_ident(cursor, span);
            if (!ident) continue;  // copied through with the rest of the text
            member.ident = faultline::move(*ident);
        } else {
            continue;
        }

        const auto* field = find_member(fmt_local::member_key(member));
        bool is_field = field != nullptr;
        if (is_field) {
            std::size_t close = cursor.find('}');
            if (close == StrView::npos) return;
            bounds.insert({field->second, fmt_local::trait_of_spec(cursor.substr(0, close))});
        }

        // The binding must resolve to the one the field pattern introduces, so a field's
        // takes the field's own span: when the format string comes from another macro
        // context than the field, the string's span would not see that binding.
        TokenTree binding = is_field         ? field_binding(fields[field->second])
                            : member.named() ? *member.ident
                                             : positional_binding(member.index, span);
        TokenTree name = argument_name(binding, span);
        output += name.ident_text();

        if (!explicit_set.insert(name.ident_text())) continue;
        // A bare `{field}` formats through `as_display()`.
        bool through_as_display = is_field && !cursor.empty() && cursor.front() == '}';
        as_display = as_display || through_as_display;
        push_named_argument(arguments, !trailing_comma, name, binding, through_as_display, span);
        trailing_comma = false;
    }

    output.append(cursor);
    display.format_string = syntax::new_string_literal(output, span);
    display.arguments = faultline::move(arguments);
    display.uses_as_display = as_display;
    display.placeholder_bounds = faultline::move(bounds);
}

}  // namespace faultline

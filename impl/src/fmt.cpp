// Rewrites field placeholders of a format string into named arguments of the write macro
// that refer to the bindings the generated `fmt` gives the fields.
#include "fmt.hpp"

#include "expand_internal.hpp"
#include "syntax/core.hpp"
#include "syntax/cstd.hpp"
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
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t n = 0;
    for (;;) {
        // ASCII, nearly every placeholder's name, without decoding.
        while (n < size && bytes[n] < 0x80) {
            if (!is_ascii_ident_continue(bytes[n])) return n;
            ++n;
        }
        std::size_t length = 0;
        std::uint32_t c = front_char(text.substr(n), length);
        if (length == 0 || !is_xid_continue(c)) return n;
        n += length;
    }
}

// Members keyed by their printed form: a position cannot collide with a name because
// names never start with a digit. With a repeated name the first field's position sorts first.
using MemberIndex = FlatSet<Pair<Str, std::size_t>>;

Str member_key(const Member& member) { return member.named() ? member.ident->ident_text() : decimal(member.index); }

// Few fields are searched in order, which costs less than building an index (left empty);
// past `FEW_FIELDS` lookups go through one, so that many placeholders of many fields stay linear.
constexpr std::size_t FEW_FIELDS = 8;

// The field whose key is `key` (the first, when names repeat), or null.
const Field* find_member(const Vec<Field>& fields, const MemberIndex& index, const Str& key) {
    if (index.empty()) {
        for (const Field& field : fields)
            if (member_key(field.member) == key) return &field;
        return nullptr;
    }
    const auto* found = index.find_not_less({key, 0});
    return found != index.end() && found->first == key ? &fields[found->second] : nullptr;
}

// The trait a placeholder's format spec asks for: its last character decides.
Trait trait_of_spec(StrView spec) {
    static const char SPECS[] = "?oxXpbeE";
    static const Trait TRAITS[] = {Trait::Debug,   Trait::Octal,  Trait::LowerHex, Trait::UpperHex,
                                   Trait::Pointer, Trait::Binary, Trait::LowerExp, Trait::UpperExp};
    const char* at = spec.empty() || spec.back() == 0 ? nullptr : cstd::strchr(SPECS, spec.back());
    return at ? TRAITS[at - SPECS] : Trait::Display;
}

// Gives the identifier at `path` in `stream` the span `span`. The groups on the way down
// share their contents with the input, so each of them is copied before it changes.
void respan_at(TokenStream& stream, const Vec<std::uint32_t>& path, Span span) {
    // Not reserved: a shorthand at the top level (a path of one) copies no group at all.
    Vec<TokenStream> copies;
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

namespace fmt_local {

// What rewriting one format string makes: its text, the write macro's arguments after it
// (the user's and the added ones), and the bounds its placeholders ask of fields.
struct Rewritten {
    Str output;
    TokenStream arguments;
    FlatSet<Pair<std::size_t, Trait>> bounds;
    bool as_display = false;
};

// Rewrites the placeholders of `cursor`, the format string's value; false when the string
// is left as written (a `{` at the very end, a position that does not fit, an unclosed
// placeholder of a field).
bool rewrite(Display& display, const Vec<Field>& fields, const MemberIndex& members, FlatSet<Str>& explicit_names,
             StrView cursor, Rewritten& out) {
    const Span span = display.format_string.span;
    bool trailing_comma = ends_with_comma(display.arguments);
    for (;;) {
        std::size_t brace = cursor.find('{');
        if (brace == StrView::npos) break;
        display.needs_write_macro = true;
        out.output.append(cursor.substr(0, brace + 1));
        cursor.remove_prefix(brace + 1);
        if (!cursor.empty() && cursor.front() == '{') {
            out.output += '{';
            cursor.remove_prefix(1);
            continue;
        }
        if (cursor.empty()) return false;  // `{` at the very end

        const Field* field;
        TokenTree binding;
        if (is_digit(cursor.front())) {
            // A position that fits in 32 bits, as a field of the tuple or one of the macro's
            // own positional arguments.
            std::uint64_t position = 0;
            std::size_t n = 0;
            for (; n < cursor.size() && is_digit(cursor[n]); ++n) {
                position = position * 10 + static_cast<std::uint64_t>(cursor[n] - '0');
                if (position > 0xFFFFFFFFu) return false;
            }
            StrView digits = cursor.substr(0, n);
            cursor.remove_prefix(n);
            field = find_member(fields, members, decimal(position));
            if (!field) {
                out.output.append(digits);
                continue;
            }
        } else if (starts_ident(cursor)) {
            Opt<TokenTree> ident = take_ident(cursor, span);
            if (!ident) continue;  // copied through with the rest of the text
            field = find_member(fields, members, ident->ident_text());
            if (!field) binding = faultline::move(*ident);
        } else {
            continue;
        }

        if (field) {
            std::size_t close = cursor.find('}');
            if (close == StrView::npos) return false;
            out.bounds.insert(
                {static_cast<std::size_t>(field - fields.begin()), trait_of_spec(cursor.substr(0, close))});
            // The binding must resolve to the one the field pattern introduces, so a field's
            // takes the field's own span: when the format string comes from another macro
            // context than the field, the string's span would not see that binding.
            binding = field_binding(*field);
        }
        // Never raw: a raw binding's name has `r_` in front instead.
        TokenTree name = argument_name(binding, span);
        out.output += name.text;

        if (!explicit_names.insert(name.text)) continue;
        // A bare `{field}` formats through `as_display()`.
        bool through_as_display = field && !cursor.empty() && cursor.front() == '}';
        out.as_display = out.as_display || through_as_display;
        push_named_argument(out.arguments, !trailing_comma, name, binding, through_as_display, span);
        trailing_comma = false;
    }
    out.output.append(cursor);
    return true;
}

// `display` with its shorthands, which it may hold itself, rewritten against `fields`.
void expand(Display& display, const Vec<Shorthand>& shorthands, const Vec<Field>& fields) {
    FmtArguments explicit_args = explicit_named_args(display.arguments);

    MemberIndex members;
    if (fields.size() > FEW_FIELDS)
        for (std::size_t i = 0; i < fields.size(); ++i) members.insert({member_key(fields[i].member), i});

    // A shorthand's binding, like a placeholder's, takes the span of the field it names.
    for (const Shorthand& shorthand : shorthands) {
        if (const Field* field = find_member(fields, members, shorthand.member))
            respan_at(display.arguments, shorthand.path, field_binding(*field).span);
    }

    Str source;
    Str suffix;
    // The attribute parser only builds records from string literals; anything else is left
    // as it stands for the compiler to reject.
    if (syntax::read_string(display.format_string, source, suffix) || !suffix.empty()) return;
    if (StrView(source).find('}') != StrView::npos) display.needs_write_macro = true;
    Rewritten out{Str(), display.arguments, {}, false};
    if (!rewrite(display, fields, members, explicit_args.explicit_names, source, out)) return;
    display.format_string = syntax::new_string_literal(out.output, display.format_string.span);
    display.arguments = faultline::move(out.arguments);
    display.uses_as_display = out.as_display;
    display.placeholder_bounds = faultline::move(out.bounds);
}

}  // namespace fmt_local

void expand_shorthand(Display& display, const Vec<Field>& fields) {
    fmt_local::expand(display, display.shorthands, fields);
    display.shorthands.clear();
}

void expand_shorthand(const Display& format, Display& display, const Vec<Field>& fields) {
    // Nothing else of the enum's record has been filled in: it is never rewritten itself.
    display.attribute = format.attribute;
    display.format_string = format.format_string;
    display.arguments.append(format.arguments);
    display.needs_write_macro = format.needs_write_macro;
    fmt_local::expand(display, format.shorthands, fields);
}

}  // namespace faultline

// Compact renderings of syntax nodes, so a table row can state a whole structure in one
// string: `P:Vec<P:T>` is a path type `Vec` whose one type argument is the path type `T`.
#pragma once

#include <string>

#include "parse_results.hpp"
#include "syntax/cursor.hpp"
#include "syntax/parse.hpp"
#include "testkit.hpp"

namespace faultline {
namespace parse_support {

using namespace syntax;

// Token text without the spacing the printer puts between tokens: a space only where two
// words would otherwise run together. `pub(in a::b)`, `f::<u8,u16>()`, `{N+1}`.
inline void compact_into(const TokenStream& stream, std::string& out) {
    bool word = false;
    for (const TokenTree& t : stream.trees) {
        bool is_word = t.is_ident() || t.is_literal();
        if (word && is_word) out += ' ';
        if (t.is_group()) {
            static const char* const OPEN[] = {"(", "{", "[", ""};
            static const char* const CLOSE[] = {")", "}", "]", ""};
            out += OPEN[static_cast<int>(t.delim)];
            compact_into(t.stream(), out);
            out += CLOSE[static_cast<int>(t.delim)];
        } else if (t.is_punct()) {
            out += t.ch;
        } else {
            out += t.is_ident() ? t.ident_text() : t.text;
        }
        word = is_word;
    }
}

inline std::string compact(const TokenStream& stream) {
    std::string out;
    compact_into(stream, out);
    return out;
}

inline std::string compact(const TokenTree& tree) {
    TokenStream s;
    s.push(tree);
    return compact(s);
}

inline std::string describe(const Type& ty);

// Angle-bracketed arguments: a lifetime by its name and a type by its structure, which is
// what the nodes keep of them; the other kinds, which the parser steps over, by kind.
inline std::string describe_args(const Vec<GenericArg>& args) {
    static const char* const KINDS[] = {"", "", "Const", "AssocType", "AssocConst", "Constraint"};
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) out += ",";
        const GenericArg& a = args[i];
        if (a.kind == GenericArgKind::Lifetime)
            out += "'" + a.lifetime;
        else if (a.kind == GenericArgKind::Type)
            out += a.type ? describe(*a.type) : "<no type>";
        else
            out += KINDS[static_cast<int>(a.kind)];
    }
    return out;
}

// `::a::B<P:C>::D(..)`: parenthesised arguments are stepped over.
inline std::string describe(const Path& path) {
    std::string out = path.leading_colon ? "::" : "";
    for (std::size_t i = 0; i < path.segments.size(); ++i) {
        if (i) out += "::";
        const PathSegment& s = path.segments[i];
        out += s.ident.ident_text();
        if (s.args_kind == PathArgsKind::Angle) out += "<" + describe_args(s.args) + ">";
        if (s.args_kind == PathArgsKind::Paren) out += "(..)";
    }
    return out;
}

// A path type by its structure (`P:<..> Tr::X` for a qualified path, whose self type is
// not kept), a reference by its lifetime, an invisible group by the type inside; every
// kind whose parts the parser steps over by its kind and its tokens: `Tuple[(A,B)]`.
inline std::string describe(const Type& ty) {
    static const char* const KINDS[] = {"",    "",     "Ptr",   "Slice", "Array", "Tuple", "Fn",
                                        "Dyn", "Impl", "Paren", "",      "Never", "Infer", "Macro"};
    switch (ty.kind) {
        case TypeKind::Path:
            return "P:" + std::string(ty.qself ? "<..> " : "") + describe(ty.path);
        case TypeKind::Reference:
            return "&" + (ty.has_lifetime ? "'" + ty.lifetime : Str()) + "[" + compact(ty.tokens) + "]";
        case TypeKind::Group:
            return "Group(" + (ty.elem ? describe(*ty.elem) : "<no type>") + ")";
        default:
            return KINDS[static_cast<int>(ty.kind)] + ("[" + compact(ty.tokens) + "]");
    }
}

// The parser steps over visibilities, item keywords and discriminants; the nodes keep
// their extent, through the spans around them. These read them back from the source.
inline std::size_t source_begin(const testkit::Source& src, Span span) { return src.lexed.ranges.at(span).begin; }
inline std::size_t source_end(const testkit::Source& src, Span span) { return src.lexed.ranges.at(span).end; }

// The source's tokens from offset `begin` to offset `end`.
inline TokenStream source_tokens(const testkit::Source& src, std::size_t begin, std::size_t end) {
    return end < begin ? testkit::tokens("<reversed>") : testkit::tokens(src.text.substr(begin, end - begin));
}

inline TokenStream tail_from(const TokenStream& stream, std::size_t from) {
    TokenStream tail;
    for (std::size_t i = from; i < stream.size(); ++i) tail.push(stream.trees[i]);
    return tail;
}

// Where the tokens after a node's attributes start.
inline std::size_t after_attrs(const testkit::Source& src, const Vec<Attribute>& attrs, Span first) {
    return attrs.empty() ? source_begin(src, first) : source_end(src, attrs.back().span.last);
}

// A field's visibility as written: from the end of its attributes to its name or type.
inline TokenStream field_vis(const testkit::Source& src, const Field& f) {
    return source_tokens(src, after_attrs(src, f.attrs, f.span.first),
                         source_begin(src, f.ident ? f.ident->span : f.ty.span.first));
}

// The item's visibility and keyword as written: from the end of its attributes to its name.
inline TokenStream item_vis_and_keyword(const testkit::Source& src, const DeriveInput& input) {
    return source_tokens(src, after_attrs(src, input.attrs, input.span.first), source_begin(src, input.ident.span));
}

// What follows a variant's name and fields through the end of its span: `=` and the
// discriminant, or nothing.
inline TokenStream variant_tail(const testkit::Source& src, const Variant& v) {
    TokenStream rest = source_tokens(src, source_end(src, v.ident.span), source_end(src, v.span.last));
    return tail_from(rest, v.fields.kind == FieldsKind::Unit ? 0 : 1);
}

inline std::string describe(const testkit::Source& src, const Fields& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.fields.size(); ++i) {
        const Field& f = fields.fields[i];
        if (i) out += ", ";
        TokenStream vis = field_vis(src, f);
        if (!vis.empty()) out += compact(vis) + " ";
        if (f.ident) out += f.ident->ident_text() + ": ";
        out += describe(f.ty);
    }
    switch (fields.kind) {
        case FieldsKind::Named:
            return " {" + out + "}";
        case FieldsKind::Unnamed:
            return "(" + out + ")";
        case FieldsKind::Unit:
            return "";
    }
    return "?";
}

// `pub struct S {a: A, pub b: B}`, `enum E {A, B(T), C {x: u8} = 3}`. The visibility and
// keyword of the item are the source's tokens between its attributes and its name.
inline std::string describe(const testkit::Source& src, const DeriveInput& input) {
    std::string out;
    if (!input.attrs.empty()) out += "#" + std::to_string(input.attrs.size()) + " ";
    static const char* const KINDS[] = {"struct", "enum", "union"};
    TokenStream words = item_vis_and_keyword(src, input);
    if (words.empty()) return "<no keyword>";
    TokenStream vis;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) vis.push(words.trees[i]);
    if (!vis.empty()) out += compact(vis) + " ";
    // The keyword as written, and the kind the parser made of it.
    std::string keyword = compact(words.trees[words.size() - 1]);
    out += keyword == KINDS[static_cast<int>(input.kind)] ? keyword : keyword + "<as another kind>";
    out += " " + input.ident.ident_text();
    if (input.kind != DataKind::Enum) return out + describe(src, input.fields);
    out += " {";
    for (std::size_t i = 0; i < input.variants.size(); ++i) {
        const Variant& v = input.variants[i];
        if (i) out += ", ";
        if (!v.attrs.empty()) out += "#" + std::to_string(v.attrs.size()) + " ";
        out += v.ident.ident_text() + describe(src, v.fields);
        TokenStream tail = variant_tail(src, v);
        if (!tail.empty()) {
            const TokenTree& eq = tail.trees[0];
            out += eq.is_punct() && eq.ch == '=' ? " = " : " <no `=`> ";
            out += compact(tail_from(tail, 1));
        }
    }
    return out + "}";
}

// Parses `text` with `parse` on a buffer that is gone when the result comes back, which
// is also how the derive uses nodes: they must not point into the buffer.
template <typename F>
auto parse_text(const testkit::Source& source, F parse, bool* consumed_all = nullptr) {
    TokenBuffer buffer(source.lexed.tokens);
    Parser p(buffer.begin());
    auto result = parse(p);
    if (consumed_all) *consumed_all = p.is_empty();
    return result;
}

}  // namespace parse_support
}  // namespace faultline

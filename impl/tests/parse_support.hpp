// Compact renderings of syntax nodes, so a table row can state a whole structure in one
// string: `P:Vec<P:T>` is a path type `Vec` whose one type argument is the path type `T`.
#pragma once

#include <string>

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

inline std::string join_types(const Vec<TypePtr>& types);
inline std::string describe(const Type& ty);

inline std::string describe(const Path& path, std::size_t from = 0, std::size_t to = std::string::npos);

inline std::string describe_bounds(const Vec<TypeBound>& bounds) {
    std::string out;
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        if (i) out += "+";
        const TypeBound& b = bounds[i];
        switch (b.kind) {
            case BoundKind::Lifetime:
                out += "'" + b.lifetime;
                break;
            case BoundKind::Use:
                out += "use";
                break;
            case BoundKind::Trait: {
                std::string path = (b.maybe ? "?" : "") + describe(b.path);
                out += b.parenthesized ? "(" + path + ")" : path;
                break;
            }
        }
    }
    return out;
}

inline std::string describe_args(const Vec<GenericArg>& args) {
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) out += ",";
        const GenericArg& a = args[i];
        std::string assoc =
            a.ident.ident_text() + (a.assoc_args.empty() ? "" : "<" + describe_args(a.assoc_args) + ">");
        switch (a.kind) {
            case GenericArgKind::Lifetime:
                out += "'" + a.lifetime;
                break;
            case GenericArgKind::Type:
                out += describe(*a.type);
                break;
            case GenericArgKind::Const:
                out += "C:" + compact(a.value);
                break;
            case GenericArgKind::AssocType:
                out += assoc + "=" + describe(*a.type);
                break;
            case GenericArgKind::AssocConst:
                out += assoc + "=C:" + compact(a.value);
                break;
            case GenericArgKind::Constraint:
                out += assoc + ":" + describe_bounds(a.bounds);
                break;
        }
    }
    return out;
}

inline std::string describe(const Path& path, std::size_t from, std::size_t to) {
    std::string out = from == 0 && path.leading_colon ? "::" : "";
    for (std::size_t i = from; i < path.segments.size() && i < to; ++i) {
        if (i > from) out += "::";
        const PathSegment& s = path.segments[i];
        out += s.ident.ident_text();
        if (s.args_kind == PathArgsKind::Angle) out += "<" + describe_args(s.args) + ">";
        if (s.args_kind == PathArgsKind::Paren) {
            out += "(" + join_types(s.inputs) + ")";
            if (s.output) out += "->" + describe(*s.output);
        }
    }
    return out;
}

inline std::string join_types(const Vec<TypePtr>& types) {
    std::string out;
    for (std::size_t i = 0; i < types.size(); ++i) out += (i ? "," : "") + describe(*types[i]);
    return out;
}

inline std::string describe(const Type& ty) {
    switch (ty.kind) {
        case TypeKind::Path:
            if (!ty.qself) return "P:" + describe(ty.path);
            if (ty.qself_position == 0) return "P:<" + describe(*ty.qself) + ">::" + describe(ty.path);
            return "P:<" + describe(*ty.qself) + " as " + describe(ty.path, 0, ty.qself_position) +
                   ">::" + describe(ty.path, ty.qself_position);
        case TypeKind::Reference:
            return "&" + (ty.has_lifetime ? "'" + ty.lifetime + " " : Str()) + (ty.mutable_ ? "mut " : "") +
                   describe(*ty.elem);
        case TypeKind::Ptr:
            return std::string(ty.mutable_ ? "*mut " : "*const ") + describe(*ty.elem);
        case TypeKind::Slice:
            return "[" + describe(*ty.elem) + "]";
        case TypeKind::Array:
            return "[" + describe(*ty.elem) + "; " + compact(ty.len) + "]";
        case TypeKind::Tuple:
            return "(" + join_types(ty.elems) + (ty.elems.size() == 1 ? ",)" : ")");
        case TypeKind::BareFn:
            return "fn(" + join_types(ty.inputs) + (ty.variadic ? ",..." : "") + ")" +
                   (ty.output ? "->" + describe(*ty.output) : "");
        case TypeKind::TraitObject:
            return "dyn " + describe_bounds(ty.bounds);
        case TypeKind::ImplTrait:
            return "impl " + describe_bounds(ty.bounds);
        case TypeKind::Paren:
            return "Paren(" + describe(*ty.elem) + ")";
        case TypeKind::Group:
            return "Group(" + describe(*ty.elem) + ")";
        case TypeKind::Never:
            return "!";
        case TypeKind::Infer:
            return "_";
        case TypeKind::Macro:
            return "mac " + describe(ty.path) + "!" + compact(ty.macro_args);
    }
    return "?";
}

inline std::string describe(const Fields& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.fields.size(); ++i) {
        const Field& f = fields.fields[i];
        if (i) out += ", ";
        if (!f.vis.empty()) out += compact(f.vis) + " ";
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

// `pub struct S {a: A, pub b: B}`, `enum E {A, B(T), C {x: u8} = 3}`.
inline std::string describe(const DeriveInput& input) {
    static const char* const KINDS[] = {"struct", "enum", "union"};
    std::string out;
    if (!input.attrs.empty()) out += "#" + std::to_string(input.attrs.size()) + " ";
    if (!input.vis.empty()) out += compact(input.vis) + " ";
    out += KINDS[static_cast<int>(input.kind)];
    out += " " + input.ident.ident_text();
    if (input.kind != DataKind::Enum) return out + describe(input.fields);
    out += " {";
    for (std::size_t i = 0; i < input.variants.size(); ++i) {
        const Variant& v = input.variants[i];
        if (i) out += ", ";
        if (!v.attrs.empty()) out += "#" + std::to_string(v.attrs.size()) + " ";
        out += v.ident.ident_text() + describe(v.fields);
        if (!v.discriminant.empty()) out += " = " + compact(v.discriminant);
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

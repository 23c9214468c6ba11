// The model the derive works on: one struct or one enum, its variants and fields, each
// with its helper attributes read.
#pragma once

#include "attr.hpp"
#include "syntax/cstd.hpp"
#include "syntax/opt.hpp"
#include "syntax/tree.hpp"
#include "syntax/vec.hpp"

namespace faultline {

struct Member {
    using relocatable = void;  // syntax/core.hpp
    // Named: `ident` set. Unnamed: `index` with the container's span.
    Opt<TokenTree> ident;
    std::uint32_t index = 0;
    Span span = CALL_SITE;

    bool named() const { return ident.has_value(); }
    // The member as generated code names it: the identifier, or the bare index literal.
    TokenTree token() const;
    bool operator==(const Member& other) const {
        if (named() != other.named()) return false;
        return named() ? ident->raw == other.ident->raw && ident->text == other.ident->text : index == other.index;
    }
    bool operator!=(const Member& other) const { return !(*this == other); }
};

// Where generated code that names a field points.
inline Span member_span(const Member& member) { return member.named() ? member.ident->span : member.span; }

struct Field {
    using relocatable = void;             // syntax/core.hpp
    const syntax::Field* node = nullptr;  // the syntax
    Attrs attrs;
    Member member;
    const Type* field_type = nullptr;
    bool uses_type_parameter = false;

    // Whether the type names a `Backtrace`, which makes the field a backtrace without an attribute.
    bool is_backtrace() const;
    // Where the source's `as_dyn_error()` call reports: the attribute that made the field
    // the source, else the member.
    Span source_span() const;
};

// The fields of a struct or of a variant, and which of them plays which role: explicit
// attributes first, then the conventions (a field named `source`, a type named
// `Backtrace`), each the first such field in declaration order.
struct FieldRoles {
    using relocatable = void;  // syntax/core.hpp
    Vec<Field> fields;

    const Field* from_field() const;
    const Field* source_field() const;
    const Field* backtrace_field() const;
    // The backtrace field unless it is the from field itself.
    const Field* distinct_backtrace_field() const;
};

struct Variant : FieldRoles {
    using relocatable = void;  // syntax/core.hpp
    const syntax::Variant* node = nullptr;
    Attrs attrs;
    TokenTree name;
};

struct Struct : FieldRoles {
    using relocatable = void;  // syntax/core.hpp
    const DeriveInput* node = nullptr;
    Attrs attrs;
    TokenTree name;
    const Generics* generics = nullptr;

    static Result<Struct> from_syntax(const DeriveInput& node);
};

struct Enum {
    using relocatable = void;  // syntax/core.hpp
    const DeriveInput* node = nullptr;
    Attrs attrs;
    TokenTree name;
    const Generics* generics = nullptr;
    Vec<Variant> variants;

    static Result<Enum> from_syntax(const DeriveInput& node);

    // Whether any variant needs the method or impl, so that it is generated at all.
    bool has_source() const;
    bool has_display() const;
    bool has_backtrace() const;
};

// The model of a struct or of an enum; the other record stays empty. A tag rather than a
// std::variant, whose machinery costs more to compile than all the uses of it here.
struct Input {
    bool is_enum = false;
    Struct struct_model;  // when !is_enum
    Enum enum_model;      // when is_enum
};

// The model of `node`, filled in place; false with the error in `err`. The engine calls
// these forms; those returning a `Result` (and `from_syntax`) are the tests', defined in
// their kit (tests/support/results.cpp), so that no unit of a clean build parses them.
bool input_into(const DeriveInput& node, Input& input, SyntaxError& err);
bool struct_into(const DeriveInput& node, Struct& s, SyntaxError& err);
bool enum_into(const DeriveInput& node, Enum& e, SyntaxError& err);

Result<Input> input_from_syntax(const DeriveInput& node);

}  // namespace faultline

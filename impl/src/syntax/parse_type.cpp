// Types, paths, generic arguments and bounds.
//
// Recursion follows the nesting of the input, so the functions on the recursive path keep
// their frames small: nodes are built in place on the heap, errors go to an out-parameter,
// and each kind of type is parsed in a function of its own that is kept out of line.
#include "syntax/core.hpp"
#include "syntax/parse.hpp"
#include "syntax/parse_internal.hpp"
#include "syntax/rc.hpp"

namespace faultline {
namespace syntax {
namespace detail {

namespace {

// `c` not followed by a joint `not_next` (`=` but not `==`, `:` but not `::`).
bool peek_punct_alone(const Parser& p, char c, char not_next, int n = 0) {
    if (!p.peek_punct(c, n)) return false;
    char pair[3] = {c, not_next, 0};
    return !p.peek_puncts(pair, n);
}

// ------------------------------------------------------------------ generic arguments

bool parse_generic_arg(Parser& p, GenericArg& arg, int depth, SyntaxError& err);

// `(A, B) -> C` after a segment name in a type.
FL_NOINLINE bool parse_paren_args(Parser& p, PathSegment& seg, int depth, SyntaxError& err) {
    Cursor start = p.cursor();
    Parser in(Cursor{});
    p.take_group(Delimiter::Parenthesis, &in);
    seg.args_kind = PathArgsKind::Paren;
    while (!in.is_empty()) {
        if (!parse_type_at(in, seg.inputs.emplace_back(), true, depth, err)) return false;
        if (in.is_empty()) break;
        if (!in.take_punct(',')) return fail_expected(err, in, {"`,`"});
    }
    if (p.take_puncts("->") && !parse_type_at(p, seg.output, false, depth, err)) return false;
    start.slice_into(p.cursor(), seg.args_tokens);
    return true;
}

// After `Name =`: a const value or a type.
FL_NOINLINE bool parse_assoc_value(Parser& p, GenericArg& arg, int depth, SyntaxError& err) {
    if (peek_const_value(p)) {
        Cursor start = p.cursor();
        if (!parse_const_value(p, err)) return false;
        arg.kind = GenericArgKind::AssocConst;
        start.slice_into(p.cursor(), arg.value);
        return true;
    }
    arg.kind = GenericArgKind::AssocType;
    return parse_type_at(p, arg.type, true, depth, err);
}

// After `Name:`.
FL_NOINLINE bool parse_constraint(Parser& p, GenericArg& arg, int depth, SyntaxError& err) {
    arg.kind = GenericArgKind::Constraint;
    Cursor start = p.cursor();
    if (!parse_bounds(p, arg.bounds, true, depth, err)) return false;
    start.slice_into(p.cursor(), arg.value);
    return true;
}

// `= value` or `: bounds` after the name of an associated item.
FL_NOINLINE bool parse_binding(Parser& p, GenericArg& arg, int depth, SyntaxError& err) {
    if (p.take_punct('=')) return parse_assoc_value(p, arg, depth, err);
    p.take_punct(':');
    return parse_constraint(p, arg, depth, err);
}

// A generic associated type (`Assoc<'a> = T`, `Assoc<'a>: Bound`) reads as a type up to
// the `=` or `:`; this turns that type into the binding's name. False when it is not one.
FL_NOINLINE bool take_gat_name(Parser& p, GenericArg& arg, Type& ty) {
    bool single = ty.kind == TypeKind::Path && !ty.qself && !ty.path.leading_colon && ty.path.segments.size() == 1 &&
                  ty.path.segments[0].args_kind == PathArgsKind::Angle;
    if (!single || !(peek_punct_alone(p, '=', '=') || peek_punct_alone(p, ':', ':'))) return false;
    arg.ident = ty.path.segments[0].ident;
    arg.assoc_args = faultline::move(ty.path.segments[0].args);
    arg.type.reset();
    return true;
}

bool parse_generic_arg(Parser& p, GenericArg& arg, int depth, SyntaxError& err) {
    Cursor start = p.cursor();
    bool ok = true;
    if (const TokenTree* lt = p.take_lifetime()) {
        arg.kind = GenericArgKind::Lifetime;
        arg.lifetime = lt->text;
    } else if (peek_const_value(p)) {
        arg.kind = GenericArgKind::Const;
        ok = parse_const_value(p, err);
        start.slice_into(p.cursor(), arg.value);
    } else if (p.peek_ident() && (peek_punct_alone(p, '=', '=', 1) || peek_punct_alone(p, ':', ':', 1))) {
        arg.ident = *p.take_ident();
        ok = parse_binding(p, arg, depth, err);
    } else {
        arg.kind = GenericArgKind::Type;
        auto ty = make_rc<Type>();
        arg.type = ty;
        ok = parse_type_into(p, *ty, true, depth, err);
        if (ok && take_gat_name(p, arg, *ty)) ok = parse_binding(p, arg, depth, err);
    }
    if (!ok) return false;
    start.slice_into(p.cursor(), arg.tokens);
    return true;
}

// ------------------------------------------------------------------ paths

bool parse_segments(Parser& p, Path& path, bool expr_style, int depth, SyntaxError& err) {
    for (;;) {
        const TokenTree* ident = p.peek_ident();
        if (!ident || !is_path_segment_ident(*ident)) return fail_expected(err, p, {"identifier"});
        path.segments.emplace_back();
        PathSegment& seg = path.segments.back();
        seg.ident = *p.take_ident();
        bool turbofish = p.peek_puncts("::") && p.peek_punct('<', 2);
        if (turbofish || (!expr_style && p.peek_punct('<') && !p.peek_puncts("<="))) {
            if (!parse_angle_args(p, seg, depth, err)) return false;
        } else if (!expr_style && p.peek_group(Delimiter::Parenthesis)) {
            if (!parse_paren_args(p, seg, depth, err)) return false;
        }
        if (!p.take_puncts("::")) return true;
    }
}

// ------------------------------------------------------------------ type kinds

FL_NOINLINE bool parse_group_type(Parser& p, Type& ty, int depth, SyntaxError& err) {
    Parser in(Cursor{});
    p.take_any_group(&in);
    ty.kind = TypeKind::Group;
    if (!parse_type_at(in, ty.elem, true, depth, err)) return false;
    if (!in.is_empty()) return fail_at(err, in, "unexpected token");
    return true;
}

// `Tr + Send`, `(Tr) + Send`: a trait object written without `dyn`, whose first bound was
// read as the path type `first` (which may be `ty` itself).
FL_NOINLINE bool parse_bare_trait_object(Parser& p, Type& ty, Type& first, bool parenthesized, TokenSlice tokens,
                                         int depth, SyntaxError& err) {
    TypeBound bound;
    bound.path = faultline::move(first.path);
    bound.parenthesized = parenthesized;
    bound.tokens = faultline::move(tokens);
    ty.path = Path();
    ty.kind = TypeKind::TraitObject;
    ty.bounds.push_back(faultline::move(bound));
    p.take_punct('+');
    return parse_bounds(p, ty.bounds, true, depth, err);
}

FL_NOINLINE bool parse_paren_type(Parser& p, Type& ty, bool allow_plus, int depth, SyntaxError& err) {
    Cursor start = p.cursor();
    Parser in(Cursor{});
    p.take_group(Delimiter::Parenthesis, &in);
    ty.kind = TypeKind::Tuple;
    Rc<Type> elem;
    bool comma = false;
    while (!in.is_empty()) {
        elem = make_rc<Type>();
        ty.elems.push_back(elem);
        if (!parse_type_into(in, *elem, true, depth, err)) return false;
        if (in.is_empty()) break;
        if (!in.take_punct(',')) return fail_expected(err, in, {"`,`"});
        comma = true;
    }
    if (comma || ty.elems.size() != 1) return true;  // `()`, `(T,)`, `(A, B)`
    ty.elems.clear();
    if (allow_plus && p.peek_punct('+') && elem->kind == TypeKind::Path && !elem->qself)
        return parse_bare_trait_object(p, ty, *elem, true, start.slice_until(p.cursor()), depth, err);
    ty.kind = TypeKind::Paren;
    ty.elem = faultline::move(elem);
    return true;
}

FL_NOINLINE bool parse_bracket_type(Parser& p, Type& ty, int depth, SyntaxError& err) {
    Parser in(Cursor{});
    p.take_group(Delimiter::Bracket, &in);
    ty.kind = TypeKind::Slice;
    if (!parse_type_at(in, ty.elem, true, depth, err)) return false;
    if (in.is_empty()) return true;
    if (!in.take_punct(';')) return fail_expected(err, in, {"`;`", "`]`"});
    if (in.is_empty()) return fail_expected(err, in, {"array length"});
    ty.kind = TypeKind::Array;
    ty.len = in.take_rest();
    return true;
}

FL_NOINLINE bool parse_reference_type(Parser& p, Type& ty, int depth, SyntaxError& err) {
    p.take_punct('&');
    ty.kind = TypeKind::Reference;
    if (const TokenTree* lt = p.take_lifetime()) {
        ty.has_lifetime = true;
        ty.lifetime = lt->text;
    }
    ty.mutable_ = p.take_keyword("mut") != nullptr;
    return parse_type_at(p, ty.elem, false, depth, err);
}

FL_NOINLINE bool parse_ptr_type(Parser& p, Type& ty, int depth, SyntaxError& err) {
    p.take_punct('*');
    ty.kind = TypeKind::Ptr;
    if (p.take_keyword("mut")) {
        ty.mutable_ = true;
    } else if (!p.take_keyword("const")) {
        return fail_expected(err, p, {"`const`", "`mut`"});
    }
    return parse_type_at(p, ty.elem, false, depth, err);
}

// One parameter of a fn pointer: `#[attr] name: T`, `_: T`, `T`, `...`.
FL_NOINLINE bool parse_bare_fn_param(Parser& in, Type& ty, int depth, SyntaxError& err) {
    Vec<Attribute> attrs;
    if (!outer_attributes_into(in, attrs, err)) return false;
    const TokenTree* name = in.peek_ident();
    if (name && (is_ordinary_ident(*name) || name->is_ident("_")) && peek_punct_alone(in, ':', ':', 1)) {
        in.take_ident();
        in.take_punct(':');
    }
    if (in.take_puncts("...")) {
        ty.variadic = true;
        return true;
    }
    return parse_type_at(in, ty.inputs.emplace_back(), true, depth, err);
}

// After an optional `for<...>`: `unsafe extern "C" fn(a: A, ...) -> R`.
FL_NOINLINE bool parse_bare_fn(Parser& p, Type& ty, int depth, SyntaxError& err) {
    ty.kind = TypeKind::BareFn;
    p.take_keyword("unsafe");
    if (p.take_keyword("extern") && p.peek_literal()) p.take_literal();
    if (!p.take_keyword("fn")) return fail_expected(err, p, {"`fn`"});
    Parser in(Cursor{});
    if (!p.take_group(Delimiter::Parenthesis, &in)) return fail_expected(err, p, {"`(`"});
    while (!in.is_empty()) {
        if (!parse_bare_fn_param(in, ty, depth, err)) return false;
        if (in.is_empty()) break;
        if (!in.take_punct(',')) return fail_expected(err, in, {"`,`"});
    }
    if (!p.take_puncts("->")) return true;
    return parse_type_at(p, ty.output, false, depth, err);
}

bool peek_bare_fn_start(const Parser& p) {
    return p.peek_keyword("fn") || p.peek_keyword("unsafe") || p.peek_keyword("extern");
}

// `for<'a>` then either a fn pointer or a trait object written without `dyn`.
FL_NOINLINE bool parse_for_type(Parser& p, Type& ty, bool allow_plus, int depth, SyntaxError& err) {
    Parser fork = p;
    if (!parse_binder(fork, err)) return false;
    if (peek_bare_fn_start(fork)) {
        p.advance_to(fork);
        return parse_bare_fn(p, ty, depth, err);
    }
    ty.kind = TypeKind::TraitObject;
    return parse_bounds(p, ty.bounds, allow_plus, depth, err);
}

// `dyn A + B`, `impl A + B`.
FL_NOINLINE bool parse_bounded_type(Parser& p, Type& ty, bool allow_plus, int depth, TypeKind kind, SyntaxError& err) {
    const TokenTree* keyword = p.take_ident();
    ty.kind = kind;
    if (!parse_bounds(p, ty.bounds, allow_plus, depth, err)) return false;
    if (ty.bounds.empty()) return fail_expected(err, p, {"trait bound"});
    for (const TypeBound& b : ty.bounds)
        if (b.kind == BoundKind::Trait) return true;
    const char* message = kind == TypeKind::ImplTrait ? "at least one trait must be specified"
                                                      : "at least one trait is required for an object type";
    return fail(err, error_spanned(keyword->span, p.prev_span(), message));
}

// `m!(...)` once its path is read: true when it was one.
FL_NOINLINE bool take_macro_args(Parser& p, Type& ty) {
    if (!p.peek_punct('!') || p.peek_puncts("!=")) return false;
    Parser fork = p;
    fork.take_punct('!');
    const TokenTree* group = fork.peek_tree();
    if (!group || !group->is_group() || group->delim == Delimiter::None) return false;
    ty.kind = TypeKind::Macro;
    ty.macro_args = *fork.take_any_group();
    p.advance_to(fork);
    return true;
}

bool parse_path_type(Parser& p, Type& ty, bool allow_plus, int depth, SyntaxError& err) {
    ty.kind = TypeKind::Path;
    Cursor start = p.cursor();
    ty.path.leading_colon = p.take_puncts("::");
    if (!parse_segments(p, ty.path, false, depth, err)) return false;
    start.slice_into(p.cursor(), ty.path.tokens);
    if (take_macro_args(p, ty)) return true;
    if (allow_plus && p.peek_punct('+')) return parse_bare_trait_object(p, ty, ty, false, ty.path.tokens, depth, err);
    return true;
}

bool parse_type_kind(Parser& p, Type& ty, bool allow_plus, int depth, SyntaxError& err) {
    const TokenTree* next = p.peek_tree();
    if (!next) return fail_expected(err, p, {"type"});
    if (next->is_group() && next->delim == Delimiter::None) return parse_group_type(p, ty, depth, err);
    if (p.peek_group(Delimiter::Parenthesis)) return parse_paren_type(p, ty, allow_plus, depth, err);
    if (p.peek_group(Delimiter::Bracket)) return parse_bracket_type(p, ty, depth, err);
    if (p.peek_punct('&')) return parse_reference_type(p, ty, depth, err);
    if (p.peek_punct('*')) return parse_ptr_type(p, ty, depth, err);
    if (p.peek_punct('<')) return parse_qualified_path(p, ty, false, depth, err);
    if (p.peek_puncts("::")) return parse_path_type(p, ty, allow_plus, depth, err);
    if (p.take_punct('!')) {
        ty.kind = TypeKind::Never;
        return true;
    }
    const TokenTree* ident = p.peek_ident();
    if (!ident) return fail_expected(err, p, {"type"});
    if (ident->is_ident("_")) {
        p.take_ident();
        ty.kind = TypeKind::Infer;
        return true;
    }
    if (peek_bare_fn_start(p)) return parse_bare_fn(p, ty, depth, err);
    if (ident->is_ident("for")) return parse_for_type(p, ty, allow_plus, depth, err);
    if (ident->is_ident("dyn") && !p.peek_puncts("::", 1))
        return parse_bounded_type(p, ty, allow_plus, depth, TypeKind::TraitObject, err);
    if (ident->is_ident("impl")) return parse_bounded_type(p, ty, allow_plus, depth, TypeKind::ImplTrait, err);
    if (is_path_segment_ident(*ident)) return parse_path_type(p, ty, allow_plus, depth, err);
    return fail_expected(err, p, {"type"});
}

// ------------------------------------------------------------------ bounds

// `use<'a, T>`: which parameters an impl type captures.
FL_NOINLINE bool parse_use_bound(Parser& p, SyntaxError& err) {
    p.take_ident();
    p.take_punct('<');
    while (!p.take_punct('>')) {
        if (!p.take_lifetime() && !p.take_ident()) return fail_expected(err, p, {"lifetime", "identifier"});
        if (!p.peek_punct('>') && !p.take_punct(',')) return fail_expected(err, p, {"`,`", "`>`"});
    }
    return true;
}

// `~const`, `const`, `async`, `?`, `!` and binders before a trait path.
FL_NOINLINE bool parse_bound_modifiers(Parser& p, TypeBound& bound, SyntaxError& err) {
    if (p.peek_punct('~') && p.peek_keyword("const", 1)) {
        p.take_punct('~');
        p.take_ident();
    } else if (p.peek_keyword("const")) {
        p.take_ident();
    }
    if (p.peek_keyword("async")) p.take_ident();
    if (p.peek_keyword("for") && !parse_binder(p, err)) return false;
    if (p.take_punct('?')) {
        bound.maybe = true;
    } else {
        p.take_punct('!');
    }
    return !p.peek_keyword("for") || parse_binder(p, err);
}

bool parse_bound(Parser& p, TypeBound& bound, int depth, SyntaxError& err);

FL_NOINLINE bool parse_paren_bound(Parser& p, TypeBound& bound, int depth, SyntaxError& err) {
    Parser in(Cursor{});
    p.take_group(Delimiter::Parenthesis, &in);
    if (!parse_bound(in, bound, depth + 1, err)) return false;
    if (!in.is_empty()) return fail_at(err, in, "unexpected token");
    bound.parenthesized = true;
    return true;
}

bool parse_bound(Parser& p, TypeBound& bound, int depth, SyntaxError& err) {
    if (depth >= MAX_DEPTH) return fail_at(err, p, TOO_DEEP);
    Cursor start = p.cursor();
    bool ok = true;
    if (const TokenTree* lt = p.take_lifetime()) {
        bound.kind = BoundKind::Lifetime;
        bound.lifetime = lt->text;
    } else if (p.peek_group(Delimiter::Parenthesis)) {
        ok = parse_paren_bound(p, bound, depth, err);
    } else if (p.peek_keyword("use") && p.peek_punct('<', 1)) {
        bound.kind = BoundKind::Use;
        ok = parse_use_bound(p, err);
    } else {
        ok = parse_bound_modifiers(p, bound, err) && parse_path_into(p, bound.path, false, depth + 1, err);
    }
    if (!ok) return false;
    start.slice_into(p.cursor(), bound.tokens);
    return true;
}

bool peek_bound_start(const Parser& p) {
    if (p.peek_lifetime() || p.peek_group(Delimiter::Parenthesis) || p.peek_punct('?') || p.peek_punct('~') ||
        p.peek_punct('!') || p.peek_puncts("::"))
        return true;
    const TokenTree* ident = p.peek_ident();
    if (!ident) return false;
    return ident->is_ident("for") || ident->is_ident("const") || ident->is_ident("async") || ident->is_ident("use") ||
           is_path_segment_ident(*ident);
}

}  // namespace

bool parse_type_at(Parser& p, TypePtr& slot, bool allow_plus, int depth, SyntaxError& err) {
    Rc<Type> ty = make_rc<Type>();
    slot = ty;
    return parse_type_into(p, *ty, allow_plus, depth, err);
}

bool parse_type_into(Parser& p, Type& ty, bool allow_plus, int depth, SyntaxError& err) {
    if (depth >= MAX_DEPTH) return fail_at(err, p, TOO_DEEP);
    Cursor start = p.cursor();
    Span first = next_span(p);
    if (!parse_type_kind(p, ty, allow_plus, depth + 1, err)) return false;
    start.slice_into(p.cursor(), ty.tokens);
    ty.span = NodeSpan{first, p.prev_span()};
    return true;
}

bool parse_angle_args(Parser& p, PathSegment& seg, int depth, SyntaxError& err) {
    Cursor start = p.cursor();
    p.take_puncts("::");
    if (!p.take_punct('<')) return fail_expected(err, p, {"`<`"});
    seg.args_kind = PathArgsKind::Angle;
    while (!p.take_punct('>')) {
        seg.args.emplace_back();
        if (!parse_generic_arg(p, seg.args.back(), depth, err)) return false;
        if (p.take_punct('>')) break;
        if (!p.take_punct(',')) return fail_expected(err, p, {"`,`", "`>`"});
    }
    start.slice_into(p.cursor(), seg.args_tokens);
    return true;
}

bool parse_path_into(Parser& p, Path& path, bool expr_style, int depth, SyntaxError& err) {
    Cursor start = p.cursor();
    path.leading_colon = p.take_puncts("::");
    if (!parse_segments(p, path, expr_style, depth, err)) return false;
    start.slice_into(p.cursor(), path.tokens);
    return true;
}

bool parse_qualified_path(Parser& p, Type& ty, bool expr_style, int depth, SyntaxError& err) {
    ty.kind = TypeKind::Path;
    if (!p.peek_punct('<')) return parse_path_into(p, ty.path, expr_style, depth, err);
    Cursor start = p.cursor();
    p.take_punct('<');
    if (!parse_type_at(p, ty.qself, true, depth, err)) return false;
    if (p.take_keyword("as")) {
        ty.path.leading_colon = p.take_puncts("::");
        if (!parse_segments(p, ty.path, false, depth, err)) return false;
        ty.qself_position = ty.path.segments.size();
        if (!p.take_punct('>')) return fail_expected(err, p, {"`>`"});
    } else if (!p.take_punct('>')) {
        return fail_expected(err, p, {"`as`", "`>`"});
    }
    if (!p.take_puncts("::")) return fail_expected(err, p, {"`::`"});
    if (!parse_segments(p, ty.path, expr_style, depth, err)) return false;
    start.slice_into(p.cursor(), ty.path.tokens);
    return true;
}

bool parse_bounds(Parser& p, Vec<TypeBound>& out, bool allow_plus, int depth, SyntaxError& err) {
    while (peek_bound_start(p)) {
        out.emplace_back();
        if (!parse_bound(p, out.back(), depth, err)) return false;
        if (!allow_plus || !p.take_punct('+')) break;
    }
    return true;
}

void parse_lifetime_bounds(Parser& p) {
    while (p.take_lifetime())
        if (!p.take_punct('+')) break;
}

bool parse_binder(Parser& p, SyntaxError& err) {
    p.take_keyword("for");
    if (!p.take_punct('<')) return fail_expected(err, p, {"`<`"});
    for (;;) {
        if (p.take_punct('>')) return true;
        Vec<Attribute> attrs;
        if (!outer_attributes_into(p, attrs, err)) return false;
        if (p.take_lifetime()) {
            if (p.take_punct(':')) parse_lifetime_bounds(p);
        } else if (!p.take_ident()) {
            return fail_expected(err, p, {"lifetime", "`>`"});
        }
        if (p.take_punct('>')) return true;
        if (!p.take_punct(',')) return fail_expected(err, p, {"`,`", "`>`"});
    }
}

bool peek_const_value(const Parser& p) {
    if (p.peek_literal() || p.peek_group(Delimiter::Brace)) return true;
    if (p.peek_keyword("true") || p.peek_keyword("false")) return true;
    return p.peek_punct('-') && p.peek_literal(1);
}

bool parse_const_value(Parser& p, SyntaxError& err) {
    if (p.take_group(Delimiter::Brace) || p.take_literal() || p.take_keyword("true") || p.take_keyword("false"))
        return true;
    if (p.take_punct('-') && p.take_literal()) return true;
    return fail_expected(err, p, {"literal"});
}

}  // namespace detail

bool type_into(Parser& p, Type& ty, bool allow_plus, SyntaxError& err) {
    return detail::parse_type_into(p, ty, allow_plus, 0, err);
}

bool skip_expr_path(Parser& p, SyntaxError& err) {
    Type scratch;
    return detail::parse_qualified_path(p, scratch, true, 0, err);
}

bool skip_turbofish(Parser& p, SyntaxError& err) {
    if (!p.peek_puncts("::")) return detail::fail_expected(err, p, {"`::`"});
    if (!p.peek_punct('<', 2)) {
        Parser fork = p;
        fork.take_puncts("::");
        return detail::fail_expected(err, fork, {"`<`"});
    }
    PathSegment scratch;
    return detail::parse_angle_args(p, scratch, 0, err);
}

bool skip_type_no_bounds(Parser& p, SyntaxError& err) {
    Type scratch;
    return detail::parse_type_into(p, scratch, false, 0, err);
}

}  // namespace syntax
}  // namespace faultline

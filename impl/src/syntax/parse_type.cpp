// Types, paths, generic arguments and bounds.
//
// Recursion follows the nesting of the input, so the functions on the recursive path keep
// their frames small: nodes are built in place on the heap, errors go to an out-parameter,
// and each kind of type is parsed in a function of its own that is kept out of line.
//
// Each function takes the node it fills as a pointer, null where nothing reads the node
// (a tuple's elements, a bound's path, a fn pointer's parameters...): the same tokens are
// accepted and rejected, with the same messages, and nothing is built.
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

// `=` or `:` (not `==` or `::`): an associated item's binding after its name.
bool peek_binding(const Parser& p, int n) {
    return peek_punct_alone(p, '=', '=', n) || peek_punct_alone(p, ':', ':', n);
}

bool parse_angle_args(Parser& p, PathSegment* seg, int depth, SyntaxError& err);
bool parse_qualified_path(Parser& p, Type* ty, bool expr_style, int depth, SyntaxError& err);

// ------------------------------------------------------------------ generic arguments

// `(A, B) -> C`: a fn pointer's parameters (`fn_style`: `#[attr] name: A`, `...`) or
// the parenthesised arguments after a segment name in a type, with the return type.
FL_NOINLINE bool parse_inputs(Parser& p, bool fn_style, int depth, SyntaxError& err) {
    Parser in(Cursor{});
    if (!p.take_group(Delimiter::Parenthesis, &in)) return fail_expected(err, p, "`(`");
    while (!in.is_empty()) {
        if (fn_style) {
            // One parameter: `#[attr] name: T`, `_: T`, `T`, `...`.
            if (!skip_outer_attributes(in, err)) return false;
            const TokenTree* name = in.peek_ident();
            if (name && (is_ordinary_ident(*name) || name->is_ident("_")) && peek_punct_alone(in, ':', ':', 1)) {
                in.take_ident();
                in.take_punct(':');
            }
        }
        if (!(fn_style && in.take_puncts("...")) && !parse_type_node(in, nullptr, true, depth, err)) return false;
        if (!list_separator(in, err)) return false;
    }
    return !p.take_puncts("->") || parse_type_node(p, nullptr, false, depth, err);
}

// `= value` or `: bounds` after the name of an associated item.
FL_NOINLINE bool parse_binding(Parser& p, GenericArg* arg, int depth, SyntaxError& err) {
    GenericArgKind kind = GenericArgKind::Constraint;
    bool ok;
    if (p.take_punct('=')) {
        bool value = take_const_value(p);
        kind = value ? GenericArgKind::AssocConst : GenericArgKind::AssocType;
        ok = value || parse_type_node(p, nullptr, true, depth, err);
    } else {
        p.take_punct(':');
        int seen = 0;
        ok = parse_bounds(p, true, depth, seen, err);
    }
    if (arg) arg->kind = kind;
    return ok;
}

FL_NOINLINE bool parse_generic_arg(Parser& p, GenericArg* arg, int depth, SyntaxError& err) {
    if (const TokenTree* lt = p.take_lifetime()) {
        if (arg) {
            arg->kind = GenericArgKind::Lifetime;
            arg->lifetime = lt->text;
        }
        return true;
    }
    if (take_const_value(p)) {
        if (arg) arg->kind = GenericArgKind::Const;
        return true;
    }
    if (p.peek_ident() && peek_binding(p, 1)) {
        p.take_ident();
        return parse_binding(p, arg, depth, err);
    }
    // A type, or the name of a generic associated type: built where it is read, and where
    // it starts as such a name must (`Assoc<` or `Assoc::<`), to tell the two apart.
    Rc<Type> ty;
    if (arg || (p.peek_ident() && (p.peek_punct('<', 1) || p.peek_punct(':', 1)))) ty = make_rc<Type>();
    if (!parse_type_node(p, ty.get(), true, depth, err)) return false;
    // A generic associated type (`Assoc<'a> = T`, `Assoc<'a>: Bound`) reads as a type up
    // to the `=` or `:`: a lone segment with angle-bracketed arguments.
    const Type* t = ty.get();
    if (t && t->kind == TypeKind::Path && !t->qself && !t->path.leading_colon && t->path.segments.size() == 1 &&
        t->path.segments[0].args_kind == PathArgsKind::Angle && peek_binding(p, 0))
        return parse_binding(p, arg, depth, err);
    if (arg) arg->type = faultline::move(ty);
    return true;
}

// ------------------------------------------------------------------ paths

bool parse_segments(Parser& p, Path* path, bool expr_style, int depth, SyntaxError& err) {
    for (;;) {
        const TokenTree* ident = p.peek_ident();
        if (!ident || !is_path_segment_ident(*ident)) return fail_expected(err, p, "identifier");
        ident = p.take_ident();
        PathSegment* seg = nullptr;
        if (path) {
            seg = &path->segments.emplace_back();
            seg->ident = *ident;
        }
        bool turbofish = p.peek_puncts("::") && p.peek_punct('<', 2);
        if (turbofish || (!expr_style && peek_punct_alone(p, '<', '='))) {
            if (!parse_angle_args(p, seg, depth, err)) return false;
        } else if (!expr_style && p.peek_group(Delimiter::Parenthesis)) {
            if (seg) seg->args_kind = PathArgsKind::Paren;
            if (!parse_inputs(p, false, depth, err)) return false;
        }
        if (!p.take_puncts("::")) return true;
    }
}

// `::<...>` or `<...>`.
bool parse_angle_args(Parser& p, PathSegment* seg, int depth, SyntaxError& err) {
    p.take_puncts("::");
    if (!p.take_punct('<')) return fail_expected(err, p, "`<`");
    if (seg) seg->args_kind = PathArgsKind::Angle;
    while (!p.take_punct('>')) {
        if (!parse_generic_arg(p, seg ? &seg->args.emplace_back() : nullptr, depth, err)) return false;
        if (p.take_punct('>')) break;
        if (!p.take_punct(',')) return fail_expected(err, p, "`,` or `>`");
    }
    return true;
}

// A path that may start with a qualified self (`<T as Tr>::X`), into a path type.
FL_NOINLINE bool parse_qualified_path(Parser& p, Type* ty, bool expr_style, int depth, SyntaxError& err) {
    Path* path = nullptr;
    if (ty) {
        ty->kind = TypeKind::Path;
        path = &ty->path;
    }
    if (!p.peek_punct('<')) return parse_path_into(p, path, expr_style, depth, err);
    p.take_punct('<');
    // Only whether there is a qualified self is read, not what it is.
    if (!parse_type_node(p, nullptr, true, depth, err)) return false;
    if (ty) ty->qself = true;
    if (p.take_keyword("as")) {
        if (!parse_path_into(p, path, false, depth, err)) return false;
        if (!p.take_punct('>')) return fail_expected(err, p, "`>`");
    } else if (!p.take_punct('>')) {
        return fail_expected(err, p, "`as` or `>`");
    }
    if (!p.take_puncts("::")) return fail_expected(err, p, "`::`");
    return parse_segments(p, path, expr_style, depth, err);
}

// ------------------------------------------------------------------ type kinds

bool parse_qualified_path_type(Parser& p, Type* ty, bool, int depth, SyntaxError& err) {
    return parse_qualified_path(p, ty, false, depth, err);
}

// `Tr + Send`, `(Tr) + Send`: a trait object written without `dyn`, whose first bound was
// read as a path type.
FL_NOINLINE bool parse_bare_trait_object(Parser& p, Type* ty, int depth, SyntaxError& err) {
    // Read so far as a path; the segments read stay, and only a Path node's are read.
    if (ty) ty->kind = TypeKind::TraitObject;
    p.take_punct('+');
    int seen = 0;
    return parse_bounds(p, true, depth, seen, err);
}

FL_NOINLINE bool parse_paren_type(Parser& p, Type* ty, bool allow_plus, int depth, SyntaxError& err) {
    Parser in(Cursor{});
    p.take_group(Delimiter::Parenthesis, &in);
    if (ty) ty->kind = TypeKind::Tuple;
    // `(Tr) + Send` is a trait object when the one type inside is a plain path: only then is
    // that type's node needed.
    bool plus = allow_plus && p.peek_punct('+');
    Rc<Type> first;
    if (plus) first = make_rc<Type>();
    std::size_t count = 0;
    bool comma = false;
    while (!in.is_empty()) {
        if (!parse_type_node(in, count == 0 ? first.get() : nullptr, true, depth, err)) return false;
        ++count;
        if (in.is_empty()) break;
        if (!in.take_punct(',')) return fail_expected(err, in, "`,`");
        comma = true;
    }
    if (comma || count != 1) return true;  // `()`, `(T,)`, `(A, B)`
    if (plus && first->kind == TypeKind::Path && !first->qself) return parse_bare_trait_object(p, ty, depth, err);
    if (ty) ty->kind = TypeKind::Paren;
    return true;
}

// `[T]`, `[T; N]`, and an invisible group holding a type (whose node keeps that type).
FL_NOINLINE bool parse_bracket_type(Parser& p, Type* ty, bool, int depth, SyntaxError& err) {
    Parser in(Cursor{});
    bool group = p.take_any_group(&in)->delim == Delimiter::None;
    Type* elem = nullptr;
    if (ty) {
        ty->kind = group ? TypeKind::Group : TypeKind::Slice;
        if (group) {
            Rc<Type> made = make_rc<Type>();
            elem = made.get();
            ty->elem = faultline::move(made);
        }
    }
    if (!parse_type_node(in, elem, true, depth, err)) return false;
    if (in.is_empty()) return true;
    if (group) return fail_at(err, in, "unexpected token");
    if (!in.take_punct(';')) return fail_expected(err, in, "`;` or `]`");
    if (in.is_empty()) return fail_expected(err, in, "array length");
    if (ty) ty->kind = TypeKind::Array;
    return true;
}

// `&'a mut T` and `*const T`, `*mut T`.
FL_NOINLINE bool parse_pointer_type(Parser& p, Type* ty, bool, int depth, SyntaxError& err) {
    if (p.take_punct('&')) {
        const TokenTree* lt = p.take_lifetime();
        if (ty) {
            ty->kind = TypeKind::Reference;
            ty->has_lifetime = lt != nullptr;
            if (lt) ty->lifetime = lt->text;
        }
        p.take_keyword("mut");
    } else {
        p.take_punct('*');
        if (ty) ty->kind = TypeKind::Ptr;
        if (!p.take_keyword("mut") && !p.take_keyword("const")) return fail_expected(err, p, "`const` or `mut`");
    }
    return parse_type_node(p, nullptr, false, depth, err);
}

// After an optional `for<...>`: `unsafe extern "C" fn(a: A, ...) -> R`.
FL_NOINLINE bool parse_bare_fn(Parser& p, Type* ty, bool, int depth, SyntaxError& err) {
    if (ty) ty->kind = TypeKind::BareFn;
    p.take_keyword("unsafe");
    if (p.take_keyword("extern")) p.take_literal();
    if (!p.take_keyword("fn")) return fail_expected(err, p, "`fn`");
    return parse_inputs(p, true, depth, err);
}

// `for<'a>` then either a fn pointer or a trait object written without `dyn`.
FL_NOINLINE bool parse_for_type(Parser& p, Type* ty, bool allow_plus, int depth, SyntaxError& err) {
    Parser fork = p;
    if (!parse_binder(fork, err)) return false;
    static const char* const FN_START[] = {"fn", "unsafe", "extern"};
    if (word_index(fork.peek_ident(), FN_START, 3) >= 0) {
        p.advance_to(fork);
        return parse_bare_fn(p, ty, false, depth, err);
    }
    if (ty) ty->kind = TypeKind::TraitObject;
    int seen = 0;
    return parse_bounds(p, allow_plus, depth, seen, err);
}

// `dyn A + B`, `impl A + B`.
FL_NOINLINE bool parse_bounded_type(Parser& p, Type* ty, bool allow_plus, int depth, SyntaxError& err) {
    const TokenTree* keyword = p.take_ident();
    TypeKind kind = keyword->text == "impl" ? TypeKind::ImplTrait : TypeKind::TraitObject;
    if (ty) ty->kind = kind;
    int seen = 0;
    if (!parse_bounds(p, allow_plus, depth, seen, err)) return false;
    if (!(seen & SAW_BOUND)) return fail_expected(err, p, "trait bound");
    if (seen & SAW_TRAIT) return true;
    const char* message = kind == TypeKind::ImplTrait ? "at least one trait must be specified"
                                                      : "at least one trait is required for an object type";
    return fail(err, error_spanned(keyword->span, p.prev_span(), message));
}

bool parse_path_type(Parser& p, Type* ty, bool allow_plus, int depth, SyntaxError& err) {
    Path* path = nullptr;
    if (ty) {
        ty->kind = TypeKind::Path;
        path = &ty->path;
    }
    if (!parse_path_into(p, path, false, depth, err)) return false;
    // `m!(...)`: read so far as a path, as above.
    const TokenTree* group = peek_punct_alone(p, '!', '=') ? p.peek_tree(1) : nullptr;
    if (group && group->is_group() && group->delim != Delimiter::None) {
        p.take_punct('!');
        p.take_any_group();
        if (ty) ty->kind = TypeKind::Macro;
        return true;
    }
    if (allow_plus && p.peek_punct('+')) return parse_bare_trait_object(p, ty, depth, err);
    return true;
}

// `!` and `_`: one token.
bool parse_token_type(Parser& p, Type* ty, bool, int, SyntaxError&) {
    TypeKind kind = p.take_token_tree()->is_punct() ? TypeKind::Never : TypeKind::Infer;
    if (ty) ty->kind = kind;
    return true;
}

bool fail_type(Parser& p, Type*, bool, int, SyntaxError& err) { return fail_expected(err, p, "type"); }

using TypeParser = bool (*)(Parser& p, Type* ty, bool allow_plus, int depth, SyntaxError& err);

// The kind of type a token starts, as the parser for it: one lookup in place of a test per
// kind.
TypeParser type_parser(const Parser& p) {
    const TokenTree* next = p.peek_tree();
    if (!next) return fail_type;
    if (next->is_group()) {
        static const TypeParser BY_DELIMITER[] = {parse_paren_type, fail_type, parse_bracket_type, parse_bracket_type};
        return BY_DELIMITER[static_cast<int>(next->delim)];
    }
    if (next->is_punct()) {
        switch (next->ch) {
            case '&':
            case '*':
                return parse_pointer_type;
            case '<':
                return parse_qualified_path_type;
            case '!':
                return parse_token_type;
            case ':':
                return p.peek_puncts("::") ? parse_path_type : fail_type;
            default:
                return fail_type;
        }
    }
    static const char* const WORDS[] = {"_", "fn", "unsafe", "extern", "for", "dyn", "impl"};
    static const TypeParser BY_WORD[] = {parse_token_type, parse_bare_fn,      parse_bare_fn,     parse_bare_fn,
                                         parse_for_type,   parse_bounded_type, parse_bounded_type};
    int word = word_index(next, WORDS, 7);
    // `dyn::x` is a path.
    if (word == 5 && p.peek_puncts("::", 1)) word = -1;
    if (word >= 0) return BY_WORD[word];
    return next->is_ident() && is_path_segment_ident(*next) ? parse_path_type : fail_type;
}

// ------------------------------------------------------------------ bounds

// One bound; `trait` says whether it was a trait (`(Tr)` too) rather than a lifetime or
// `use<...>`.
bool parse_bound(Parser& p, int depth, bool& trait, SyntaxError& err) {
    if (depth >= MAX_DEPTH) return fail_at(err, p, TOO_DEEP);
    trait = false;
    if (p.take_lifetime()) return true;
    Parser in(Cursor{});
    if (p.take_group(Delimiter::Parenthesis, &in)) {
        if (!parse_bound(in, depth + 1, trait, err)) return false;
        return in.is_empty() || fail_at(err, in, "unexpected token");
    }
    if (p.peek_keyword("use") && p.peek_punct('<', 1)) {
        // `use<'a, T>`: which parameters an impl type captures.
        p.take_ident();
        p.take_punct('<');
        while (!p.take_punct('>')) {
            if (!p.take_lifetime() && !p.take_ident()) return fail_expected(err, p, "lifetime or identifier");
            if (!p.peek_punct('>') && !p.take_punct(',')) return fail_expected(err, p, "`,` or `>`");
        }
        return true;
    }
    trait = true;
    // `~const`, `const`, `async`, `?`, `!` and binders before the trait path.
    if (p.peek_punct('~') && p.peek_keyword("const", 1)) p.take_punct('~');
    p.take_keyword("const");
    p.take_keyword("async");
    if (!parse_binder(p, err)) return false;
    if (!p.take_punct('?')) p.take_punct('!');
    if (!parse_binder(p, err)) return false;
    return parse_path_into(p, nullptr, false, depth + 1, err);
}

}  // namespace

bool parse_type_node(Parser& p, Type* ty, bool allow_plus, int depth, SyntaxError& err) {
    if (depth >= MAX_DEPTH) return fail_at(err, p, TOO_DEEP);
    Cursor start = p.cursor();
    Span first = next_span(p);
    if (!type_parser(p)(p, ty, allow_plus, depth + 1, err)) return false;
    if (!ty) return true;
    start.slice_into(p.cursor(), ty->tokens);
    ty->span = NodeSpan{first, p.prev_span()};
    return true;
}

bool parse_path_into(Parser& p, Path* path, bool expr_style, int depth, SyntaxError& err) {
    bool leading_colon = p.take_puncts("::");
    if (path) path->leading_colon = leading_colon;
    return parse_segments(p, path, expr_style, depth, err);
}

bool parse_bounds(Parser& p, bool allow_plus, int depth, int& seen, SyntaxError& err) {
    static const char* const WORDS[] = {"for", "const", "async", "use"};
    for (;;) {
        // Where a bound can start.
        const TokenTree* ident = p.peek_ident();
        if (ident ? word_index(ident, WORDS, 4) < 0 && !is_path_segment_ident(*ident)
                  : !p.peek_lifetime() && !p.peek_group(Delimiter::Parenthesis) && !p.peek_punct('?') &&
                        !p.peek_punct('~') && !p.peek_punct('!') && !p.peek_puncts("::"))
            break;
        bool trait = false;
        if (!parse_bound(p, depth, trait, err)) return false;
        seen |= trait ? SAW_BOUND | SAW_TRAIT : SAW_BOUND;
        if (!allow_plus || !p.take_punct('+')) break;
    }
    return true;
}

void parse_lifetime_bounds(Parser& p) {
    while (p.take_lifetime())
        if (!p.take_punct('+')) break;
}

bool parse_binder(Parser& p, SyntaxError& err) {
    if (!p.take_keyword("for")) return true;
    if (!p.take_punct('<')) return fail_expected(err, p, "`<`");
    for (;;) {
        if (p.take_punct('>')) return true;
        if (!skip_outer_attributes(p, err)) return false;
        if (p.take_lifetime()) {
            if (p.take_punct(':')) parse_lifetime_bounds(p);
        } else if (!p.take_ident()) {
            return fail_expected(err, p, "lifetime or `>`");
        }
        if (p.take_punct('>')) return true;
        if (!p.take_punct(',')) return fail_expected(err, p, "`,` or `>`");
    }
}

namespace {
const char* const BOOLEANS[] = {"true", "false"};
}  // namespace

bool take_const_value(Parser& p) {
    if (p.take_group(Delimiter::Brace) || p.take_literal()) return true;
    if (word_index(p.peek_ident(), BOOLEANS, 2) >= 0) return p.take_ident();
    if (!p.peek_punct('-') || !p.peek_literal(1)) return false;
    p.take_punct('-');
    return p.take_literal();
}

}  // namespace detail

bool skip_expr_path(Parser& p, SyntaxError& err) { return detail::parse_qualified_path(p, nullptr, true, 0, err); }

bool skip_turbofish(Parser& p, SyntaxError& err) {
    if (!p.peek_puncts("::")) return detail::fail_expected(err, p, "`::`");
    if (!p.peek_punct('<', 2)) {
        Parser fork = p;
        fork.take_puncts("::");
        return detail::fail_expected(err, fork, "`<`");
    }
    return detail::parse_angle_args(p, nullptr, 0, err);
}

bool skip_type_no_bounds(Parser& p, SyntaxError& err) { return detail::parse_type_node(p, nullptr, false, 0, err); }

}  // namespace syntax
}  // namespace faultline

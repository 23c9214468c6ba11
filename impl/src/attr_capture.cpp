// The arguments of a format attribute, captured with their `.field` shorthands turned
// into the bindings the generated `fmt` gives the fields.
#include "attr.hpp"
#include "expand_internal.hpp"
#include "syntax/cstd.hpp"
#include "syntax/parse.hpp"
#include "syntax/vec.hpp"

namespace faultline {
// Named, not anonymous: impl/build.rs compiles neighbouring files as one unit, where
// their helpers (several share names) must not meet.
namespace attr_capture_local {

// After one of these an expression begins, so a `.` next is a field shorthand rather
// than a method call or field access.
const char* const EXPRESSION_START_KEYWORDS[] = {"break", "continue", "if", "in", "match", "mut", "return", "while"};
// Compound operators count by their first character (`+=`, `&&`, `=>`, `->`, ...).
const char EXPRESSION_START_PUNCTS[] = "+&!^,/=><|%;*-";

bool starts_expression(const TokenTree* next) {
    if (next == nullptr) return false;
    if (next->is_ident()) {
        for (const char* keyword : EXPRESSION_START_KEYWORDS)
            if (next->is_ident(keyword)) return true;
        return false;
    }
    return next->is_punct() && next->ch != 0 && cstd::strchr(EXPRESSION_START_PUNCTS, next->ch) != nullptr;
}

bool positional_index(const Str& piece, std::uint32_t& index) {
    if (piece.empty()) return false;
    Result<std::uint32_t> parsed = syntax::parse_unsuffixed_u32(make_literal(piece));
    if (!parsed.ok()) return false;
    index = parsed.value();
    return true;
}

// `.0.1` reaches us as `.` and the float `0.1`: two indices make `_0.1`. Any other float
// (`.1e5`, `.1.5f32`) is left, dot and all, for the compiler to judge.
bool take_nested_index(Parser& input, Parser ahead, const TokenTree& literal, TokenStream& out, Str& member) {
    const Str& text = literal.text;
    std::size_t dot = text.find('.');
    std::uint32_t first = 0, second = 0;
    if (dot == Str::npos || text.find('.', dot + 1) != Str::npos || !positional_index(text.substr(0, dot), first) ||
        !positional_index(text.substr(dot + 1), second))
        return false;
    input.advance_to(ahead);
    member = decimal(first);
    out.push(positional_binding(first, literal.span));
    TokenTree& period = out.trees.emplace_back();  // a blank tree is punctuation, alone
    period.ch = '.';
    period.span = literal.span;
    out.push(syntax::new_integer_literal(second, literal.span));
    return true;
}

enum class Taken { None, Taken };

// At the start of an expression: `.name`, `.0`, `.0.1`. `member` is set to the member the
// shorthand names; its binding is the next token pushed to `out`.
bool take_shorthand(Parser& input, TokenStream& out, Str& member, Taken& taken, SyntaxError& err) {
    if (!input.peek_punct('.')) return true;
    const TokenTree* ident = input.peek_ident(1);
    if (ident != nullptr && is_ordinary_ident(*ident)) {
        // Only the dot goes; the identifier is then taken as it stands.
        input.take_punct('.');
        member = ident->ident_text();
        taken = Taken::Taken;
        return true;
    }
    Parser ahead = input.fork();
    ahead.take_punct('.');
    const TokenTree* literal = ahead.take_literal();
    if (literal == nullptr) return true;
    if (syntax::is_integer_literal(*literal)) {
        Result<std::uint32_t> index = syntax::parse_unsuffixed_u32(*literal);
        if (!index.ok()) {
            err = index.error();
            return false;
        }
        input.advance_to(ahead);
        out.push(positional_binding(*index, literal->span));
        member = decimal(*index);
        taken = Taken::Taken;
        return true;
    }
    if (syntax::is_float_literal(*literal) && take_nested_index(input, ahead, *literal, out, member))
        taken = Taken::Taken;
    return true;
}

struct Frame {
    using relocatable = void;  // syntax/core.hpp
    Parser input;
    TokenStream out;
    bool expression_start;
    const TokenTree* group;  // the input group whose contents this frame captures; null at the top
    std::uint32_t index;     // where the rebuilt group goes in the frame below
};

// The child indices from the top of the capture down to token `leaf` of the innermost frame.
Vec<std::uint32_t> path_to(const Vec<Frame>& stack, std::size_t leaf) {
    Vec<std::uint32_t> path;
    path.reserve(stack.size());
    for (std::size_t i = 1; i < stack.size(); ++i) path.push_back(stack[i].index);
    path.push_back(static_cast<std::uint32_t>(leaf));
    return path;
}

}  // namespace attr_capture_local

// Iterative rather than recursive over nested groups: the input comes from the user and
// may nest deeper than the stack allows.
bool token_expr_into(Parser& input, bool expression_start, Vec<Shorthand>* shorthands, TokenStream& out,
                     SyntaxError& err) {
    using attr_capture_local::Frame;
    using attr_capture_local::Taken;
    Vec<Frame> stack;
    stack.push_back(Frame{input, TokenStream{}, expression_start, nullptr, 0});
    for (;;) {
        Frame& frame = stack.back();
        Parser& in = frame.input;
        if (in.is_empty()) {
            if (stack.size() == 1) break;
            const TokenTree* group = frame.group;
            TokenTree rebuilt =
                make_group(group->delim, faultline::move(frame.out), group->span, group->open, group->close);
            stack.pop_back();
            stack.back().out.push(faultline::move(rebuilt));
            continue;
        }

        const TokenTree* next = in.peek_tree();
        if (next->is_group() && next->delim == Delimiter::None) {
            // Tokens handed over by another macro: kept whole, never looked into.
            frame.out.trees.push_back(*in.take_token_tree());
            frame.expression_start = false;
            continue;
        }
        if (frame.expression_start) {
            std::size_t leaf = frame.out.size();
            Str member;
            Taken taken = Taken::None;
            if (!attr_capture_local::take_shorthand(in, frame.out, member, taken, err)) return false;
            if (taken != Taken::None) {
                if (shorthands)
                    shorthands->push_back(Shorthand{attr_capture_local::path_to(stack, leaf), faultline::move(member)});
                frame.expression_start = false;
                continue;
            }
        }
        frame.expression_start = attr_capture_local::starts_expression(in.peek_tree());
        if (in.peek_tree()->is_group()) {
            Parser inside = in;
            const TokenTree* group = in.take_any_group(&inside);
            // `frame` dangles once the stack grows.
            auto index = static_cast<std::uint32_t>(frame.out.size());
            stack.push_back(Frame{inside, TokenStream{}, true, group, index});
            continue;
        }
        frame.out.trees.push_back(*in.take_token_tree());
    }
    input.advance_to(stack.back().input);
    out = faultline::move(stack.back().out);
    return true;
}

}  // namespace faultline

// Steps over one expression with a state machine instead of a parser: each state is an
// ordered list of (matcher, action) entries and the first matcher that succeeds decides.
// Enough of the grammar to find where a format argument ends, nothing more.
#include "scan_expr.hpp"

#include "syntax/cstd.hpp"
#include "syntax/parse.hpp"
#include "syntax/parse_internal.hpp"

namespace faultline {
// Named, not anonymous: impl/build.rs compiles neighbouring files as one unit, where
// their helpers (several share names) must not meet.
namespace scan_expr_local {

// The value of a state is its index into `STATES`, so a new state needs its table at the same
// place there. Several states do no more than remember which prefix was read, such as `Label`
// after a lifetime or `Raw` after `&raw`.
enum class State : std::uint8_t {
    Init,
    Postfix,
    Attribute,
    Label,
    Async,
    Const,
    Block,
    BreakLabel,
    BreakValue,
    Continue,
    Return,
    For,
    Pattern,
    Closure,
    ClosureArgs,
    ClosureRet,
    ClosureType,
    Reference,
    Raw,
    Range,
    Path,
    Dot,
    Method,
    Cast,
    IfThen,
    IfElse,
};

// The `Take` and `Match` kinds and the `Parse` kinds step over what they recognise.
// `PeekExpressionStart`, `Always` and `AtEnd` only decide and leave the input where it is.
enum class MatcherKind : std::uint8_t {
    MatchKeyword,
    MatchPunct,
    TakeAnyToken,
    TakeBinaryOperator,
    TakeBraceGroup,
    TakeAnyGroup,
    TakeIdentifier,
    TakeLifetime,
    TakeLiteral,
    TakeNestedBrace,
    ParsePath,
    ParseTurbofish,
    ParseType,
    PeekExpressionStart,
    Always,
    AtEnd,
};

// A construct is an `if`, `match`, `while` or `for` whose body brace is still to come. Opening one
// raises the count kept by `scan` and closing one lowers it; the count decides whether a brace is
// a body or part of an expression.
enum class ActionKind : std::uint8_t { GoTo, OpenConstruct, CloseConstruct, Accept };

struct Matcher {
    MatcherKind kind;
    const char* text;  // MatchKeyword: the word; MatchPunct: the characters
};

struct Action {
    ActionKind kind;
    State state;  // where the scan goes on; unused by Accept, which ends it
};

struct Entry {
    Matcher matcher;
    Action action;
};

constexpr Matcher MatchKeyword(const char* word) { return Matcher{MatcherKind::MatchKeyword, word}; }
constexpr Matcher MatchPunct(const char* chars) { return Matcher{MatcherKind::MatchPunct, chars}; }
constexpr Matcher TakeAnyToken{MatcherKind::TakeAnyToken, nullptr};
constexpr Matcher TakeBinaryOperator{MatcherKind::TakeBinaryOperator, nullptr};
constexpr Matcher TakeBraceGroup{MatcherKind::TakeBraceGroup, nullptr};
constexpr Matcher TakeAnyGroup{MatcherKind::TakeAnyGroup, nullptr};
constexpr Matcher TakeIdentifier{MatcherKind::TakeIdentifier, nullptr};
constexpr Matcher TakeLifetime{MatcherKind::TakeLifetime, nullptr};
constexpr Matcher TakeLiteral{MatcherKind::TakeLiteral, nullptr};
constexpr Matcher TakeNestedBrace{MatcherKind::TakeNestedBrace, nullptr};
constexpr Matcher ParsePath{MatcherKind::ParsePath, nullptr};
constexpr Matcher ParseTurbofish{MatcherKind::ParseTurbofish, nullptr};
constexpr Matcher ParseType{MatcherKind::ParseType, nullptr};
constexpr Matcher PeekExpressionStart{MatcherKind::PeekExpressionStart, nullptr};
constexpr Matcher Always{MatcherKind::Always, nullptr};
constexpr Matcher AtEnd{MatcherKind::AtEnd, nullptr};

constexpr Action GoTo(State state) { return Action{ActionKind::GoTo, state}; }
// The scan goes on at `Init` because the head of the construct, such as a condition or the value
// iterated over, is itself an expression.
constexpr Action OpenConstruct{ActionKind::OpenConstruct, State::Init};
constexpr Action CloseConstruct{ActionKind::CloseConstruct, State::Postfix};
constexpr Action Accept{ActionKind::Accept, State::Init};

// The state tables read one entry a line, in the order they are tried.
// clang-format off
constexpr Entry INIT[] = {
    {TakeAnyGroup, GoTo(State::Postfix)},
    {MatchKeyword("async"), GoTo(State::Async)},
    {MatchKeyword("break"), GoTo(State::BreakLabel)},
    {MatchKeyword("const"), GoTo(State::Const)},
    {MatchKeyword("continue"), GoTo(State::Continue)},
    {MatchKeyword("for"), GoTo(State::For)},
    {MatchKeyword("if"), OpenConstruct},
    {MatchKeyword("let"), GoTo(State::Pattern)},
    {MatchKeyword("loop"), GoTo(State::Block)},
    {MatchKeyword("match"), OpenConstruct},
    {MatchKeyword("move"), GoTo(State::Closure)},
    {MatchKeyword("return"), GoTo(State::Return)},
    {MatchKeyword("static"), GoTo(State::Closure)},
    {MatchKeyword("unsafe"), GoTo(State::Block)},
    {MatchKeyword("while"), OpenConstruct},
    {MatchKeyword("yield"), GoTo(State::Return)},
    {MatchKeyword("_"), GoTo(State::Postfix)},
    {MatchPunct("!"), GoTo(State::Init)},
    {MatchPunct("#"), GoTo(State::Attribute)},
    {MatchPunct("&"), GoTo(State::Reference)},
    {MatchPunct("*"), GoTo(State::Init)},
    {MatchPunct("-"), GoTo(State::Init)},
    {MatchPunct("..="), GoTo(State::Init)},
    {MatchPunct(".."), GoTo(State::Range)},
    {MatchPunct("|"), GoTo(State::ClosureArgs)},
    {TakeLifetime, GoTo(State::Label)},
    {TakeLiteral, GoTo(State::Postfix)},
    {ParsePath, GoTo(State::Path)},
};

// An operand is complete here. Order matters: `.` would also match the first dot of `..`, and `..`
// the start of `..=`, so the longer ones come first. Binary operators come before `=` so that `==`
// is taken whole. With a construct open a brace is its body; only otherwise does `TakeAnyGroup`
// get to see it, along with call arguments and indexes.
constexpr Entry POSTFIX[] = {
    {MatchKeyword("as"), GoTo(State::Cast)},
    {MatchPunct("..="), GoTo(State::Init)},
    {MatchPunct(".."), GoTo(State::Range)},
    {MatchPunct("."), GoTo(State::Dot)},
    {MatchPunct("?"), GoTo(State::Postfix)},
    {TakeBinaryOperator, GoTo(State::Init)},
    {MatchPunct("="), GoTo(State::Init)},
    {TakeNestedBrace, GoTo(State::IfThen)},
    {TakeAnyGroup, GoTo(State::Postfix)},
    {AtEnd, Accept},
};

constexpr Entry ATTRIBUTE[] = {
    {TakeAnyGroup, GoTo(State::Init)},
};

// Only a colon may follow a lifetime at the start of an expression, as in `'a: loop {}`; the
// labelled expression is then read from `Init`.
constexpr Entry LABEL[] = {
    {MatchPunct(":"), GoTo(State::Init)},
};

constexpr Entry ASYNC[] = {
    {MatchKeyword("move"), GoTo(State::Async)},
    {MatchPunct("|"), GoTo(State::ClosureArgs)},
    {TakeBraceGroup, GoTo(State::Postfix)},
};

constexpr Entry CONST[] = {
    {MatchPunct("|"), GoTo(State::ClosureArgs)},
    {TakeBraceGroup, GoTo(State::Postfix)},
};

constexpr Entry BLOCK[] = {
    {TakeBraceGroup, GoTo(State::Postfix)},
};

// `Always` takes nothing, which makes the label optional: `break 'a 1` and `break 1` both reach
// `BreakValue` with the value still ahead.
constexpr Entry BREAK_LABEL[] = {
    {TakeLifetime, GoTo(State::BreakValue)},
    {Always, GoTo(State::BreakValue)},
};

// The body brace must be tried first, because `peek_expression_start` also says yes to a brace. In
// `if break { 1 }` the brace is therefore the body of the `if`, not the value of the `break`.
constexpr Entry BREAK_VALUE[] = {
    {TakeNestedBrace, GoTo(State::IfThen)},
    {PeekExpressionStart, GoTo(State::Init)},
    {Always, GoTo(State::Postfix)},
};

constexpr Entry CONTINUE[] = {
    {TakeLifetime, GoTo(State::Postfix)},
    {Always, GoTo(State::Postfix)},
};

// The value is optional: in `return, x` the peek fails at the comma, and `Postfix` then accepts
// there.
constexpr Entry RETURN[] = {
    {PeekExpressionStart, GoTo(State::Init)},
    {Always, GoTo(State::Postfix)},
};

// A `<` after `for` begins the lifetimes of a closure, as in `for<'a> |x| x`; anything else is the
// pattern of a loop.
constexpr Entry FOR[] = {
    {MatchPunct("<"), GoTo(State::Closure)},
    {Always, GoTo(State::Pattern)},
};

// Shared by `for` and `let`, and left at `in` or `=`. Only `in` opens a construct: in `if let
// Some(x) = y { 1 }` the `if` has already counted the one body. `..=` has to precede `..`, or the
// `=` left over from `1..=5` would end the pattern.
constexpr Entry PATTERN[] = {
    {TakeAnyGroup, GoTo(State::Pattern)},
    {MatchKeyword("box"), GoTo(State::Pattern)},
    {MatchKeyword("in"), OpenConstruct},
    {MatchKeyword("mut"), GoTo(State::Pattern)},
    {MatchKeyword("ref"), GoTo(State::Pattern)},
    {MatchKeyword("_"), GoTo(State::Pattern)},
    {MatchPunct("!"), GoTo(State::Pattern)},
    {MatchPunct("&"), GoTo(State::Pattern)},
    {MatchPunct("..="), GoTo(State::Pattern)},
    {MatchPunct(".."), GoTo(State::Pattern)},
    {MatchPunct("="), GoTo(State::Init)},
    {MatchPunct("@"), GoTo(State::Pattern)},
    {MatchPunct("|"), GoTo(State::Pattern)},
    {TakeLiteral, GoTo(State::Pattern)},
    {ParsePath, GoTo(State::Pattern)},
};

// Loops over what may stand before the first `|`, including the rest of a `for<'a, 'b>` list whose
// `<` has already been taken.
constexpr Entry CLOSURE[] = {
    {MatchKeyword("async"), GoTo(State::Closure)},
    {MatchKeyword("move"), GoTo(State::Closure)},
    {MatchPunct(","), GoTo(State::Closure)},
    {MatchPunct(">"), GoTo(State::Closure)},
    {MatchPunct("|"), GoTo(State::ClosureArgs)},
    {TakeLifetime, GoTo(State::Closure)},
};

// Groups are taken whole, so a `|` inside parentheses does not end the arguments. For `||` the
// first bar leads here and the second ends the list at once.
constexpr Entry CLOSURE_ARGS[] = {
    {MatchPunct("|"), GoTo(State::ClosureRet)},
    {TakeAnyToken, GoTo(State::ClosureArgs)},
};

// After a written return type the body has to be a block, which is why `ClosureType` leads to
// `Block`; without one the body may be any expression.
constexpr Entry CLOSURE_RET[] = {
    {MatchPunct("->"), GoTo(State::ClosureType)},
    {Always, GoTo(State::Init)},
};

constexpr Entry CLOSURE_TYPE[] = {
    {ParseType, GoTo(State::Block)},
};

// For `&&x` the `Always` entry goes back to `Init`, which reads the second `&` as another
// reference.
constexpr Entry REFERENCE[] = {
    {MatchKeyword("mut"), GoTo(State::Init)},
    {MatchKeyword("raw"), GoTo(State::Raw)},
    {Always, GoTo(State::Init)},
};

// When neither `const` nor `mut` follows, `raw` was an ordinary variable, as in `&raw + 1`, and so
// the operand is already complete.
constexpr Entry RAW[] = {
    {MatchKeyword("const"), GoTo(State::Init)},
    {MatchKeyword("mut"), GoTo(State::Init)},
    {Always, GoTo(State::Postfix)},
};

// The right side of a range is optional. The brace in `for i in 0.. { }` is the loop's body, so it
// is tried before `Always` could send it to `Init` as an operand; `AtEnd` likewise stands before
// `Always`, so that `a..` is accepted.
constexpr Entry RANGE[] = {
    {MatchPunct("..="), GoTo(State::Init)},
    {MatchPunct(".."), GoTo(State::Range)},
    {MatchPunct("."), GoTo(State::Dot)},
    {TakeNestedBrace, GoTo(State::IfThen)},
    {AtEnd, Accept},
    {Always, GoTo(State::Init)},
};

// `!=` must precede `!`, or `a != b` would be read as a macro call and stop at the `=`. After a
// macro's `!`, `Init` takes the argument group. A brace is a body if a construct is open, as in
// `if x { }`; otherwise `Postfix` takes it, as in `S { a: 1 }`.
constexpr Entry PATH[] = {
    {MatchPunct("!="), GoTo(State::Init)},
    {MatchPunct("!"), GoTo(State::Init)},
    {TakeNestedBrace, GoTo(State::IfThen)},
    {Always, GoTo(State::Postfix)},
};

// The literal is for tuple fields such as `t.0`.
constexpr Entry DOT[] = {
    {MatchKeyword("await"), GoTo(State::Postfix)},
    {TakeIdentifier, GoTo(State::Method)},
    {TakeLiteral, GoTo(State::Postfix)},
};

// Serves fields and methods alike, since `ParseTurbofish` also matches when there is no `::`. Call
// parentheses are left to `Postfix`.
constexpr Entry METHOD[] = {
    {ParseTurbofish, GoTo(State::Postfix)},
};

constexpr Entry CAST[] = {
    {ParseType, GoTo(State::Postfix)},
};

// Follows the body of any construct, not only of an `if`. Without an `else` the construct is
// complete and can be an operand itself.
constexpr Entry IF_THEN[] = {
    {MatchKeyword("else"), GoTo(State::IfElse)},
    {Always, CloseConstruct},
};

// `else if` goes to `Init` without opening another construct, so a whole chain counts once. In `if
// a {1} else if b {2} else {3}` the count stays at 1 until the last brace closes it.
constexpr Entry IF_ELSE[] = {
    {MatchKeyword("if"), GoTo(State::Init)},
    {TakeBraceGroup, CloseConstruct},
};
// clang-format on

struct StateTable {
    State state;
    const Entry* entries;
    std::size_t size;
};

// `N` is deduced from the array, so the length cannot drift from the entries when a table is
// edited.
template <std::size_t N>
constexpr StateTable table(State state, const Entry (&entries)[N]) {
    return StateTable{state, entries, N};
}

// Indexed by `State`.
constexpr StateTable STATES[] = {
    table(State::Init, INIT),
    table(State::Postfix, POSTFIX),
    table(State::Attribute, ATTRIBUTE),
    table(State::Label, LABEL),
    table(State::Async, ASYNC),
    table(State::Const, CONST),
    table(State::Block, BLOCK),
    table(State::BreakLabel, BREAK_LABEL),
    table(State::BreakValue, BREAK_VALUE),
    table(State::Continue, CONTINUE),
    table(State::Return, RETURN),
    table(State::For, FOR),
    table(State::Pattern, PATTERN),
    table(State::Closure, CLOSURE),
    table(State::ClosureArgs, CLOSURE_ARGS),
    table(State::ClosureRet, CLOSURE_RET),
    table(State::ClosureType, CLOSURE_TYPE),
    table(State::Reference, REFERENCE),
    table(State::Raw, RAW),
    table(State::Range, RANGE),
    table(State::Path, PATH),
    table(State::Dot, DOT),
    table(State::Method, METHOD),
    table(State::Cast, CAST),
    table(State::IfThen, IF_THEN),
    table(State::IfElse, IF_ELSE),
};

// Each table stands at its state's index, so that the interpreter finds it by the state.
constexpr bool tables_in_state_order() {
    for (std::size_t i = 0; i < sizeof(STATES) / sizeof(STATES[0]); ++i)
        if (static_cast<std::size_t>(STATES[i].state) != i) return false;
    return true;
}
// The count is taken from `IfElse`, which must therefore remain the last state.
static_assert(sizeof(STATES) / sizeof(STATES[0]) == static_cast<std::size_t>(State::IfElse) + 1, "one table per state");
static_assert(tables_in_state_order(), "STATES lists the tables in the order of State");

// Tried in order, so each operator stands before any shorter one that begins it: `<<=`, then `<<`,
// then `<`. With `<` first, `a << b` would leave a second `<` to be read as the start of an
// operand.
constexpr const char* BINARY_OPERATORS[] = {
    "+=", "-=", "*=", "/=", "%=", "^=", "&=", "|=", "<<=", ">>=", "&&", "||", "<<", ">>",
    "==", "<=", "!=", ">=", "+",  "-",  "*",  "/",  "%",   "^",   "&",  "|",  "<",  ">",
};

constexpr const char* UNSUPPORTED = "unsupported expression";

// Looks through a fork, so the caller's position does not change.
bool peek_numeric_literal(const Parser& input) {
    Parser ahead = input.fork();
    const TokenTree* literal = ahead.take_literal();
    return literal && (syntax::is_integer_literal(*literal) || syntax::is_float_literal(*literal));
}

// A minus belongs to a literal only before a number: `-1` is one, `-x` is not.
bool peek_literal(const Parser& input) {
    if (input.peek_literal() || input.peek_keyword("true") || input.peek_keyword("false")) return true;
    if (!input.peek_punct('-')) return false;
    Parser ahead = input.fork();
    ahead.take_punct('-');
    return peek_numeric_literal(ahead);
}

// Mostly of use in patterns, whose table has no entry for `-`; in `Init` the minus has been taken
// by its own entry before this is tried. The sign and the number are read on a fork and `input`
// moves only once both are there, so a failed match consumes nothing.
bool take_literal(Parser& input) {
    if (input.take_literal() || input.take_keyword("true") || input.take_keyword("false")) return true;
    if (!input.peek_punct('-')) return false;
    Parser ahead = input.fork();
    ahead.take_punct('-');
    if (!peek_numeric_literal(ahead)) return false;
    ahead.take_literal();
    input.advance_to(ahead);
    return true;
}

// A prefix operator (or `<` of a qualified path, `|` of a closure), unless it is the start
// of one of these compound operators.
struct PrefixOperator {
    char ch;
    const char* not_this;
    const char* nor_this;
};
// `&&` and `||` are deliberately absent as exclusions, since `&&x` is a double reference and `||`
// the empty argument list of a closure.
constexpr PrefixOperator PREFIX_OPERATORS[] = {
    {'!', "!=", nullptr}, {'-', "-=", "->"},    {'*', "*=", nullptr},
    {'|', "|=", nullptr}, {'&', "&=", nullptr}, {'<', "<=", "<<="},
};

bool peek_expression_start(const Parser& input) {
    // After a bare `return` or `break`, `as` is a cast of that expression, which `Postfix`
    // handles, rather than the start of a value.
    if (const TokenTree* ident = input.peek_ident()) return !ident->is_ident("as");
    if (input.peek_group(Delimiter::Parenthesis) || input.peek_group(Delimiter::Bracket) ||
        input.peek_group(Delimiter::Brace))
        return true;
    if (peek_literal(input)) return true;
    // The first entry with the right character settles the answer. For `-= 1` that is no, while
    // `-1` has already been answered by `peek_literal`.
    for (const PrefixOperator& op : PREFIX_OPERATORS)
        if (input.peek_punct(op.ch))
            return !input.peek_puncts(op.not_this) && !(op.nor_this && input.peek_puncts(op.nor_this));
    return input.peek_puncts("..") || input.peek_puncts("::") || input.peek_lifetime() || input.peek_punct('#');
}

// Returns false so that callers can fail in one statement. The error points at the parser passed
// in, which need not be the one that moved.
bool fail_unsupported(SyntaxError& err, const Parser& input) {
    err = input.error(UNSUPPORTED);
    return false;
}

using SubParser = bool (*)(Parser&, SyntaxError&);

// A sub-parser that succeeded must have moved, or the machine could circle without end.
bool run_sub_parser(SubParser parse, Parser& input, SyntaxError& err) {
    Parser before = input.fork();
    if (!parse(input, err)) return false;
    if (before.cursor().same_position(input.cursor())) return fail_unsupported(err, before);
    return true;
}

// Runs one matcher: whether it matched (consuming what it recognised) goes to `matched`;
// false with the error of a sub-parser, which ends the scan.
// `next` is the next token tree: a keyword or punctuation entry whose first character it
// does not start with is passed over without a look through the parser.
bool run(const Matcher& matcher, Parser& input, const TokenTree* next, std::size_t open_constructs, bool& matched,
         SyntaxError& err) {
    matched = true;
    switch (matcher.kind) {
        case MatcherKind::MatchKeyword:
            // A group is not ruled out by the first-character test, because an invisible one may
            // hold the word and the parser looks through those.
            matched = (!next || next->is_group() || next->text[0] == matcher.text[0]) &&
                      input.take_keyword(matcher.text) != nullptr;
            return true;
        case MatcherKind::MatchPunct:
            matched = (!next || next->is_group() || next->ch == matcher.text[0]) && input.take_puncts(matcher.text);
            return true;
        case MatcherKind::TakeAnyToken:
            matched = input.take_token_tree() != nullptr;
            return true;
        case MatcherKind::TakeBinaryOperator:
            // None can start at the end, at a word or at a visible group (only invisible
            // ones are looked through).
            if (next && (next->is_group() ? next->delim == Delimiter::None : next->is_punct()))
                for (const char* op : BINARY_OPERATORS)
                    if (input.take_puncts(op)) return true;
            matched = false;
            return true;
        case MatcherKind::TakeBraceGroup:
            matched = input.take_group(Delimiter::Brace) != nullptr;
            return true;
        case MatcherKind::TakeAnyGroup:
            // Takes an invisible group whole instead of looking into it. As the first entry of
            // `INIT`, this makes an already grouped expression one operand, whatever words or
            // operators it holds.
            matched = input.take_any_group() != nullptr;
            return true;
        case MatcherKind::TakeIdentifier: {
            const TokenTree* ident = input.peek_ident();
            matched = ident && is_ordinary_ident(*ident) && input.take_ident();
            return true;
        }
        case MatcherKind::TakeLifetime:
            matched = input.take_lifetime() != nullptr;
            return true;
        case MatcherKind::TakeLiteral:
            matched = take_literal(input);
            return true;
        case MatcherKind::TakeNestedBrace:
            // The count is tested first, so that without an open construct the brace stays in
            // place for a later entry.
            matched = open_constructs > 0 && input.take_group(Delimiter::Brace) != nullptr;
            return true;
        case MatcherKind::ParsePath:
            // A failure here ends the whole scan instead of passing to the next entry. `ParsePath`
            // is therefore the last entry of the tables that use it.
            return run_sub_parser(syntax::skip_expr_path, input, err);
        case MatcherKind::ParseTurbofish:
            // Without a `::` this matches and consumes nothing.
            return !input.peek_puncts("::") || run_sub_parser(syntax::skip_turbofish, input, err);
        case MatcherKind::ParseType:
            return run_sub_parser(syntax::skip_type_no_bounds, input, err);
        case MatcherKind::PeekExpressionStart:
            matched = peek_expression_start(input);
            return true;
        case MatcherKind::Always:
            return true;
        case MatcherKind::AtEnd:
            // The comma is only looked at and stays for the caller.
            matched = input.is_empty() || input.peek_punct(',');
            return true;
    }
    matched = false;
    return true;
}

// Runs the tables until one accepts. For `if a == b { 1 } else { 2 }, x` the `if` raises the count
// to 1, `a`, `==` and `b` pass through `Path`, `Postfix` and `Init`, and the first brace is taken
// as the body. `else` leads to `IfElse`, whose brace lowers the count to 0, and `Postfix` accepts
// at the comma.
bool scan(Parser& input, SyntaxError& err) {
    State state = State::Init;
    std::size_t open_constructs = 0;
    for (;;) {
        const StateTable& table = STATES[static_cast<std::size_t>(state)];
        const Entry* chosen = nullptr;
        const TokenTree* next = input.peek_tree();  // nothing moves until an entry matches
        for (std::size_t i = 0; i < table.size && !chosen; ++i) {
            bool matched = false;
            if (!run(table.entries[i].matcher, input, next, open_constructs, matched, err)) return false;
            if (matched) chosen = &table.entries[i];
        }
        // No entry fits, so the error points at the token where the scan is stuck.
        if (!chosen) return fail_unsupported(err, input);
        switch (chosen->action.kind) {
            case ActionKind::GoTo:
                state = chosen->action.state;
                break;
            case ActionKind::OpenConstruct:
                ++open_constructs;
                state = chosen->action.state;
                break;
            case ActionKind::CloseConstruct:
                // Reached only through a body brace, which needs an open construct.
                if (open_constructs == 0) return fail_unsupported(err, input);
                --open_constructs;
                state = chosen->action.state;
                break;
            case ActionKind::Accept:
                // An end reached with a body still missing is an error: `if a` gets here with the
                // count at 1.
                if (open_constructs != 0) return fail_unsupported(err, input);
                return true;
        }
    }
}

}  // namespace scan_expr_local

// On failure `input` stays where the scan stopped; a caller that wants to try something else has
// to fork first.
bool scan_expr_into(Parser& input, SyntaxError& err) { return scan_expr_local::scan(input, err); }

}  // namespace faultline

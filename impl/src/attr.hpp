// The helper attributes of one item (`#[error]`, `#[source]`, `#[backtrace]`, `#[from]`),
// the display record a format attribute becomes, and the capture of its arguments.
#pragma once

#include "flat_set.hpp"
#include "fmt_trait.hpp"
#include "syntax/core.hpp"
#include "syntax/cstd.hpp"
#include "syntax/cursor.hpp"
#include "syntax/opt.hpp"
#include "syntax/result.hpp"
#include "syntax/tree.hpp"
#include "syntax/vec.hpp"

namespace faultline {

// Where the capture put the binding of a `.field` or `.0` shorthand: the child indices
// from the arguments down to that identifier, and the member it names (the identifier's
// text, or the position in decimal).
struct Shorthand {
    using relocatable = void;  // syntax/core.hpp
    Vec<std::uint32_t> path;
    Str member;
};

struct Display {
    using relocatable = void;  // syntax/core.hpp
    const Attribute* attribute = nullptr;
    TokenTree format_string;  // a string literal token
    TokenStream arguments;    // empty, or starts with the comma after the format string
    bool needs_write_macro = false;
    bool uses_as_display = false;
    FlatSet<Pair<std::size_t, Trait>> placeholder_bounds;
    Vec<Shorthand> shorthands;  // into `arguments`, in capture order
};

struct Transparent {
    using relocatable = void;  // syntax/core.hpp
    const Attribute* attribute = nullptr;
    Span keyword_span = CALL_SITE;
};

struct Attrs {
    using relocatable = void;  // syntax/core.hpp
    Opt<Display> display;
    const Attribute* source = nullptr;
    const Attribute* backtrace = nullptr;
    const Attribute* from = nullptr;
    Opt<Transparent> transparent;

    // The format literal's span, else the `transparent` keyword's.
    Opt<Span> span() const;
};

// Reads the helper attributes out of `attributes`, which must outlive the result, into
// `attrs`; false with the error in `err`. The engine calls these forms; those returning a
// `Result` are the tests', defined in their kit (tests/support/results.cpp).
bool attrs_into(const Vec<Attribute>& attributes, Attrs& attrs, SyntaxError& err);
// One `#[error(...)]` attribute.
bool error_attribute_into(Attrs& attrs, const Attribute& attribute, SyntaxError& err);

Result<Attrs> get(const Vec<Attribute>& attributes);
Status parse_error_attribute(Attrs& attrs, const Attribute& attribute);

// Collects the argument tokens after a format string, rewriting `.field`, `.0` and `.0.1`
// where an expression starts into the field bindings of the generated `fmt`. Where each
// binding went is appended to `shorthands` when it is given.
bool token_expr_into(Parser& input, bool expression_start, Vec<Shorthand>* shorthands, TokenStream& out,
                     SyntaxError& err);
Result<TokenStream> parse_token_expr(Parser& input, bool expression_start, Vec<Shorthand>* shorthands = nullptr);

}  // namespace faultline

// Reading helper attributes: what each malformed form reports and where, what passes
// untouched, and how display records render.
#include "attr.hpp"

#include <gtest/gtest.h>

#include "expand_internal.hpp"
#include "parsed_input.hpp"
#include "syntax/quote.hpp"

namespace faultline {
namespace {

using testkit::ParsedInput;

// One malformed input and the single error it must give. The struct is shared with the
// invisible-group test further down, where `attributes` is parsed with groups spelled `$( ... )`.
struct RejectCase {
    const char* attributes;  // written on `struct S;`
    const char* message;
    // The source text under the error's span, so it pins where the error points as well as what it
    // says. For empty arguments this is the closing delimiter: `#[error()]` is reported at `)`,
    // `#[error{}]` at `}`.
    const char* span_text;
};

// Where two attributes would otherwise read the same, the later copy carries extra spaces, as in
// `#[source] #[source ]`. The span text then shows which copy was reported; an error placed on the
// first one would read `#[source]` and fail. Keep that difference when adding duplicate rows.
const RejectCase REJECTED[] = {
    {"#[error]", "expected attribute arguments in parentheses: #[error(...)]", "error"},
    {"#[error = \"x\"]", "expected parentheses: #[error(...)]", "="},
    {"#[error()]", "unexpected end of input, expected string literal or `transparent`", ")"},
    {"#[error{}]", "unexpected end of input, expected string literal or `transparent`", "}"},
    {"#[error[]]", "unexpected end of input, expected string literal or `transparent`", "]"},
    {"#[error(42)]", "expected string literal or `transparent`", "42"},
    {"#[error(b\"x\")]", "expected string literal or `transparent`", "b\"x\""},
    {"#[error(transparen)]", "expected string literal or `transparent`", "transparen"},
    {"#[error(r#transparent)]", "expected string literal or `transparent`", "r#transparent"},
    {"#[error((\"x\"))]", "expected string literal or `transparent`", "("},
    {"#[error(, \"x\")]", "expected string literal or `transparent`", ","},
    {"#[error(transparent, x)]", "unexpected token, expected `)`", ","},
    {"#[error(transparent x)]", "unexpected token, expected `)`", "x"},
    {"#[error(transparent (x))]", "unexpected token, expected `)`", "("},
    {"#[error[transparent x]]", "unexpected token, expected `]`", "x"},
    {"#[error{transparent x}]", "unexpected token, expected `}`", "x"},
    {"#[error(\"a\")] #[error( \"b\" )]", "only one #[error(...)] attribute is allowed", "#[error( \"b\" )]"},
    {"#[error(transparent)] #[error( transparent )]", "duplicate #[error(transparent)] attribute",
     "#[error( transparent )]"},
    {"#[source(x)]", "unexpected token in attribute", "("},
    {"#[source = x]", "unexpected token in attribute", "="},
    {"#[backtrace[x]]", "unexpected token in attribute", "["},
    {"#[backtrace = 1]", "unexpected token in attribute", "="},
    {"#[source] #[source ]", "duplicate #[source] attribute", "#[source ]"},
    {"#[backtrace] #[backtrace ]", "duplicate #[backtrace] attribute", "#[backtrace ]"},
    {"#[from] #[from(x)] #[from ]", "duplicate #[from] attribute", "#[from ]"},
    // Errors of the argument capture come through unchanged.
    {"#[error(\"{}\", .0u8)]", "expected unsuffixed integer", "0u8"},
    {"#[error(\"{}\", .4294967296)]", "number too large to fit in target type", "4294967296"},
    // The first fault in source order is the one reported.
    {"#[error(\"a\")] #[source(x)] #[error(\"b\")]", "unexpected token in attribute", "("},
    {"#[source] #[source ] #[error]", "duplicate #[source] attribute", "#[source ]"},
    // The duplicate is found before the leftover token, the capture error before the duplicate.
    {"#[error(transparent)] #[error(transparent, x)]", "duplicate #[error(transparent)] attribute",
     "#[error(transparent, x)]"},
    {"#[error(\"a\")] #[error(\"b\", .0u8)]", "expected unsuffixed integer", "0u8"},
};

// `get` hands back either a whole `Attrs` or one error, so a row with several faults also fixes
// which of them wins.
TEST(AttrGet, RejectsEachMalformedFormWithItsMessageAndSpan) {
    for (const RejectCase& c : REJECTED) {
        // All rows share the assertions below, so the trace is what names the failing row.
        SCOPED_TRACE(c.attributes);
        ParsedInput p(std::string(c.attributes) + " struct S;");
        Result<Attrs> attrs = get(p.input.attrs);
        ASSERT_FALSE(attrs.ok());
        EXPECT_EQ(attrs.error().message, c.message);
        EXPECT_EQ(p.text(attrs.error()), c.span_text);
    }
}

// Covers `#[error(...)]` with a literal first: which tokens are kept as arguments, and when
// rendering will need `write!`.
TEST(AttrGet, FormatFormRecordsLiteralArgumentsAndAttribute) {
    struct Case {
        const char* attribute;
        const char* literal;
        // Begins with the comma that follows the literal, if there is one. A single comma with
        // nothing after it is dropped, so `"x",` gives no arguments, while `"x", a,` keeps both
        // commas and `"x",,` keeps the two it has.
        const char* arguments;  // canonical text
        // True in exactly the rows whose recorded arguments are not empty; the dropped comma of
        // `"x",` does not raise it.
        bool needs_write_macro;
    };
    // Reading does not judge whether the arguments make sense: `"x" a` and `"x",,` are recorded as
    // they stand. The shorthand `.code` is already turned into the plain name `code` at this
    // stage.
    const Case cases[] = {
        {"#[error(\"x\")]", "\"x\"", "", false},
        {"#[error(\"x\",)]", "\"x\"", "", false},
        {"#[error(\"x\", a)]", "\"x\"", ", a", true},
        {"#[error(\"x\", a,)]", "\"x\"", ", a,", true},
        {"#[error(\"{}\", .code)]", "\"{}\"", ", code", true},
        {"#[error(\"x\" a)]", "\"x\"", "a", true},
        {"#[error(\"x\",,)]", "\"x\"", ",,", true},
        {"#[error[\"x\"]]", "\"x\"", "", false},
        {"#[error{r\"x\", 1}]", "r\"x\"", ", 1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        ParsedInput p(std::string(c.attribute) + " struct S;");
        Result<Attrs> attrs = get(p.input.attrs);
        ASSERT_TRUE(attrs.ok()) << attrs.error().message;
        ASSERT_TRUE(attrs->display.has_value());
        const Display& d = *attrs->display;
        // Compares addresses, not contents: the record points into the parsed input, so `p` must
        // outlive `attrs`. The checks in valid.cpp follow this pointer to report a misplaced
        // display over the whole attribute.
        EXPECT_EQ(d.attribute, &p.input.attrs[0]);
        EXPECT_EQ(p.text(d.format_string.span), c.literal);
        EXPECT_EQ(to_text(d.arguments), testkit::canon(c.arguments));
        EXPECT_EQ(d.needs_write_macro, c.needs_write_macro);
        // Reading alone leaves this flag and the bounds unset, even for the row whose literal
        // holds a `{}` placeholder.
        EXPECT_FALSE(d.uses_as_display);
        EXPECT_TRUE(d.placeholder_bounds.empty());
        EXPECT_FALSE(attrs->transparent.has_value());
    }
}

// The foreign `#[doc]` takes index 0, so each helper must be found at its own position and not by
// counting helpers. `#[from]`, `#[source]` and the rest are accepted together on a struct here,
// because placement and combination are judged later, by `valid_into`.
TEST(AttrGet, RecordsEachHelperAtItsOwnAttribute) {
    ParsedInput p("#[doc = \"x\"] #[backtrace] #[error(transparent)] #[from] #[source] struct S;");
    Result<Attrs> attrs = get(p.input.attrs);
    ASSERT_TRUE(attrs.ok()) << attrs.error().message;
    EXPECT_EQ(attrs->backtrace, &p.input.attrs[1]);
    ASSERT_TRUE(attrs->transparent.has_value());
    EXPECT_EQ(attrs->transparent->attribute, &p.input.attrs[2]);
    // The keyword's span covers only the word inside the parentheses, while `attribute` above
    // leads to the whole `#[error(transparent)]`.
    EXPECT_EQ(p.text(attrs->transparent->keyword_span), "transparent");
    EXPECT_EQ(attrs->from, &p.input.attrs[3]);
    EXPECT_EQ(attrs->source, &p.input.attrs[4]);
    EXPECT_FALSE(attrs->display.has_value());
}

// `#[$m]` with `$m:meta` hands the derive `#[ «error(transparent)» ]`: the attribute's
// whole content in one invisible group (`$( ... )` here), read as if written plainly.
TEST(AttrGet, ContentInOneInvisibleGroupReadsAsWritten) {
    // The indices below still count whole attributes: the invisible group sits inside the brackets
    // and adds no entry of its own.
    ParsedInput p("#[$(error(\"code {code}\", .code))] #[$(backtrace)] #[$(from)] #[$(source)] struct S;", true);
    Result<Attrs> attrs = get(p.input.attrs);
    ASSERT_TRUE(attrs.ok()) << attrs.error().message;
    ASSERT_TRUE(attrs->display.has_value());
    EXPECT_EQ(p.text(attrs->display->format_string.span), "\"code {code}\"");
    EXPECT_EQ(to_text(attrs->display->arguments), testkit::canon(", code"));
    EXPECT_EQ(attrs->backtrace, &p.input.attrs[1]);
    EXPECT_EQ(attrs->from, &p.input.attrs[2]);
    EXPECT_EQ(attrs->source, &p.input.attrs[3]);

    ParsedInput t("#[$(error(transparent))] struct S;", true);
    Result<Attrs> transparent = get(t.input.attrs);
    ASSERT_TRUE(transparent.ok()) << transparent.error().message;
    ASSERT_TRUE(transparent->transparent.has_value());
    EXPECT_EQ(t.text(transparent->transparent->keyword_span), "transparent");

    // A misuse inside the group still gets its one precise error.
    const RejectCase rejected[] = {
        {"#[$(error(transparent, x))]", "unexpected token, expected `)`", ","},
        {"#[$(error)]", "expected attribute arguments in parentheses: #[error(...)]", "error"},
        {"#[$(source(x))]", "unexpected token in attribute", "("},
        {"#[$(from)] #[$(from)]", "duplicate #[from] attribute", "#[$(from)]"},
    };
    for (const RejectCase& c : rejected) {
        SCOPED_TRACE(c.attributes);
        ParsedInput r(std::string(c.attributes) + " struct S;", true);
        Result<Attrs> result = get(r.input.attrs);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(r.text(result.error()), c.span_text);
    }
}

// Only a repeat of the same form is an error while reading. Both records have to survive, since
// `check_non_field_attrs` needs to see the two together to report that they cannot be combined,
// and it does so over the display attribute.
TEST(AttrGet, FormatAndTransparentOnOneItemAreBothKept) {
    ParsedInput p("#[error(\"a\")] #[error(transparent)] struct S;");
    Result<Attrs> attrs = get(p.input.attrs);
    ASSERT_TRUE(attrs.ok()) << attrs.error().message;
    EXPECT_TRUE(attrs->display.has_value());
    EXPECT_TRUE(attrs->transparent.has_value());
}

// A helper is recognised by its bare one-word path, so `my::error`, `::error` and `errors` pass
// by. `from` is looser than `source` and `backtrace`: with arguments or a value it is ignored,
// where `#[source(x)]` and `#[backtrace = 1]` are errors.
TEST(AttrGet, LeavesForeignAttributesAlone) {
    const char* const foreign[] = {
        "#[doc = \"x\"]",
        "/// a doc comment",
        "#[my::error(1, 2)]",
        "#[::error]",
        "#[serde(rename = \"x\")]",
        "#[cfg_attr(test, error)]",
        "#[derive(Debug)]",
        "#[errors]",
        "#[from(Other)]",
        "#[from = x]",
        "#[from(x)] #[from = y] #[from(z)]",
    };
    for (const char* attribute : foreign) {
        SCOPED_TRACE(attribute);
        // The newline matters for the `/// a doc comment` row: with a space instead, the comment
        // would run on and swallow `struct S;`.
        ParsedInput p(std::string(attribute) + "\nstruct S;");
        Result<Attrs> attrs = get(p.input.attrs);
        ASSERT_TRUE(attrs.ok()) << attrs.error().message;
        EXPECT_FALSE(attrs->display || attrs->transparent || attrs->source || attrs->backtrace || attrs->from);
    }
}

// The forms with arguments neither replace the bare one nor count as its duplicates, whether they
// come before or after it.
TEST(AttrGet, OnlyTheBareFromCounts) {
    ParsedInput p("#[from(x)] #[from] #[from = y] struct S;");
    Result<Attrs> attrs = get(p.input.attrs);
    ASSERT_TRUE(attrs.ok()) << attrs.error().message;
    EXPECT_EQ(attrs->from, &p.input.attrs[1]);
}

// Calls `parse_error_attribute` directly, on a record filled by hand. Through `get` a failure
// yields only the error, so the state left in `attrs` after a rejected duplicate could not be
// looked at.
TEST(AttrParseErrorAttribute, AddsToRecordAlreadyHoldingOtherHelpers) {
    ParsedInput p("#[source] #[error(\"a\")] #[error(\"b\")] struct S;");
    Attrs attrs;
    attrs.source = &p.input.attrs[0];
    ASSERT_TRUE(parse_error_attribute(attrs, p.input.attrs[1]).ok());
    EXPECT_EQ(attrs.source, &p.input.attrs[0]);
    Status second = parse_error_attribute(attrs, p.input.attrs[2]);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(p.text(second.error()), "#[error(\"b\")]");
    // The first record stays.
    EXPECT_EQ(p.text(attrs.display->format_string.span), "\"a\"");
}

// The third row puts `transparent` first in the source and still expects the literal's span, so
// the choice goes by kind and not by order. `#[source]` alone gives no span.
TEST(AttrSpan, FormatLiteralThenTransparentKeywordThenNone) {
    struct Case {
        const char* attributes;
        const char* span_text;  // null: no span
    };
    const Case cases[] = {
        {"#[error(\"fmt\")]", "\"fmt\""},
        {"#[error(transparent)]", "transparent"},
        {"#[error(transparent)] #[error(\"fmt\")]", "\"fmt\""},
        {"#[source] #[doc = \"x\"]", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        ParsedInput p(std::string(c.attributes) + " struct S;");
        Result<Attrs> attrs = get(p.input.attrs);
        ASSERT_TRUE(attrs.ok()) << attrs.error().message;
        Opt<Span> span = attrs->span();
        if (c.span_text == nullptr) {
            EXPECT_FALSE(span.has_value());
        } else {
            ASSERT_TRUE(span.has_value());
            EXPECT_EQ(p.text(*span), c.span_text);
        }
    }
}

// Every token of `stream` whose span is not the call site, printed.
std::string non_call_site_tokens(const TokenStream& stream) {
    // Generated tokens carry `CALL_SITE`, so what is left shows which tokens still point at the
    // user's source, where the compiler can place its errors.
    std::string out;
    for (const TokenTree& t : stream.trees) {
        // A group is marked for its own span and its contents are walked in either case: the
        // generated parentheses of `write!(...)` hold tokens from the input. For `f(.a)` the
        // result is `f <group>a `, with no space after the mark.
        if (t.is_group()) {
            if (t.span != CALL_SITE) out += "<group>";
            out += non_call_site_tokens(t.stream());
        } else if (t.span != CALL_SITE) {
            out += to_text(t) + " ";
        }
    }
    return out;
}

// Checks the rendered text and the spans separately, since a token with the right text but the
// wrong span would pass the first comparison.
TEST(AttrRenderDisplay, WriteStrWithoutArgumentsWriteMacroWithThem) {
    struct Case {
        const char* attribute;
        const char* rendered;
        const char* input_tokens;  // the tokens that keep their input spans
    };
    const Case cases[] = {
        {"#[error(\"plain text\")]", "__formatter.write_str(\"plain text\")", "\"plain text\" "},
        {"#[error(\"plain text\",)]", "__formatter.write_str(\"plain text\")", "\"plain text\" "},
        {"#[error(\"{} x\", .a)]", "::core::write!(__formatter, \"{} x\", a)", "\"{} x\" , a "},
        {"#[error(\"{}\", f(.a))]", "::core::write!(__formatter, \"{}\", f(a))", "\"{}\" , f <group>a "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        ParsedInput p(std::string(c.attribute) + " struct S;");
        Result<Attrs> attrs = get(p.input.attrs);
        ASSERT_TRUE(attrs.ok()) << attrs.error().message;
        TokenStream rendered = render_display(*attrs->display);
        EXPECT_EQ(to_text(rendered), testkit::canon(c.rendered));
        EXPECT_EQ(non_call_site_tokens(rendered), c.input_tokens);
    }
}

TEST(AttrRenderDisplay, RaisedWriteMacroFlagRendersWithoutArguments) {
    // After rewriting, `}}` alone sets the flag although no argument follows.
    ParsedInput p("#[error(\"a }} b\")] struct S;");
    Result<Attrs> attrs = get(p.input.attrs);
    ASSERT_TRUE(attrs.ok());
    // Set by hand because reading leaves it false when there are no arguments. The flag alone must
    // select `write!`, which prints `}}` as one brace; `write_str` would print both.
    attrs->display->needs_write_macro = true;
    EXPECT_EQ(to_text(render_display(*attrs->display)), testkit::canon("::core::write!(__formatter, \"a }} b\")"));
}

// `names` must follow the enumerators' order, as each index is cast straight to a `Trait`. A new
// trait needs its name here and a higher loop bound.
TEST(AttrRenderTrait, EveryTraitInTableOrder) {
    const char* const names[] = {"Debug",   "Display", "Octal",    "LowerHex", "UpperHex",
                                 "Pointer", "Binary",  "LowerExp", "UpperExp"};
    for (int i = 0; i < 9; ++i) {
        Trait t = static_cast<Trait>(i);
        TokenStream rendered = render_trait(t);
        EXPECT_EQ(to_text(rendered), testkit::canon(std::string("::core::fmt::") + names[i]));
        EXPECT_EQ(non_call_site_tokens(rendered), "");
        if (i > 0) {
            // The order of `Trait` values decides how bounds on the same field are sorted, which
            // the next test relies on.
            EXPECT_LT(static_cast<Trait>(i - 1), t);
        }
    }
}

// Four inserts leave three entries: the repeated `{0, Debug}` is dropped, field 0 comes before
// field 1 although it was inserted later, and within field 0 `Debug` precedes `LowerHex`.
TEST(AttrPlaceholderBounds, OrderedByFieldThenTraitWithoutDuplicates) {
    Display d;
    d.placeholder_bounds.insert({1, Trait::Display});
    d.placeholder_bounds.insert({0, Trait::LowerHex});
    d.placeholder_bounds.insert({0, Trait::Debug});
    d.placeholder_bounds.insert({0, Trait::Debug});
    Vec<Pair<std::size_t, Trait>> order(d.placeholder_bounds.begin(), d.placeholder_bounds.end());
    Vec<Pair<std::size_t, Trait>> expected{{0, Trait::Debug}, {0, Trait::LowerHex}, {1, Trait::Display}};
    EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace faultline

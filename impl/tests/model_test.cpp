// Building the model: members and their spans, what an enum hands down to its
// variants, and which error wins when the input holds several.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ast.hpp"
#include "parsed_input.hpp"

namespace faultline {
namespace {

using testkit::ParsedInput;

// The texts come back in field order, so one comparison against an expected list catches a wrong
// span as well as a missing or extra field.
Vec<std::string> member_span_texts(const ParsedInput& p, const Vec<Field>& fields) {
    Vec<std::string> out;
    for (const Field& f : fields) out.push_back(p.text(member_span(f.member)));
    return out;
}

// What an unnamed member's span reads as when neither a format string nor `transparent` is there
// to lend it a span.
const std::string CALL = "<call site>";

// The second input also carries a bare `#[error]`, which is an error of its own on a struct or
// enum. Getting the union message instead shows that the kind of item is checked before attributes
// are read. The expected span runs from the outer attribute to the closing brace.
TEST(ModelUnion, RejectedOverTheWholeDefinitionBeforeAnyAttribute) {
    struct Case {
        const char* input;
        const char* span_text;
    };
    const Case cases[] = {
        {"union U { a: u8 }", "union U { a: u8 }"},
        {"#[error] pub union U<T> { a: T }", "#[error] pub union U<T> { a: T }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ParsedInput p(c.input);
        Result<Input> model = input_from_syntax(p.input);
        ASSERT_FALSE(model.ok());
        EXPECT_EQ(model.error().message, "union as errors are not supported");
        EXPECT_EQ(p.text(model.error()), c.span_text);
    }
}

// Nodes, types, generics and attributes are compared by address: the model points into the parsed
// syntax instead of copying it. `p` therefore has to outlive `model`, here and in the tests below.
TEST(ModelStruct, RecordsNameGenericsAndFields) {
    ParsedInput p("struct E<T> { #[from] a: T, b: u8, c: Vec<T>, d: &'static str }");
    Result<Input> model = input_from_syntax(p.input);
    ASSERT_TRUE(model.ok()) << model.error().message;
    // Null stands for "not a struct", so the assertion after it ends the test before
    // `struct_model` is read from an enum.
    const Struct* s = model.value().is_enum ? nullptr : &model.value().struct_model;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name.text, "E");
    EXPECT_EQ(s->generics, &p.input.generics);
    ASSERT_EQ(s->fields.size(), 4u);
    // `T` counts when it is the whole type, as in `a`, and when it is nested, as in `Vec<T>` for
    // `c`. The lifetime in `d` is not a type parameter.
    const bool uses_param[] = {true, false, true, false};
    for (std::size_t i = 0; i < 4; ++i) {
        const Field& f = s->fields[i];
        EXPECT_EQ(f.node, &p.input.fields.fields[i]);
        EXPECT_EQ(f.field_type, &p.input.fields.fields[i].ty);
        EXPECT_EQ(f.uses_type_parameter, uses_param[i]) << i;
        EXPECT_TRUE(f.member.named());
    }
    // An attribute record is the address of the attribute on that same field, and null where the
    // field has none.
    EXPECT_EQ(s->fields[0].attrs.from, &p.input.fields.fields[0].attrs[0]);
    EXPECT_EQ(s->fields[1].attrs.from, nullptr);
}

// Unit, empty-brace and empty-parenthesis structs all model as a struct with no fields, and a
// format on the container does not change that.
TEST(ModelStruct, EmptyFieldLists) {
    for (const char* input : {"struct E;", "struct E {}", "struct E();", "#[error(\"x\")] struct E;"}) {
        SCOPED_TRACE(input);
        ParsedInput p(input);
        Result<Input> model = input_from_syntax(p.input);
        ASSERT_TRUE(model.ok()) << model.error().message;
        ASSERT_FALSE(model.value().is_enum);
        EXPECT_TRUE(model.value().struct_model.fields.empty());
    }
}

TEST(ModelEnum, EmptyVariantListAndUnitVariants) {
    ParsedInput none("enum E {}");
    Result<Input> model = input_from_syntax(none.input);
    ASSERT_TRUE(model.ok());
    ASSERT_TRUE(model.value().is_enum);
    EXPECT_TRUE(model.value().enum_model.variants.empty());

    // This half calls `Enum::from_syntax` directly, without the struct-or-enum wrapper used above.
    // The discriminant in `D = 4` is accepted and adds no field.
    ParsedInput p("enum E { A, B {}, C(), D = 4 }");
    Result<Enum> e = Enum::from_syntax(p.input);
    ASSERT_TRUE(e.ok()) << e.error().message;
    ASSERT_EQ(e->variants.size(), 4u);
    const char* const names[] = {"A", "B", "C", "D"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(e->variants[i].name.text, names[i]);
        EXPECT_EQ(e->variants[i].node, &p.input.variants[i]);
        EXPECT_TRUE(e->variants[i].fields.empty());
    }
}

// A named field uses its own identifier as span. An unnamed one takes the container's format
// string, else the `transparent` keyword, else the call site. In the row with both attributes
// `"f"` wins although it is written second, so the choice goes by kind and not by position. A
// container `#[source]` lends no span.
TEST(ModelMembers, StructMemberSpansComeFromTheContainer) {
    struct Case {
        const char* input;
        Vec<std::string> spans;
    };
    const Case cases[] = {
        {"#[error(\"{0}\")] struct E(A, B);", {"\"{0}\"", "\"{0}\""}},
        {"struct E(A, B);", {CALL, CALL}},
        {"#[source] struct E(A);", {CALL}},
        {"#[error(transparent)] struct E(A);", {"transparent"}},
        {"#[error(transparent)] #[error(\"f\")] struct E(A);", {"\"f\""}},
        {"#[error(\"x\")] struct E { a: A, r#b: B }", {"a", "r#b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ParsedInput p(c.input);
        Result<Struct> s = Struct::from_syntax(p.input);
        ASSERT_TRUE(s.ok()) << s.error().message;
        EXPECT_EQ(member_span_texts(p, s->fields), c.spans);
    }
}

// The variant is asked first and the enum is the fallback. In the first row `V` has nothing of its
// own and gets `"x"`, both fields of `W` get `"y"`, and `T` gets its own `transparent` even though
// the enum has a format. The named field `n` ignores all of these.
TEST(ModelMembers, VariantMemberSpansPreferTheVariantsOwnAttribute) {
    struct Case {
        const char* input;
        Vec<Vec<std::string>> spans;  // per variant
    };
    const Case cases[] = {
        {"#[error(\"x\")] enum E { V(A), #[error(\"y\")] W(B, C), #[error(transparent)] T(D), U { n: N } }",
         {{"\"x\""}, {"\"y\"", "\"y\""}, {"transparent"}, {"n"}}},
        {"enum E { V(A), #[error(transparent)] T(B), #[source] S(C) }", {{CALL}, {"transparent"}, {CALL}}},
        {"#[error(transparent)] enum E { V(A), #[error(\"y\")] W(B) }", {{"transparent"}, {"\"y\""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ParsedInput p(c.input);
        Result<Enum> e = Enum::from_syntax(p.input);
        ASSERT_TRUE(e.ok()) << e.error().message;
        // A mismatch must stop here, because the loop indexes `variants` by the length of the
        // expected list.
        ASSERT_EQ(e->variants.size(), c.spans.size());
        for (std::size_t i = 0; i < c.spans.size(); ++i)
            EXPECT_EQ(member_span_texts(p, e->variants[i].fields), c.spans[i]) << "variant " << i;
    }
}

// Numbering restarts with each variant: `B`'s field is 0, not 3, although three fields precede it
// in the enum.
TEST(ModelMembers, PositionsCountFromZeroInEachList) {
    ParsedInput p("#[error(\"x\")] enum E { A(X, Y, Z), B(W) }");
    Result<Enum> e = Enum::from_syntax(p.input);
    ASSERT_TRUE(e.ok()) << e.error().message;
    Vec<std::uint32_t> a, b;
    for (const Field& f : e->variants[0].fields) a.push_back(f.member.index);
    for (const Field& f : e->variants[1].fields) b.push_back(f.member.index);
    EXPECT_EQ(a, (Vec<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(b, (Vec<std::uint32_t>{0}));
}

TEST(ModelMembers, TokenIsTheIdentifierOrTheBareIndexWithTheMemberSpan) {
    ParsedInput p("#[error(\"x\")] enum E { A(X, Y), B { r#type: T } }");
    Result<Enum> e = Enum::from_syntax(p.input);
    ASSERT_TRUE(e.ok()) << e.error().message;
    // The text and the span of this token disagree on purpose: it spells `1`, the index of `Y`,
    // but points at the enum's format string, since an unnamed field has no identifier to point
    // at.
    TokenTree second = e->variants[0].fields[1].member.token();
    EXPECT_TRUE(second.is_literal());
    EXPECT_EQ(second.text, "1");
    EXPECT_EQ(p.text(second.span), "\"x\"");
    TokenTree named = e->variants[1].fields[0].member.token();
    // The `r#` prefix has to survive, because `type` without it is a keyword and could not name a
    // field.
    EXPECT_EQ(to_text(named), "r#type");
    EXPECT_EQ(p.text(named.span), "r#type");
}

// A format on the enum is resolved per variant, since a name such as `a` may be a field in one
// variant and not in another. The `attribute` pointer tells where a display record came from: the
// enum's attribute for `V` and `W`, the variant's own for `X`.
TEST(ModelEnumDisplay, VariantsWithoutOwnFormatGetTheirOwnRewrittenCopy) {
    ParsedInput p("#[error(\"{a:x}\")] enum E { V { a: A }, W { b: B }, #[error(\"own {b:?}\")] X { b: B } }");
    Result<Enum> e = Enum::from_syntax(p.input);
    ASSERT_TRUE(e.ok()) << e.error().message;
    const Attribute* enum_attribute = &p.input.attrs[0];

    // The enum's own record stays as parsed.
    ASSERT_TRUE(e->attrs.display.has_value());
    // These would be filled in if expansion wrote to the enum's record instead of to a copy, and
    // one variant's fields would then leak into the next.
    EXPECT_FALSE(e->attrs.display->needs_write_macro);
    EXPECT_TRUE(e->attrs.display->placeholder_bounds.empty());
    EXPECT_TRUE(e->attrs.display->arguments.empty());

    using Bounds = FlatSet<Pair<std::size_t, Trait>>;
    // `a` is field 0 of `V` and `:x` asks for lower hex, so `{a:x}` becomes the bound (0,
    // LowerHex).
    const Variant& v = e->variants[0];
    ASSERT_TRUE(v.attrs.display.has_value());
    EXPECT_EQ(v.attrs.display->attribute, enum_attribute);
    EXPECT_EQ(v.attrs.display->placeholder_bounds, (Bounds{{0, Trait::LowerHex}}));
    EXPECT_TRUE(v.attrs.display->needs_write_macro);

    // `{a}` names no field of `W`: the copy is rewritten against W's fields alone.
    const Variant& w = e->variants[1];
    ASSERT_TRUE(w.attrs.display.has_value());
    EXPECT_EQ(w.attrs.display->attribute, enum_attribute);
    EXPECT_TRUE(w.attrs.display->placeholder_bounds.empty());

    // `X` keeps its own format: `{b:?}` yields (0, Debug), with no trace of the enum's LowerHex.
    const Variant& x = e->variants[2];
    ASSERT_TRUE(x.attrs.display.has_value());
    EXPECT_EQ(x.attrs.display->attribute, &p.input.variants[2].attrs[0]);
    EXPECT_EQ(x.attrs.display->placeholder_bounds, (Bounds{{0, Trait::Debug}}));
    for (const Variant& variant : e->variants) EXPECT_FALSE(variant.attrs.transparent.has_value());
}

// A variant's own `transparent` does not hold back the enum's format, so both records are set and
// code reading a variant cannot assume that one excludes the other.
TEST(ModelEnumDisplay, TransparentVariantUnderFormattedEnumGetsBoth) {
    ParsedInput p("#[error(\"x\")] enum E { #[error(transparent)] T(A) }");
    Result<Enum> e = Enum::from_syntax(p.input);
    ASSERT_TRUE(e.ok()) << e.error().message;
    const Variant& t = e->variants[0];
    ASSERT_TRUE(t.attrs.display.has_value());
    EXPECT_EQ(t.attrs.display->attribute, &p.input.attrs[0]);
    ASSERT_TRUE(t.attrs.transparent.has_value());
    EXPECT_EQ(t.attrs.transparent->attribute, &p.input.variants[0].attrs[0]);
}

// Unlike a format, `transparent` comes down only where the variant has neither record. `V` and `U`
// get the enum's, `W` is left out because of its format, and `T` keeps its own. `U` has no field
// to forward to, yet building the model still succeeds.
TEST(ModelEnumTransparent, CopiedToVariantsWithNeitherRecord) {
    ParsedInput p("#[error(transparent)] enum E { V(A), #[error(\"y\")] W(B), #[error(transparent)] T(C), U }");
    Result<Enum> e = Enum::from_syntax(p.input);
    ASSERT_TRUE(e.ok()) << e.error().message;
    const Attribute* enum_attribute = &p.input.attrs[0];
    ASSERT_TRUE(e->variants[0].attrs.transparent.has_value());
    EXPECT_EQ(e->variants[0].attrs.transparent->attribute, enum_attribute);
    EXPECT_EQ(p.text(e->variants[0].attrs.transparent->keyword_span), "transparent");
    EXPECT_FALSE(e->variants[1].attrs.transparent.has_value());
    ASSERT_TRUE(e->variants[2].attrs.transparent.has_value());
    EXPECT_EQ(e->variants[2].attrs.transparent->attribute, &p.input.variants[2].attrs[0]);
    ASSERT_TRUE(e->variants[3].attrs.transparent.has_value());
    EXPECT_EQ(e->variants[3].attrs.transparent->attribute, enum_attribute);
    // `W` is skipped, identified by address, because it is the one variant with a format of its
    // own.
    for (const Variant& variant : e->variants)
        if (&variant != &e->variants[1]) {
            EXPECT_FALSE(variant.attrs.display.has_value());
        }
}

// A `#[source]` on the enum itself is recorded without an error at this stage, and it must not
// turn up on `V`.
TEST(ModelEnumTransparent, NothingToCopyLeavesVariantsBare) {
    ParsedInput p("#[source] enum E { V(A) }");
    Result<Enum> e = Enum::from_syntax(p.input);
    ASSERT_TRUE(e.ok()) << e.error().message;
    EXPECT_FALSE(e->variants[0].attrs.transparent.has_value());
    EXPECT_FALSE(e->variants[0].attrs.display.has_value());
    // Only display and transparent records come down.
    EXPECT_EQ(e->variants[0].attrs.source, nullptr);
}

// Building stops at the first error met while walking the input: container attributes, then fields
// or variants from left to right, with a variant's own attributes ahead of its fields. Most rows
// hold a second error further on that would be reported if this order changed.
TEST(ModelErrors, FirstErrorInSourceOrder) {
    struct Case {
        const char* input;
        const char* message;
        const char* span_text;
    };
    const char* const bare_error = "expected attribute arguments in parentheses: #[error(...)]";
    const char* const bad_form = "unexpected token in attribute";
    // Swapping the two bad fields, as the second and third rows do, changes which bracket is
    // blamed. In the duplicate row the second `#[source ]` has an extra space, so its text shows
    // that the later of the two attributes is reported.
    const Case cases[] = {
        {"#[error] struct E { #[source(x)] a: A }", bare_error, "error"},
        {"struct E { #[source(x)] a: A, #[backtrace[y]] b: B }", bad_form, "("},
        {"struct E(A, #[backtrace[y]] B, #[source(x)] C);", bad_form, "["},
        {"#[error = \"\"] enum E { #[error] A }", "expected parentheses: #[error(...)]", "="},
        {"enum E { #[error] A(#[source(x)] X) }", bare_error, "error"},
        {"enum E { A(#[source(x)] X), #[error] B }", bad_form, "("},
        {"enum E { A(X), B(#[source] #[source ] Y), C(#[from(z)] #[from] #[from] Z) }", "duplicate #[source] attribute",
         "#[source ]"},
        {"#[error(\"{}\", .0u8)] struct E(#[source(x)] A);", "expected unsuffixed integer", "0u8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ParsedInput p(c.input);
        Result<Input> model = input_from_syntax(p.input);
        ASSERT_FALSE(model.ok());
        EXPECT_EQ(model.error().message, c.message);
        // Several rows contain two errors with the same message, so only the span can show which
        // of them won.
        EXPECT_EQ(p.text(model.error()), c.span_text);
    }
}

}  // namespace
}  // namespace faultline

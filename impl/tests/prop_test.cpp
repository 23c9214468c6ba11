// Which field plays which role, and what a whole enum has.
#include "prop.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ast.hpp"
#include "parsed_input.hpp"

namespace faultline {
namespace {

using testkit::ParsedInput;

// A field as the tables name it: its identifier, or its position.
std::string name_of(const Field* field) {
    // The dash is what the tables write where no field plays the role.
    if (field == nullptr) return "-";
    return field->member.named() ? std::string(field->member.ident->ident_text()) : std::to_string(field->member.index);
}

// Keeps the parsed input beside the model built from it, so that a span taken from the model can
// be turned back into source text through parsed.
struct StructModel {
    ParsedInput parsed;
    Struct model;
    explicit StructModel(const std::string& text) : parsed(text) {
        Result<Struct> s = Struct::from_syntax(parsed.input);
        // A constructor has no result to return and cannot use the ASSERT macros, so failure is
        // thrown and the test framework reports it against the running test.
        if (!s.ok()) throw std::runtime_error("model error: " + s.error().message);
        model = std::move(s).value();
    }
};

struct RoleCase {
    const char* input;
    const char* source;
    const char* from;
    const char* backtrace;
    // The backtrace field again, unless the `From` field is the same one. `#[from] #[backtrace]
    // Inner` gives a dash, but `#[source] bt: Backtrace` still gives `bt`, because the source role
    // is not compared.
    const char* distinct_backtrace;
};

// An attribute beats a name or a type: `#[source] cause` wins over a field called `source`, and
// `#[backtrace] b: Capture` over an earlier `a: Backtrace`. Among equals the first declared wins.
// The raw name `r#source` does not count as `source`, and `Option<Backtrace>` needs the attribute.
const RoleCase ROLES[] = {
    {"struct E { source: io::Error }", "source", "-", "-", "-"},
    {"struct E { source: A, #[source] cause: B }", "cause", "-", "-", "-"},
    {"struct E { #[source] cause: B, source: A }", "cause", "-", "-", "-"},
    {"struct E { source: A, #[from] cause: B }", "cause", "cause", "-", "-"},
    {"struct E { r#source: A }", "-", "-", "-", "-"},
    {"struct E(A);", "-", "-", "-", "-"},
    {"struct E(A, #[source] B, #[source] C);", "1", "-", "-", "-"},
    {"struct E(#[from] io::Error, Backtrace);", "0", "0", "1", "1"},
    {"struct E(#[from] #[backtrace] Inner);", "0", "0", "0", "-"},
    {"struct E { #[source] bt: Backtrace }", "bt", "-", "bt", "bt"},
    {"struct E { source: Backtrace }", "source", "-", "source", "source"},
    {"struct E { a: Option<Backtrace> }", "-", "-", "-", "-"},
    {"struct E { #[backtrace] a: Option<Backtrace> }", "-", "-", "a", "a"},
    {"struct E { a: Backtrace, b: Backtrace }", "-", "-", "a", "a"},
    {"struct E { a: Backtrace, #[backtrace] b: Capture }", "-", "-", "b", "b"},
    {"struct E { #[backtrace] a: A, #[backtrace] b: B }", "-", "-", "a", "a"},
    {"struct E { #[from] a: A, #[from] b: B }", "a", "a", "-", "-"},
    {"struct E { a: std::backtrace::Backtrace, #[from] #[backtrace] b: B }", "b", "b", "b", "-"},
    {"struct E;", "-", "-", "-", "-"},
};

TEST(PropRoles, FirstFieldByEachRuleInDeclarationOrder) {
    for (const RoleCase& c : ROLES) {
        SCOPED_TRACE(c.input);
        // Building the model does not reject a repeated `#[source]`, `#[from]` or `#[backtrace]`,
        // which is why rows with two of them have an answer at all.
        StructModel s(c.input);
        EXPECT_EQ(name_of(s.model.source_field()), c.source);
        EXPECT_EQ(name_of(s.model.from_field()), c.from);
        EXPECT_EQ(name_of(s.model.backtrace_field()), c.backtrace);
        EXPECT_EQ(name_of(s.model.distinct_backtrace_field()), c.distinct_backtrace);
    }
}

// Positions start again in each variant, and a role found in one does not leak into the other: `A`
// has a `From` field, `B` has none although its source is found by name.
TEST(PropRoles, VariantsAnswerForTheirOwnFields) {
    ParsedInput p("enum E { A(#[from] X, Backtrace), B { source: Y, #[backtrace] bt: Z } }");
    Result<Enum> e = Enum::from_syntax(p.input);
    ASSERT_TRUE(e.ok()) << e.error().message;
    const Variant& a = e->variants[0];
    const Variant& b = e->variants[1];
    EXPECT_EQ(name_of(a.source_field()), "0");
    EXPECT_EQ(name_of(a.from_field()), "0");
    EXPECT_EQ(name_of(a.distinct_backtrace_field()), "1");
    EXPECT_EQ(name_of(b.source_field()), "source");
    EXPECT_EQ(name_of(b.from_field()), "-");
    EXPECT_EQ(name_of(b.backtrace_field()), "bt");
    EXPECT_EQ(name_of(b.distinct_backtrace_field()), "bt");
}

TEST(PropDistinctBacktrace, ComparesMembersNotRecords) {
    StructModel s("struct E { #[from] a: A, b: Backtrace }");
    const Field& a = s.model.fields[0];
    const Field& b = s.model.fields[1];
    // The first argument is the backtrace field and the second the `From` field. The result is the
    // address of the first argument itself, or null when both name one member.
    EXPECT_EQ(distinct_backtrace_field(b, &a), &b);
    // Null stands for a type without a `From` field, so there is nothing to coincide with.
    EXPECT_EQ(distinct_backtrace_field(b, nullptr), &b);
    // A copy of the `From` field elsewhere still names the same member.
    Field copy = a;
    // The addresses differ although the member is `a` in both, so comparing pointers would wrongly
    // return a field here.
    EXPECT_EQ(distinct_backtrace_field(a, &copy), nullptr);
}

// Throws when the text does not parse, so a mistyped row fails instead of passing as "not a
// backtrace".
Type type_of(const std::string& text) { return testkit::parse_type(text); }

TEST(PropTypeIsBacktrace, PathTypesEndingInBareBacktrace) {
    struct Case {
        const char* type;
        bool backtrace;
    };
    // The last path segment decides, whatever stands before it, so `my::Backtrace` and a qualified
    // path count too. An empty `<>` is as good as no arguments, while `<T>`, `<'a>` or `()` rule
    // the type out. Wrapping it in a reference, tuple, array or parentheses does as well.
    const Case cases[] = {
        {"Backtrace", true},
        {"std::backtrace::Backtrace", true},
        {"::std::backtrace::Backtrace", true},
        {"my::Backtrace", true},
        {"Backtrace<>", true},
        {"<T as Trait>::Backtrace", true},
        {"Option<Backtrace>", false},
        {"&Backtrace", false},
        {"(Backtrace)", false},
        {"(Backtrace,)", false},
        {"[Backtrace; 1]", false},
        {"Backtrace<T>", false},
        {"Backtrace<'a>", false},
        {"Backtrace()", false},
        {"Backtrace::Inner", false},
        {"backtrace", false},
        {"MyBacktrace", false},
        {"dyn Backtrace", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(type_is_backtrace(type_of(c.type)), c.backtrace);
    }
}

TEST(PropTypeIsBacktrace, SeesThroughInvisibleGroups) {
    struct Case {
        const char* type;  // `$( ... )` is an invisible group
        bool backtrace;
    };
    // Invisible groups are peeled off even when nested, but what lies beneath is judged as usual:
    // `$((Backtrace))` still leaves a visible pair of parentheses and is refused.
    const Case cases[] = {
        {"$(Backtrace)", true},          {"$($(std::backtrace::Backtrace))", true},
        {"$(Option<Backtrace>)", false}, {"$(&Backtrace)", false},
        {"$((Backtrace))", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The type is parsed as a struct field because type_of has no way to ask for invisible
        // groups.
        testkit::ParsedInput parsed(std::string("struct S { f: ") + c.type + " }", true);
        const Type& ty = parsed.input.fields.fields.at(0).ty;
        // Makes sure the group survived parsing. Had it been dropped, the rows expecting true
        // would pass without testing anything new.
        ASSERT_EQ(ty.kind, TypeKind::Group);
        EXPECT_EQ(type_is_backtrace(ty), c.backtrace);
    }
}

TEST(PropSourceSpan, AttributePathThenFromPathThenMember) {
    struct Case {
        const char* input;
        const char* span_text;
    };
    // The text is the word inside the attribute, without brackets. An attribute that does not make
    // the field a source lends no span, so `#[backtrace] source: A` points at the field name.
    const Case cases[] = {
        {"struct E { #[from] #[source] a: A }", "source"},
        {"struct E { #[from] a: A }", "from"},
        {"struct E { source: A }", "source"},
        {"struct E { #[backtrace] source: A }", "source"},
        {"#[error(\"x\")] struct E(#[from] A);", "from"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        StructModel s(c.input);
        const Field* field = s.model.source_field();
        ASSERT_NE(field, nullptr);
        Span span = field->source_span();
        EXPECT_EQ(s.parsed.text(span), c.span_text);
    }
    // For `#[from] #[source]` the span is that of `source` even though `from` comes first.
    StructModel both("struct E { #[from] #[source] a: A }");
    // Index 1 is `#[source]`, as attributes keep their written order. Comparing the spans
    // themselves ties the result to that very token and not just to its text.
    EXPECT_EQ(both.model.fields[0].source_span(), both.parsed.input.fields.fields[0].attrs[1].path_span.first);
}

TEST(PropSourceSpan, UnnamedMemberFallsBackToContainerSpan) {
    StructModel s("#[error(\"fmt\")] struct E(A);");
    // An unnamed field has no identifier to point at. The span comes from the struct's `#[error]`
    // attribute instead and covers the string literal with its quotes.
    EXPECT_EQ(s.parsed.text(s.model.fields[0].source_span()), "\"fmt\"");
}

TEST(PropEnum, SourceDisplayAndBacktraceOfWholeEnums) {
    struct Case {
        const char* input;
        bool has_source;
        bool has_display;
        bool has_backtrace;
    };
    // One variant is enough for a source or a backtrace. Display is true if the enum carries
    // `#[error]`, if some variant has a format string, or if all variants are transparent. So `A`
    // transparent beside a plain `B` gives false, and an empty enum gives true since no variant
    // breaks the rule. A transparent variant also counts as having a source.
    const Case cases[] = {
        {"enum E {}", false, true, false},
        {"enum E { A, B }", false, false, false},
        {"#[error(\"x\")] enum E { A }", false, true, false},
        {"#[error(transparent)] enum E { A(X) }", true, true, false},
        {"enum E { #[error(\"a\")] A, B }", false, true, false},
        {"enum E { #[error(transparent)] A(X), B }", true, false, false},
        {"enum E { #[error(transparent)] A(X), #[error(transparent)] B(Y) }", true, true, false},
        {"enum E { A { source: X }, B }", true, false, false},
        {"enum E { A, B(#[from] X) }", true, false, false},
        {"enum E { A(Backtrace), B }", false, false, true},
        {"enum E { A, B(#[backtrace] X) }", false, false, true},
        {"enum E { A(Option<Backtrace>) }", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ParsedInput p(c.input);
        Result<Enum> e = Enum::from_syntax(p.input);
        ASSERT_TRUE(e.ok()) << e.error().message;
        EXPECT_EQ(e->has_source(), c.has_source);
        EXPECT_EQ(e->has_display(), c.has_display);
        EXPECT_EQ(e->has_backtrace(), c.has_backtrace);
    }
}

}  // namespace
}  // namespace faultline

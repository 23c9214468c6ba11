// Validation: every rule's message and the tokens it points at, which fault wins when
// there are several, and the inputs that must pass.
#include "valid.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ast.hpp"
#include "parse_results.hpp"
#include "parsed_input.hpp"
#include "syntax/parse.hpp"

namespace faultline {
namespace {

using testkit::ParsedInput;

// One input paired with the single error that validation must report for it. check_rejected
// compares both the message and the source text that the error covers, so a rule that fires on the
// wrong tokens fails even when its wording is right.
struct RejectCase {
    // Must parse and convert to the model without error. A row that fails earlier than validate()
    // stops the test instead of counting as rejected.
    const char* input;
    const char* message;
    // Compared with its spacing, which is how rows tell look-alike tokens apart. In `#[from] a: A,
    // #[ from] b: B` the expected `#[ from]` can only be the second attribute, and the two spaces
    // in `#[from]  io::Error` single out variant B in the same way.
    const char* span_text;
};

// Shared by the lifetime rows of both tables. The two literals join into one string, so the space
// before the closing quote of the first is part of the expected text.
const char* const LIFETIME_MESSAGE =
    "non-static lifetimes are not allowed in the source of an error, because std::error::Error requires the source "
    "is dyn Error + 'static";

// The expected span depends on where the attribute sits. With the wrong number of fields, a
// transparent struct is blamed at its attribute and a transparent variant at its whole text,
// attribute included. When the attribute is on the enum, only the variant's own text is expected,
// such as `V { a: A, b: B }`.
const RejectCase REJECTED[] = {
    // Attributes of a struct, enum or variant.
    {"#[from] struct E;", "not expected here; the #[from] attribute belongs on a specific field", "#[from]"},
    {"#[source] struct E;", "not expected here; the #[source] attribute belongs on a specific field", "#[source]"},
    {"#[backtrace] struct E;", "not expected here; the #[backtrace] attribute belongs on a specific field",
     "#[backtrace]"},
    {"#[error(\"x\")] #[error(transparent)] struct E(A);",
     "cannot have both #[error(transparent)] and a display attribute", "#[error(\"x\")]"},
    {"enum E { #[from] V }", "not expected here; the #[from] attribute belongs on a specific field", "#[from]"},
    {"#[error(\"x\")] enum E { A, #[error(transparent)] B(X) }",
     "cannot have both #[error(transparent)] and a display attribute", "#[error(\"x\")]"},
    // Transparent structs and variants.
    {"#[error(transparent)] struct E(A, B);", "#[error(transparent)] requires exactly one field",
     "#[error(transparent)]"},
    {"#[error(transparent)] struct E;", "#[error(transparent)] requires exactly one field", "#[error(transparent)]"},
    {"#[error(transparent)] struct E(#[source] A);", "transparent error struct can't contain #[source]", "#[source]"},
    {"enum E { #[error(transparent)] V(A, B) }", "#[error(transparent)] requires exactly one field",
     "#[error(transparent)] V(A, B)"},
    {"#[error(transparent)] enum E { V { a: A, b: B } }", "#[error(transparent)] requires exactly one field",
     "V { a: A, b: B }"},
    {"#[error(transparent)] enum E { V }", "#[error(transparent)] requires exactly one field", "V"},
    {"enum E { #[error(transparent)] V(#[source] A) }", "transparent variant can't contain #[source]", "#[source]"},
    // Field lists.
    {"struct E { #[from] a: A, #[ from] b: B }", "duplicate #[from] attribute", "#[ from]"},
    {"struct E { #[source] a: A, #[ source] b: B }", "duplicate #[source] attribute", "#[ source]"},
    {"struct E { #[backtrace] a: A, #[ backtrace] b: B }", "duplicate #[backtrace] attribute", "#[ backtrace]"},
    {"enum E { V(#[from] A, #[ from] B) }", "duplicate #[from] attribute", "#[ from]"},
    {"struct E { #[error(transparent)] a: A }",
     "#[error(transparent)] needs to go outside the enum or struct, not on an individual field",
     "#[error(transparent)]"},
    {"struct E { #[source] a: A, #[from] b: B }", "#[from] is only supported on the source field, not any other field",
     "#[from]"},
    {"struct E { #[from] a: A, b: B }", "deriving From requires no fields other than source and backtrace", "#[from]"},
    {"struct E { #[from] #[backtrace] a: A, b: Backtrace }",
     "deriving From requires no fields other than source and backtrace", "#[from]"},
    {"struct E { #[from] a: A, bt: Backtrace, c: C }",
     "deriving From requires no fields other than source and backtrace", "#[from]"},
    {"struct E(#[from] A, #[backtrace] B, C);", "deriving From requires no fields other than source and backtrace",
     "#[from]"},
    {"struct E<'a> { #[source] a: Box<Inner<'a>> }", LIFETIME_MESSAGE, "Box<Inner<'a>>"},
    {"struct E<'a> { #[source] a: &'a Inner }", LIFETIME_MESSAGE, "&'a Inner"},
    {"struct E { #[source] a: Foo<'_> }", LIFETIME_MESSAGE, "Foo<'_>"},
    {"struct E<'a> { #[from] a: Foo<'a> }", LIFETIME_MESSAGE, "Foo<'a>"},
    {"struct E<'a> { #[source] a: A, #[from] b: Foo<'a> }",
     "#[from] is only supported on the source field, not any other field", "#[from]"},
    // A single field.
    {"struct E { #[error(\"x\")] a: A }",
     "not expected here; the #[error(...)] attribute belongs on top of a struct or an enum variant", "#[error(\"x\")]"},
    // Enums.
    {"enum E { #[error(\"a\")] A, B }", "missing #[error(\"...\")] display attribute", "B"},
    {"enum E { #[error(\"a\")] A, B { x: u8 } }", "missing #[error(\"...\")] display attribute", "B { x: u8 }"},
    {"enum E { #[error(\"a\")] A(#[from] io::Error), #[error(\"b\")] B(#[from]  io::Error) }",
     "cannot derive From because another variant has the same source type", "#[from]  io::Error"},
    {"enum E { A(#[from] X), B(#[from] Y), C(#[doc = \"z\"] #[from] X) }",
     "cannot derive From because another variant has the same source type", "#[doc = \"z\"] #[from] X"},
};

// Several faults at once: only the first by rule order is reported.
const RejectCase ORDERED[] = {
    {"#[backtrace] #[source] #[from] struct E;", "not expected here; the #[from] attribute belongs on a specific field",
     "#[from]"},
    {"#[backtrace] #[source] struct E;", "not expected here; the #[source] attribute belongs on a specific field",
     "#[source]"},
    {"#[from] #[error(\"x\")] #[error(transparent)] struct E;",
     "not expected here; the #[from] attribute belongs on a specific field", "#[from]"},
    {"#[error(transparent)] struct E(#[source] A, B);", "#[error(transparent)] requires exactly one field",
     "#[error(transparent)]"},
    {"#[error(transparent)] struct E(#[source] #[from] A);", "transparent error struct can't contain #[source]",
     "#[source]"},
    {"struct E { #[from] a: A, #[ from] #[ source] b: B, #[error(transparent)] c: C }", "duplicate #[from] attribute",
     "#[ from]"},
    {"struct E { #[source] a: A, #[from] #[ source] b: B }", "duplicate #[source] attribute", "#[ source]"},
    {"struct E { #[backtrace] a: A, #[ backtrace] #[error(transparent)] b: B }", "duplicate #[backtrace] attribute",
     "#[ backtrace]"},
    {"struct E { #[error(\"x\")] #[error(transparent)] a: A }",
     "#[error(transparent)] needs to go outside the enum or struct, not on an individual field",
     "#[error(transparent)]"},
    {"struct E<'a> { #[source] a: A, #[from] b: B, c: &'a C }",
     "#[from] is only supported on the source field, not any other field", "#[from]"},
    {"struct E<'a> { #[from] a: &'a A, b: B }", "deriving From requires no fields other than source and backtrace",
     "#[from]"},
    {"struct E<'a> { #[source] a: &'a A, #[error(\"x\")] b: B }", LIFETIME_MESSAGE, "&'a A"},
    {"struct E { #[error(\"x\")] a: A, #[error( \"y\")] b: B }",
     "not expected here; the #[error(...)] attribute belongs on top of a struct or an enum variant", "#[error(\"x\")]"},
    {"#[source] enum E { #[from] A }", "not expected here; the #[source] attribute belongs on a specific field",
     "#[source]"},
    {"enum E { #[error(\"a\")] A(#[error(\"x\")] u8), B }",
     "not expected here; the #[error(...)] attribute belongs on top of a struct or an enum variant", "#[error(\"x\")]"},
    {"enum E { #[error(\"a\")] A(#[from] X), B(#[from] X) }", "missing #[error(\"...\")] display attribute",
     "B(#[from] X)"},
    {"enum E { #[error(\"a\")] A, B, C }", "missing #[error(\"...\")] display attribute", "B"},
};

// Takes a pointer and a count so that tables of different lengths can share it. A failed ASSERT
// returns from this function and skips the remaining rows, while a failed EXPECT lets the loop go
// on. ASSERT also needs the void return type.
void check_rejected(const RejectCase* cases, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const RejectCase& c = cases[i];
        // Adds the input to failures raised in this iteration. Without it, every row would fail at
        // the same source line with nothing to tell the rows apart.
        SCOPED_TRACE(c.input);
        // Kept as a named local because p.text() below needs it to turn the error's span back into
        // source text.
        ParsedInput p(c.input);
        Result<Input> model = input_from_syntax(p.input);
        // Guards the value() call below and shows that the fault is left for validate() to find.
        // The streamed message is evaluated only when the assertion fails, so error() is not read
        // on a good result.
        ASSERT_TRUE(model.ok()) << model.error().message;
        Status status = validate(model.value());
        // Has to stop the run here, since the next two checks read error(), which has a meaning
        // only for a failed status.
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().message, c.message);
        EXPECT_EQ(p.text(status.error()), c.span_text);
    }
}

TEST(ValidRules, EachRuleReportsItsMessageAtItsTokens) {
    // The division gives the row count only because REJECTED is a real array in this scope. Inside
    // check_rejected it is a pointer, and the same expression would give a wrong number.
    check_rejected(REJECTED, sizeof(REJECTED) / sizeof(REJECTED[0]));
}

// validate() returns a single status, so the message found shows which rule ran first. For
// `A(#[from] X), B(#[from] X)` with a display attribute on A alone, the missing attribute on B
// must be reported, not the repeated source type.
TEST(ValidRules, OnlyTheFirstBrokenRuleIsReported) { check_rejected(ORDERED, sizeof(ORDERED) / sizeof(ORDERED[0])); }

TEST(ValidRules, WellFormedInputsPass) {
    // Many rows sit next to a rejected one and mark where a rule stops. `enum E { A, B }` passes,
    // yet a display attribute on A alone makes B an error. `source: &'a Inner` passes where
    // `#[source] a: &'a Inner` does not. `io::Error` and `std::io::Error` count as different
    // source types because they are written differently.
    const char* const accepted[] = {
        "struct E;",
        "struct E { #[from] a: A, bt: Backtrace }",
        "struct E { #[from] a: A, #[backtrace] b: Capture }",
        "struct E(#[from] #[backtrace] A);",
        "struct E { #[source] #[from] a: A }",
        "struct E { #[from] #[source] a: A, bt: std::backtrace::Backtrace }",
        "#[error(transparent)] struct E { source: A }",
        "#[error(transparent)] struct E(#[from] A);",
        "#[error(\"x\")] struct E { #[source] a: &'static Inner }",
        "struct E { #[source] a: Inner<'static> }",
        "struct E { #[source] a: &Inner }",
        "struct E<'a> { source: &'a Inner }",
        "struct E<'a> { a: &'a Inner, #[source] b: B }",
        "struct E { #[source] a: A, #[backtrace] b: B, c: C }",
        "enum E {}",
        "enum E { A, B }",
        "#[error(\"x\")] enum E { A, B(#[from] X) }",
        "enum E { #[error(transparent)] A(X), B }",
        "#[error(transparent)] enum E { A(X), B(Y) }",
        "enum E { #[error(\"a\")] A(#[from] io::Error), #[error(\"b\")] B(#[from] std::io::Error) }",
        "enum E { #[error(\"a\")] A, #[error(transparent)] B(X) }",
    };
    for (const char* input : accepted) {
        SCOPED_TRACE(input);
        ParsedInput p(input);
        Result<Input> model = input_from_syntax(p.input);
        ASSERT_TRUE(model.ok()) << model.error().message;
        Status status = validate(model.value());
        // Uses EXPECT so that one wrongly rejected input does not hide the ones after it. The
        // error is read only when the check fails, which is when there is one.
        EXPECT_TRUE(status.ok()) << status.error().message << " at " << p.text(status.error());
    }
}

Type type_of(const std::string& text) { return testkit::parse_type(text); }

TEST(ValidLifetimes, NonStaticLifetimeInTheLastSegmentOrReference) {
    struct Case {
        const char* type;
        bool contains;
    };
    // A written lifetime other than 'static counts, including `'_`, but a plain `&Inner` has none
    // and does not. `Inner<'static, 'b>` shows that the search goes on past a 'static, and
    // `HashMap<K, Vec<&'a str>>` that it looks at later arguments and descends into them.
    const Case cases[] = {
        {"Inner", false},
        {"Inner<'a>", true},
        {"Inner<'_>", true},
        {"Inner<'static>", false},
        {"Inner<'static, 'b>", true},
        {"Box<Inner<'a>>", true},
        {"HashMap<K, Vec<&'a str>>", true},
        {"Option<&'static str>", false},
        {"&'a Inner", true},
        {"&'a mut Inner", true},
        {"&'static Inner", false},
        {"&Inner", false},
        {"&'static Inner<'a>", false},  // the referenced type is not examined
        {"&Inner<'a>", false},
        {"a::Foo<'a>::Bar", false},  // only the last segment counts
        {"Foo<'a>::Bar<u8>", false},
        {"Foo<Item = Bar<'a>>", false},  // bindings are skipped
        {"Foo<{ N }>", false},
        {"(Foo<'a>,)", false},
        {"[Foo<'a>; 1]", false},
        {"[Foo<'a>]", false},
        {"(Foo<'a>)", false},
        {"dyn Trait + 'a", false},
        {"fn(&'a u8)", false},
        {"*const Foo<'a>", false},
        {"Fn(&'a u8)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(contains_non_static_lifetime(type_of(c.type)), c.contains);
    }
}

// `$( ... )` is an invisible group, as a macro's `$t:ty` fragment arrives.
TEST(ValidLifetimes, SeenThroughInvisibleGroups) {
    struct Case {
        const char* type;
        bool contains;
    };
    // Only the invisible group is looked through, and its content then follows the usual rules.
    // `$((Foo<'a>))` stays false because real parentheses remain inside the group.
    const Case cases[] = {
        {"$(&'a Inner)", true},       {"$(Inner<'a>)", true},  {"Box<$(Inner<'a>)>", true},
        {"$(&'static Inner)", false}, {"$((Foo<'a>))", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The type is wrapped in a one-field struct so that it goes through the whole input
        // parser, and is read back as field 0. The flag is passed only here, where the inputs
        // contain `$( ... )`.
        testkit::ParsedInput parsed(std::string("struct S { f: ") + c.type + " }", true);
        EXPECT_EQ(contains_non_static_lifetime(parsed.input.fields.fields.at(0).ty), c.contains);
    }
}

// Nests 100000 `Box<...>` levels around one reference. A walk that used a stack frame per level
// could overflow the stack at this depth.
TEST(ValidLifetimes, DeeplyNestedArgumentsAreWalkedWithoutRecursion) {
    // Built by hand: the parser has its own limits on nesting.
    auto make_path = [](syntax::TypePtr arg) {
        Type t;
        t.kind = TypeKind::Path;
        syntax::PathSegment seg;
        seg.ident = make_ident("Box");
        // A null argument gives a plain `Box` with no argument list. The loop below starts from a
        // real leaf, so it always takes this branch.
        if (arg) {
            seg.args_kind = syntax::PathArgsKind::Angle;
            syntax::GenericArg a;
            a.kind = syntax::GenericArgKind::Type;
            a.type = std::move(arg);
            seg.args.push_back(std::move(a));
        }
        t.path.segments.push_back(std::move(seg));
        // The node becomes const here, so the nesting has to be built from the inside out, with
        // the argument finished before its parent.
        return make_rc<const Type>(std::move(t));
    };
    // Stands for `&'a` with the lifetime name stored without its quote. The referenced type is
    // left unset, since the reference's own lifetime settles the answer.
    Type leaf;
    leaf.kind = TypeKind::Reference;
    leaf.has_lifetime = true;
    leaf.lifetime = "a";
    syntax::TypePtr t = make_rc<const Type>(leaf);
    // Each pass puts the previous type inside a new `Box` and then overwrites t, so in the end t
    // holds the outermost level and each inner level is held by its parent.
    for (int i = 0; i < 100000; ++i) t = make_path(t);
    // The only lifetime is in the innermost type, so true can be returned only after all the
    // levels have been walked.
    EXPECT_TRUE(contains_non_static_lifetime(*t));
    // Tear down without recursing through 100000 nested destructors either.
    Vec<syntax::TypePtr> chain;
    // Moves inwards and hands each level to the chain. The reference at the bottom is not a path,
    // so next stays null and the loop ends with 100001 entries.
    while (t) {
        syntax::TypePtr next;
        // Checks for a segment and an argument before indexing either. The inner pointer must be
        // copied before t is moved into the chain, because t can no longer be followed after that.
        if (t->kind == TypeKind::Path && !t->path.segments.empty() && !t->path.segments[0].args.empty())
            next = t->path.segments[0].args[0].type;
        chain.push_back(std::move(t));
        t = std::move(next);
    }
    // Outermost first: each level then only drops its hold on the next, which the chain keeps.
    for (syntax::TypePtr& level : chain) level.reset();
}

// Spans here are just small differing numbers. They are varied independently of the name or index
// to show that they do not affect the result.
TEST(ValidSameMember, NamesByTextPositionsByNumberSpansIgnored) {
    auto named = [](const char* name, Span span) {
        Field f;
        // The span is given to the identifier as well as to the member, so neither copy may take
        // part in the comparison.
        f.member.ident = make_ident(name, span);
        f.member.span = span;
        return f;
    };
    auto unnamed = [](std::uint32_t index, Span span) {
        Field f;
        // The identifier is left unset, so the field is known by its position alone, as in a tuple
        // struct.
        f.member.index = index;
        f.member.span = span;
        return f;
    };
    EXPECT_TRUE(same_member(named("a", 1), named("a", 2)));
    // Equal spans with different names, the reverse of the check above, so a comparison by span
    // would fail here.
    EXPECT_FALSE(same_member(named("a", 1), named("b", 1)));
    EXPECT_TRUE(same_member(unnamed(0, 1), unnamed(0, 2)));
    EXPECT_FALSE(same_member(unnamed(0, 1), unnamed(1, 1)));
    // A named and a positional field never match. Both argument orders are tried, because a check
    // that looks only at the first field's kind could pass one and fail the other.
    EXPECT_FALSE(same_member(named("a", 1), unnamed(0, 1)));
    EXPECT_FALSE(same_member(unnamed(0, 1), named("a", 1)));
}

}  // namespace
}  // namespace faultline

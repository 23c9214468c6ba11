// The shared fragments: option recognition, field patterns, `From` bodies, the AsDisplay import.
#include <gtest/gtest.h>

#include <string>

#include "expand_internal.hpp"
#include "parsed_input.hpp"

namespace faultline {
namespace {

using testkit::ParsedInput;

// Checks the small builders that the generated impls share, mostly by comparing token streams as
// rendered text. Both sides of a comparison go through the same renderer, and `expected` first
// tokenizes its literal, so spacing in the tables does not matter. The option tests work on field
// types taken straight from the parsed syntax, while the pattern and initializer tests first turn
// the source into a struct model. Other tests look at spans, which the rendered text does not
// show.
std::string text(const TokenStream& stream) { return to_text(stream); }
std::string expected(const std::string& source) { return text(testkit::tokens(source)); }

struct OptionCase {
    const char* ty;
    const char* inner;  // null when the type is not an option
};

// Only the last path segment counts, and it must be `Option` with exactly one type argument. So
// `errors::Option<E>` is accepted, while `Option<E>::Assoc` is not, because its last segment is
// `Assoc`. One layer is removed at a time: `Option<Option<E>>` gives `Option<E>`.
TEST(ExpandHelpersOption, RecognisesOptionByItsLastSegment) {
    const OptionCase CASES[] = {
        {"Option<io::Error>", "io::Error"},
        {"std::option::Option<E>", "E"},
        {"::core::option::Option<E>", "E"},
        {"errors::Option<E>", "E"},
        {"Option::<E>", "E"},
        {"<X as Tr>::Option<E>", "E"},
        {"Option<Option<E>>", "Option<E>"},
        {"Option<&'a dyn Error>", "&'a dyn Error"},
        {"Option", nullptr},
        {"Option<>", nullptr},
        {"Option<E, F>", nullptr},
        {"Option<'a>", nullptr},
        {"Option<3>", nullptr},
        {"Option<Item = E>", nullptr},
        {"Option(E)", nullptr},
        {"Option<E>::Assoc", nullptr},
        {"(Option<E>)", nullptr},
        {"&Option<E>", nullptr},
        {"Box<Option<E>>", nullptr},
        {"[Option<E>; 1]", nullptr},
        {"option<E>", nullptr},
        {"r#Option<E>", nullptr},
    };
    for (const auto& c : CASES) {
        ParsedInput parsed(std::string("struct S { f: ") + c.ty + " }");
        // `ty` refers into `parsed`, so `parsed` has to live for the whole iteration.
        const Type& ty = parsed.input.fields.fields.at(0).ty;
        const Type* inner = type_parameter_of_option(ty);
        EXPECT_EQ(type_is_option(ty), c.inner != nullptr) << c.ty;
        if (c.inner) {
            ASSERT_NE(inner, nullptr) << c.ty;
            EXPECT_EQ(text(inner->tokens), expected(c.inner)) << c.ty;
            EXPECT_EQ(text(unoptional_type(ty)), expected(c.inner)) << c.ty;
        } else {
            EXPECT_EQ(inner, nullptr) << c.ty;
            // A type that is not an option comes back unchanged, so callers can use
            // `unoptional_type` without asking first.
            EXPECT_EQ(text(unoptional_type(ty)), expected(c.ty)) << c.ty;
        }
    }
}

TEST(ExpandHelpersOption, SeesThroughInvisibleGroups) {
    // `$( ... )` is an invisible group, as a macro's `$t:ty` fragment arrives.
    const OptionCase CASES[] = {
        {"$(Option<io::Error>)", "io::Error"},
        {"$($(std::option::Option<E>))", "E"},
        {"$(Option<$(Box<dyn Error + Send + Sync>)>)", "Box<dyn Error + Send + Sync>"},
        {"$(Option<Option<E>>)", "Option<E>"},
        {"$(Box<dyn Error + Send + Sync>)", nullptr},
        {"$((Option<E>))", nullptr},
        {"$(&Option<E>)", nullptr},
        {"$(Option)", nullptr},
    };
    for (const auto& c : CASES) {
        ParsedInput parsed(std::string("struct S { f: ") + c.ty + " }", true);
        const Type& ty = parsed.input.fields.fields.at(0).ty;
        // Makes sure the field type really arrived as a group; otherwise the case would pass
        // without testing anything about groups.
        ASSERT_EQ(ty.kind, TypeKind::Group) << c.ty;
        EXPECT_EQ(type_is_option(ty), c.inner != nullptr) << c.ty;
        std::string unoptional = text(unoptional_type(ty));
        EXPECT_EQ(unoptional, c.inner ? expected(c.inner) : text(ty.tokens)) << c.ty;
    }
}

// The result must consist of the user's own tokens, not rebuilt ones. `Vec<E>` is the four tokens
// `Vec`, `<`, `E` and `>`, and the first and last spans must cover exactly that source text.
TEST(ExpandHelpersOption, UnoptionalTypeKeepsInputSpans) {
    ParsedInput parsed("struct S { f: Option<Vec<E>> }");
    TokenStream inner = unoptional_type(parsed.input.fields.fields.at(0).ty);
    ASSERT_EQ(inner.size(), 4u);
    EXPECT_EQ(parsed.text(inner.trees.front().span, inner.trees.back().span), "Vec<E>");
}

// The model of a struct from source text, kept with the input it borrows from.
struct StructModel {
    // Declared before `model` so that it is destroyed after it; the model borrows from this input.
    ParsedInput parsed;
    Struct model;
    // Throws on a rejected input or an enum, so a mistyped case fails its test instead of running
    // on an empty model.
    explicit StructModel(const std::string& text) : parsed(text) {
        Result<Input> input = input_from_syntax(parsed.input);
        if (!input.ok()) throw std::runtime_error("model error: " + input.error().message);
        if (input.value().is_enum) throw std::runtime_error("not a struct: " + text);
        model = std::move(input).value().struct_model;
    }
};

struct PatCase {
    const char* input;
    const char* pat;
};

// Unit, empty-brace and empty-tuple structs share the pattern `{}`, which Rust accepts for all
// three. Positions become `_0`, `_1`, since a bare number cannot be a binding name, and raw names
// such as `r#type` keep their prefix.
TEST(ExpandHelpersFieldsPat, BindsEveryFieldByNameOrPosition) {
    const PatCase CASES[] = {
        {"struct S;", "{}"},
        {"struct S {}", "{}"},
        {"struct S();", "{}"},
        {"struct S(A, B, C);", "(_0, _1, _2)"},
        {"struct S(A);", "(_0)"},
        {"struct S { a: A, b: B }", "{ a, b }"},
        {"struct S { r#type: A, b: B }", "{ r#type, b }"},
    };
    for (const auto& c : CASES) {
        StructModel s(c.input);
        EXPECT_EQ(text(fields_pat(s.model.fields)), expected(c.pat)) << c.input;
    }
}

TEST(ExpandHelpersFieldsPat, BindingsCarryTheMemberSpans) {
    StructModel positional("#[error(\"{0}\")] struct S(A, B);");
    TokenStream pat = fields_pat(positional.model.fields);
    ASSERT_EQ(pat.size(), 1u);
    const TokenStream& inner = pat.trees[0].stream();
    // The three tokens are `_0`, the comma and `_1`, so the bindings sit at indexes 0 and 2. Both
    // point at the message literal, even though it mentions only `{0}`.
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_EQ(positional.parsed.text(inner.trees[0].span), "\"{0}\"");
    EXPECT_EQ(positional.parsed.text(inner.trees[2].span), "\"{0}\"");

    StructModel named("#[error(\"{a}\")] struct S { a: A }");
    TokenStream named_pat = fields_pat(named.model.fields);
    ASSERT_EQ(named_pat.size(), 1u);
    ASSERT_EQ(named_pat.trees[0].stream().size(), 1u);
    // A named binding points at a plain `a`, not at the quoted message that also mentions it.
    Span a = named_pat.trees[0].stream().trees[0].span;
    EXPECT_EQ(named.parsed.text(a), "a");
}

struct InitializerCase {
    const char* input;
    const char* initializer;
};

// The parameter is called `source` whatever the field's name, hence `cause: source`. Optional
// fields are wrapped in `Some`, while a plain backtrace field goes through `From::from`, which
// also lets a type like `MyTrace` be built from the captured backtrace.
TEST(ExpandHelpersFromInitializer, FillsSourceAndCapturesBacktrace) {
    const InitializerCase CASES[] = {
        {"struct E { #[from] source: io::Error }", "{ source: source, }"},
        {"struct E(#[from] Option<E>);", "{ 0: ::core::option::Option::Some(source), }"},
        {"struct E { #[from] cause: io::Error, #[backtrace] backtrace: Option<Backtrace> }",
         "{ cause: source, backtrace: ::core::option::Option::Some(std::backtrace::Backtrace::capture()), }"},
        {"struct E { #[from] cause: Option<io::Error>, trace: std::backtrace::Backtrace }",
         "{ cause: ::core::option::Option::Some(source),"
         "  trace: ::core::convert::From::from(std::backtrace::Backtrace::capture()), }"},
        {"struct E(#[from] io::Error, #[backtrace] MyTrace);",
         "{ 0: source, 1: ::core::convert::From::from(std::backtrace::Backtrace::capture()), }"},
        // The from field is its own backtrace: nothing is captured anew.
        {"struct E(#[from] #[backtrace] Inner);", "{ 0: source, }"},
    };
    for (const auto& c : CASES) {
        StructModel s(c.input);
        const Field* from = s.model.from_field();
        ASSERT_NE(from, nullptr) << c.input;
        EXPECT_EQ(text(from_initializer(*from, s.model.distinct_backtrace_field())), expected(c.initializer))
            << c.input;
    }
}

// When unused the result is an empty stream, so nothing is added to the body. `as _` brings the
// trait's methods into scope without taking a name.
TEST(ExpandHelpersUseAsDisplay, ImportsOnlyWhenUsed) {
    EXPECT_TRUE(use_as_display(false).empty());
    EXPECT_EQ(text(use_as_display(true)), expected("use faultline::__private::AsDisplay as _;"));
}

}  // namespace
}  // namespace faultline

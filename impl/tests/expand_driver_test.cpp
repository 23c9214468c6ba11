// The driver: a failure after parsing is one compile error followed by the placeholder
// impls, token for token; a success has no error in front.
#include <gtest/gtest.h>

#include <string>

#include "expand.hpp"
#include "parsed_input.hpp"

namespace faultline {
namespace {

using testkit::ParsedInput;

// Feeds whole derive inputs to derive() and compares the printed output with expected(), which
// lexes the wanted source and prints it through the same to_text, so layout in the literals does
// not matter. Three outcomes are covered: the full output of inputs that fail, the spans on the
// compile error's tokens, and a success without any error.
std::string expected(const std::string& source) { return to_text(testkit::tokens(source)); }

TEST(ExpandDriver, FailuresComeWithThePlaceholderImpls) {
    struct Case {
        const char* input;
        const char* output;
    };
    // The rows fail for different reasons: missing arguments, a variant without a display, a
    // duplicate attribute and a union. The placeholder Error impl adds the `for<'workaround>`
    // Debug predicate after the user's own where clause, while the Display one repeats that clause
    // alone. Generics are split as an impl needs them: bounds such as `T: Clone` stay in the impl
    // header, the default in `T = u8` is dropped, and the type's arguments are bare names.
    const Case cases[] = {
        {"#[error] struct E;",
         "::core::compile_error! { \"expected attribute arguments in parentheses: #[error(...)]\" }"
         "#[allow(unused_qualifications)] #[automatically_derived]"
         "impl std::error::Error for E where for<'workaround> E: ::core::fmt::Debug, {}"
         "#[allow(unused_qualifications)] #[automatically_derived]"
         "impl ::core::fmt::Display for E {"
         "    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
         "        ::core::unreachable!()"
         "    }"
         "}"},
        {"enum E<T: Clone> where T: Copy { #[error(\"a\")] A(T), B }",
         "::core::compile_error! { \"missing #[error(\\\"...\\\")] display attribute\" }"
         "#[allow(unused_qualifications)] #[automatically_derived]"
         "impl<T: Clone> std::error::Error for E<T> where T: Copy, for<'workaround> E<T>: ::core::fmt::Debug, {}"
         "#[allow(unused_qualifications)] #[automatically_derived]"
         "impl<T: Clone> ::core::fmt::Display for E<T> where T: Copy {"
         "    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
         "        ::core::unreachable!()"
         "    }"
         "}"},
        // A trailing comma of the user's clause is not doubled.
        {"struct E<'a, T = u8> where T: Copy, 'a: 'static, { #[source] #[source] a: &'a T }",
         "::core::compile_error! { \"duplicate #[source] attribute\" }"
         "#[allow(unused_qualifications)] #[automatically_derived]"
         "impl<'a, T> std::error::Error for E<'a, T> where T: Copy, 'a: 'static, for<'workaround> E<'a, T>: "
         "::core::fmt::Debug, {}"
         "#[allow(unused_qualifications)] #[automatically_derived]"
         "impl<'a, T> ::core::fmt::Display for E<'a, T> where T: Copy, 'a: 'static, {"
         "    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
         "        ::core::unreachable!()"
         "    }"
         "}"},
        {"union U { a: u8 }",
         "::core::compile_error! { \"union as errors are not supported\" }"
         "#[allow(unused_qualifications)] #[automatically_derived]"
         "impl std::error::Error for U where for<'workaround> U: ::core::fmt::Debug, {}"
         "#[allow(unused_qualifications)] #[automatically_derived]"
         "impl ::core::fmt::Display for U {"
         "    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
         "        ::core::unreachable!()"
         "    }"
         "}"},
    };
    for (const Case& c : cases) {
        ParsedInput parsed(c.input);
        EXPECT_EQ(to_text(derive(parsed.input)), expected(c.output)) << c.input;
    }
}

// The compiler underlines from the span of `::core::compile_error!` to the span of its
// brace group, so those carry the error's start and end.
TEST(ExpandDriver, CompileErrorTokensCarryStartAndEndSpans) {
    ParsedInput parsed("union U {\n    a: u8,\n}");
    TokenStream out = derive(parsed.input);
    // `::` is two punctuation trees, so `::core::compile_error!` takes indices 0 to 6 and the
    // brace group is index 7.
    ASSERT_GE(out.size(), 8u);
    // For a union the error starts at the keyword, and all seven tokens of the path and the `!`
    // carry that span.
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(parsed.text(out.trees[i].span), "union") << i;
    const TokenTree& message = out.trees[7];
    ASSERT_TRUE(message.is_group());
    // The group and the message literal inside it carry the end of the error, here the union's
    // field block.
    EXPECT_EQ(parsed.text(message.span), "{\n    a: u8,\n}");
    EXPECT_EQ(parsed.text(message.stream().trees[0].span), "{\n    a: u8,\n}");
    // Joining the first and the last span gives back the entire input, which is the stretch to be
    // underlined.
    EXPECT_EQ(parsed.text(out.trees[0].span, message.span), parsed.source.text);
}

TEST(ExpandDriver, SuccessHasNoErrorInFront) {
    ParsedInput parsed("#[error(\"x\")] struct E;");
    TokenStream out = derive(parsed.input);
    ASSERT_FALSE(out.empty());
    // The first token is the `#` of the attribute that opens the first impl, where a failure would
    // start with the `:` of the error's path.
    EXPECT_TRUE(out.trees[0].is_punct('#'));
    // Searches the whole output, so an error placed behind the impls would be noticed too.
    EXPECT_EQ(to_text(out).find("compile_error"), std::string::npos);
}

}  // namespace
}  // namespace faultline

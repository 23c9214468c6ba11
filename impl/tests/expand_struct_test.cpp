// The impls generated for structs, token for token, and the spans the diagnostics rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expand.hpp"
#include "parsed_input.hpp"

namespace faultline {
namespace {

using testkit::ParsedInput;

// Runs struct sources through the model and `impl_struct`, then checks what comes out. `Expansion`
// holds the parsed source, the whole output and the output split into impls, which come in the
// order Error, Display, From, with the last two present only when the struct calls for them. The
// first tests compare whole impls, later ones narrow down to a method body or an impl header, and
// the last ones check token spans. Text comparisons go through the same tokenizer and renderer on
// both sides, so the layout of the literals is irrelevant.
std::string text(const TokenStream& stream) { return to_text(stream); }
std::string expected(const std::string& source) { return text(testkit::tokens(source)); }

using testkit::split_items;

struct Expansion {
    // Kept for the life of the expansion: the model borrows from it while the impls are built, and
    // `span_text` later uses it to turn spans back into source text.
    ParsedInput parsed;
    TokenStream out;
    Vec<TokenStream> items;

    // A source that the model rejects, or an enum, throws with the message and ends the test, so
    // no assertion runs on a half-built expansion.
    explicit Expansion(const std::string& text) : parsed(text) {
        Result<Input> input = input_from_syntax(parsed.input);
        if (!input.ok()) throw std::runtime_error("model error: " + input.error().message + " in: " + text);
        if (input.value().is_enum) throw std::runtime_error("not a struct: " + text);
        // The model is moved into `impl_struct`, so it cannot be inspected afterwards. Tests that
        // need to change the model first build it by hand instead of using this type.
        out = impl_struct(std::move(input).value().struct_model);
        items = split_items(out);
    }

    // One string per impl, so comparing the vectors also checks how many impls there are and in
    // which order.
    Vec<std::string> texts() const {
        Vec<std::string> result;
        for (const auto& item : items) result.push_back(text(item));
        return result;
    }
    std::string all_text() const { return text(out); }
    // For a call-site span the tests below expect the text `<call site>`; other spans give the
    // piece of source they cover.
    std::string span_text(Span span) const { return parsed.text(span); }
};

Vec<std::string> expected_all(const Vec<std::string>& texts) {
    Vec<std::string> result;
    for (const auto& t : texts) result.push_back(expected(t));
    return result;
}

using testkit::fn_body;

// Every token (groups too) inside `stream`, depth first.
void flatten(const TokenStream& stream, Vec<const TokenTree*>& out) {
    for (const TokenTree& t : stream.trees) {
        // Stores pointers into `stream`, so the stream must outlive `out` and stay unchanged. A
        // group is added before its contents: `f(x)` yields `f`, the group, then `x`.
        out.push_back(&t);
        if (t.is_group()) flatten(t.stream(), out);
    }
}

// The `#[from]` field is also the error's source, and the backtrace field is picked up without an
// attribute. That gives three impls: Error with both `source` and `provide`, Display with the
// fixed message, and From, which captures a new backtrace. In `provide` the source is asked before
// the struct offers its own backtrace. The Display body unpacks both fields though the message
// uses neither, which is why it allows unused variables.
TEST(ExpandStruct, WorkedExampleReadError) {
    Expansion e(
        "#[error(\"read failed\")]"
        "struct ReadError { #[from] source: std::io::Error, backtrace: std::backtrace::Backtrace }");
    EXPECT_EQ(e.texts(),
              expected_all({
                  "#[allow(unused_qualifications)] #[automatically_derived]"
                  "impl std::error::Error for ReadError {"
                  "    #[allow(deprecated)]"
                  "    fn source(&self) -> ::core::option::Option<&(dyn std::error::Error + 'static)> {"
                  "        use faultline::__private::AsDynError as _;"
                  "        ::core::option::Option::Some(self.source.as_dyn_error())"
                  "    }"
                  "    #[allow(deprecated)]"
                  "    fn provide<'_request>(&'_request self, request: &mut std::error::Request<'_request>) {"
                  "        use faultline::__private::FaultlineProvide as _;"
                  "        self.source.faultline_provide(request);"
                  "        request.provide_ref::<std::backtrace::Backtrace>(&self.backtrace);"
                  "    }"
                  "}",
                  "#[allow(unused_qualifications)] #[automatically_derived]"
                  "impl ::core::fmt::Display for ReadError {"
                  "    #[allow(clippy::used_underscore_binding)]"
                  "    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
                  "        #[allow(unused_variables, deprecated)]"
                  "        let Self { source, backtrace } = self;"
                  "        __formatter.write_str(\"read failed\")"
                  "    }"
                  "}",
                  "#[allow(unused_qualifications)] #[automatically_derived]"
                  "impl ::core::convert::From<std::io::Error> for ReadError {"
                  "    #[allow(deprecated)]"
                  "    fn from(source: std::io::Error) -> Self {"
                  "        ReadError {"
                  "            source: source,"
                  "            backtrace: ::core::convert::From::from(std::backtrace::Backtrace::capture()),"
                  "        }"
                  "    }"
                  "}",
              }));
}

// A transparent wrapper does not report its field as the source; it passes on the field's own
// source, so the wrapper adds no extra link to the chain. The bound on `E` therefore has no
// `'static`, unlike an ordinary generic source. Display forwards straight to the field and has no
// `let Self` pattern.
TEST(ExpandStruct, WorkedExampleTransparentWrap) {
    Expansion e("#[error(transparent)] struct Wrap<E>(E);");
    EXPECT_EQ(e.texts(), expected_all({
                             "#[allow(unused_qualifications)] #[automatically_derived]"
                             "impl<E> std::error::Error for Wrap<E>"
                             "where E: std::error::Error, Self: ::core::fmt::Debug + ::core::fmt::Display {"
                             "    #[allow(deprecated)]"
                             "    fn source(&self) -> ::core::option::Option<&(dyn std::error::Error + 'static)> {"
                             "        use faultline::__private::AsDynError as _;"
                             "        std::error::Error::source(self.0.as_dyn_error())"
                             "    }"
                             "}",
                             "#[allow(unused_qualifications)] #[automatically_derived]"
                             "impl<E> ::core::fmt::Display for Wrap<E> where E: ::core::fmt::Display {"
                             "    #[allow(clippy::used_underscore_binding)]"
                             "    #[allow(deprecated)]"
                             "    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
                             "        ::core::fmt::Display::fmt(&self.0, __formatter)"
                             "    }"
                             "}",
                         }));
}

// `derive` starts from the parsed syntax and `impl_struct` from the finished model; for valid
// input both must give the same text. The source is parsed separately for each path.
TEST(ExpandStruct, DeriveReturnsTheSameImplsForValidInput) {
    const char* source = "#[error(\"x\")] struct E<T> { #[source] cause: T }";
    Expansion direct(source);
    ParsedInput parsed(source);
    EXPECT_EQ(text(derive(parsed.input)), direct.all_text());
}

// Items that only need their headers or one method compared.
struct ItemCase {
    const char* input;
    // Expected impls in output order. `FromImpls` reads just the first entry and compares it with
    // the last generated impl.
    Vec<const char*> items;
};

// The Error impl appears even when there is nothing to put in it, while Display appears only with
// an `#[error]` message. In the last case `T` occurs only inside `fn(T)`, yet a type parameter
// alone is enough to add the `Self` bounds.
TEST(ExpandStruct, ItemsPresentAndAbsent) {
    const ItemCase CASES[] = {
        // Neither source nor backtrace: an empty Error impl; no display: no Display impl.
        {"struct S { code: u8 }",
         {"#[allow(unused_qualifications)] #[automatically_derived] impl std::error::Error for S {}"}},
        {"#[error(\"unit\")] struct S;",
         {"#[allow(unused_qualifications)] #[automatically_derived] impl std::error::Error for S {}",
          "#[allow(unused_qualifications)] #[automatically_derived]"
          "impl ::core::fmt::Display for S {"
          "    #[allow(clippy::used_underscore_binding)]"
          "    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
          "        #[allow(unused_variables, deprecated)] let Self {} = self; __formatter.write_str(\"unit\")"
          "    }"
          "}"}},
        // Lifetime and const parameters do not make `Self` bounds.
        {"struct S<'a, const N: usize> { s: &'a [u8; N] }",
         {"#[allow(unused_qualifications)] #[automatically_derived]"
          "impl<'a, const N: usize> std::error::Error for S<'a, N> {}"}},
        {"struct S<T> { t: fn(T) }",
         {"#[allow(unused_qualifications)] #[automatically_derived]"
          "impl<T> std::error::Error for S<T> where Self: ::core::fmt::Debug + ::core::fmt::Display {}"}},
    };
    for (const auto& c : CASES) {
        Expansion e(c.input);
        Vec<std::string> want;
        for (const char* item : c.items) want.push_back(expected(item));
        EXPECT_EQ(e.texts(), want) << c.input;
    }
}

struct MethodCase {
    const char* input;
    const char* method;  // `source` or `provide`
    const char* body;    // empty: no such method
};

// An optional source uses `as_ref()?`, so `source` returns `None` when the field is empty, whereas
// `provide` uses `if let` because it has no value to return. A field named `source` needs no
// attribute, but one named `cause` does. In the last case two fields could hold the backtrace, and
// the marked one wins: `self.2` is offered and `self.1` is ignored.
TEST(ExpandStruct, SourceAndProvideBodies) {
    const MethodCase CASES[] = {
        {"struct E { source: Inner }", "source",
         "use faultline::__private::AsDynError as _; ::core::option::Option::Some(self.source.as_dyn_error())"},
        {"struct E { #[source] cause: Option<Inner> }", "source",
         "use faultline::__private::AsDynError as _;"
         "::core::option::Option::Some(self.cause.as_ref()?.as_dyn_error())"},
        {"struct E(u8, #[source] Inner);", "source",
         "use faultline::__private::AsDynError as _; ::core::option::Option::Some(self.1.as_dyn_error())"},
        {"struct E { cause: Inner }", "source", ""},
        {"struct E { source: Inner }", "provide", ""},
        // One field is both source and backtrace: only the source is asked.
        {"struct E { #[backtrace] source: Inner }", "provide",
         "use faultline::__private::FaultlineProvide as _; self.source.faultline_provide(request);"},
        // An optional backtrace without a source: the `if let` alone, no import.
        {"struct E { #[backtrace] trace: Option<Backtrace> }", "provide",
         "if let ::core::option::Option::Some(backtrace) = &self.trace {"
         "    request.provide_ref::<std::backtrace::Backtrace>(backtrace);"
         "}"},
        {"struct E { trace: Backtrace }", "provide", "request.provide_ref::<std::backtrace::Backtrace>(&self.trace);"},
        {"struct E { source: Option<Inner>, backtrace: Backtrace }", "provide",
         "use faultline::__private::FaultlineProvide as _;"
         "if let ::core::option::Option::Some(source) = &self.source { source.faultline_provide(request); }"
         "request.provide_ref::<std::backtrace::Backtrace>(&self.backtrace);"},
        {"struct E(#[source] Inner, Option<Backtrace>, #[backtrace] Option<Backtrace>);", "provide",
         "use faultline::__private::FaultlineProvide as _;"
         "self.0.faultline_provide(request);"
         "if let ::core::option::Option::Some(backtrace) = &self.2 {"
         "    request.provide_ref::<std::backtrace::Backtrace>(backtrace);"
         "}"},
    };
    for (const auto& c : CASES) {
        Expansion e(c.input);
        ASSERT_FALSE(e.items.empty()) << c.input;
        // Both methods belong to the Error impl, which is the first item.
        const TokenStream* body = fn_body(e.items[0], c.method);
        if (*c.body == 0) {
            EXPECT_EQ(body, nullptr) << c.input;
            // An absent method has no body to compare, so the case must end here, before the
            // pointer is used.
            continue;
        }
        ASSERT_NE(body, nullptr) << c.input;
        EXPECT_EQ(text(*body), expected(c.body)) << c.input;
    }
}

// The parameter and its uses must agree on their span as well as their name, because Rust's macro
// hygiene can treat equal names from different places as different variables.
TEST(ExpandStruct, ProvideSignatureUsesOneRequestIdentifier) {
    Expansion e("struct E { source: Inner, backtrace: Backtrace }");
    Vec<const TokenTree*> tokens;
    // The walk goes into groups because the uses of `request` sit inside the argument lists and
    // the method body, not at the top level of the impl.
    flatten(e.items.at(0), tokens);
    int requests = 0;
    for (const TokenTree* t : tokens)
        if (t->is_ident("request")) {
            ++requests;
            EXPECT_EQ(t->span, CALL_SITE);
        }
    EXPECT_EQ(requests, 3);  // the parameter, the forward to the source, our own backtrace
    // A substring search works here because the signature is rendered by the same function as the
    // full output, so its spacing matches.
    EXPECT_NE(e.all_text().find(
                  expected("fn provide<'_request>(&'_request self, request: &mut std::error::Request<'_request>)")),
              std::string::npos);
}

struct WhereCase {
    const char* input;
    // Expected headers rather than whole impls, in output order.
    Vec<const char*> items;
};

// The header of each item (everything before its body), where the bounds show.
Vec<std::string> headers(const Expansion& e) {
    Vec<std::string> result;
    for (const auto& item : e.items) {
        TokenStream header = item;
        // The impl body is one brace group at the end, so dropping that single tree leaves the
        // attributes, generics, trait and where clause. The work is done on a copy because the
        // expansion's own items must stay whole.
        header.trees.pop_back();
        result.push_back(text(header));
    }
    return result;
}

// Bounds go on the field's type, not on the bare parameter: `Option<Box<T>>` gives `Box<T>:
// Error`, not `T: Error`. The `'static` comes from the return type of `source`, which promises a
// `dyn Error + 'static`. The default in `U = u8` is dropped, as Rust does not allow defaults on
// impl parameters. A trailing comma in the user's clause is kept in the From impl and is not
// doubled when the Error impl adds its own bounds after it.
TEST(ExpandStruct, InferredBoundsPerImpl) {
    const WhereCase CASES[] = {
        {"#[error(\"x\")] struct E<T> { source: T }",
         {"#[allow(unused_qualifications)] #[automatically_derived] impl<T> std::error::Error for E<T>"
          "where T: std::error::Error + 'static, Self: ::core::fmt::Debug + ::core::fmt::Display",
          "#[allow(unused_qualifications)] #[automatically_derived] impl<T> ::core::fmt::Display for E<T>"}},
        // An optional generic source bounds the inner type.
        {"struct E<T> { source: Option<T> }",
         {"#[allow(unused_qualifications)] #[automatically_derived] impl<T> std::error::Error for E<T>"
          "where T: std::error::Error + 'static, Self: ::core::fmt::Debug + ::core::fmt::Display"}},
        {"struct E<T> { source: Option<Box<T>> }",
         {"#[allow(unused_qualifications)] #[automatically_derived] impl<T> std::error::Error for E<T>"
          "where Box<T>: std::error::Error + 'static, Self: ::core::fmt::Debug + ::core::fmt::Display"}},
        // The user's clause stays first in the Error impl, and is all the From impl gets.
        {"#[error(\"x\")] struct E<T> where T: Clone { #[from] source: T }",
         {"#[allow(unused_qualifications)] #[automatically_derived] impl<T> std::error::Error for E<T>"
          "where T: Clone, T: std::error::Error + 'static, Self: ::core::fmt::Debug + ::core::fmt::Display",
          "#[allow(unused_qualifications)] #[automatically_derived] impl<T> ::core::fmt::Display for E<T>"
          "where T: Clone",
          "#[allow(unused_qualifications)] #[automatically_derived]"
          "impl<T> ::core::convert::From<T> for E<T> where T: Clone"}},
        {"struct E<T: Copy, U = u8> where T: Clone, { #[from] source: Option<T> }",
         {"#[allow(unused_qualifications)] #[automatically_derived] impl<T: Copy, U> std::error::Error for E<T, U>"
          "where T: Clone, T: std::error::Error + 'static, Self: ::core::fmt::Debug + ::core::fmt::Display",
          "#[allow(unused_qualifications)] #[automatically_derived]"
          "impl<T: Copy, U> ::core::convert::From<T> for E<T, U> where T: Clone,"}},
        // A transparent generic field: `Error` (no 'static) for Error, Display for Display.
        {"#[error(transparent)] struct W<T> { inner: Box<T> }",
         {"#[allow(unused_qualifications)] #[automatically_derived] impl<T> std::error::Error for W<T>"
          "where Box<T>: std::error::Error, Self: ::core::fmt::Debug + ::core::fmt::Display",
          "#[allow(unused_qualifications)] #[automatically_derived] impl<T> ::core::fmt::Display for W<T>"
          "where Box<T>: ::core::fmt::Display"}},
        {"#[error(transparent)] struct W<'a>(&'a Inner);",
         {"#[allow(unused_qualifications)] #[automatically_derived] impl<'a> std::error::Error for W<'a>",
          "#[allow(unused_qualifications)] #[automatically_derived] impl<'a> ::core::fmt::Display for W<'a>"}},
    };
    for (const auto& c : CASES) {
        Expansion e(c.input);
        Vec<std::string> want;
        for (const char* item : c.items) want.push_back(expected(item));
        // Whole header lists are compared, so an unexpected extra impl fails the case too.
        EXPECT_EQ(headers(e), want) << c.input;
    }
}

// Sets the placeholder pairs by hand, so the result does not depend on how a message is parsed.
// Each pair is a field index and the trait its placeholder needs.
TEST(ExpandStruct, DisplayBoundsFollowPlaceholderPairsInOrder) {
    // Has to stay alive until `impl_struct` has run, since the model borrows from it.
    ParsedInput parsed("#[error(\"x\")] struct E<T, U> { a: T, b: Vec<U>, c: u8 }");
    Result<Input> input = input_from_syntax(parsed.input);
    ASSERT_TRUE(input.ok());
    Struct s = std::move(input).value().struct_model;
    ASSERT_TRUE(s.attrs.display.has_value());
    // The pairs are given out of order and `{1, LowerHex}` twice. The clause comes out by field,
    // with `Debug` before `Display` for field 0 and the repeated pair merged into one bound. Field
    // 2 is a `u8`, which mentions no type parameter, so its pair adds nothing.
    s.attrs.display->placeholder_bounds = {
        {2, Trait::Display}, {1, Trait::LowerHex}, {0, Trait::Display}, {0, Trait::Debug}, {1, Trait::LowerHex}};
    Vec<TokenStream> items = split_items(impl_struct(std::move(s)));
    ASSERT_EQ(items.size(), 2u);
    TokenStream header = items[1];
    header.trees.pop_back();
    EXPECT_EQ(text(header),
              expected("#[allow(unused_qualifications)] #[automatically_derived]"
                       "impl<T, U> ::core::fmt::Display for E<T, U>"
                       "where T: ::core::fmt::Debug + ::core::fmt::Display, Vec<U>: ::core::fmt::LowerHex"));
}

// The import has to be the first thing in the body, ahead of the pattern that unpacks the fields.
TEST(ExpandStruct, AsDisplayImportOpensTheFmtBody) {
    ParsedInput parsed("#[error(\"x\")] struct E(u8);");
    Result<Input> input = input_from_syntax(parsed.input);
    ASSERT_TRUE(input.ok());
    Struct s = std::move(input).value().struct_model;
    // Set directly because the message `x` has no placeholder that would call for the import.
    s.attrs.display->uses_as_display = true;
    TokenStream out = impl_struct(std::move(s));
    // Searches the whole output instead of one item; only the Display impl has a method called
    // `fmt`.
    const TokenStream* body = fn_body(out, "fmt");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(text(*body), expected("use faultline::__private::AsDisplay as _;"
                                    "#[allow(unused_variables, deprecated)] let Self (_0) = self;"
                                    "__formatter.write_str(\"x\")"));
}

// The optional case must take the inner type as its argument: `Option<std::io::Error>` produces
// `From<std::io::Error>`, so `?` works on the plain error. In the generic case there is no where
// clause, because the bounds inferred for the Error impl are not carried over to From.
TEST(ExpandStruct, FromImpls) {
    const ItemCase CASES[] = {
        // An optional from field converts from the inner type and wraps it.
        {"struct E { #[from] source: Option<std::io::Error> }",
         {"#[allow(unused_qualifications)] #[automatically_derived]"
          "impl ::core::convert::From<std::io::Error> for E {"
          "    #[allow(deprecated)]"
          "    fn from(source: std::io::Error) -> Self { E { source: ::core::option::Option::Some(source), } }"
          "}"}},
        // The backtrace is the from field itself: nothing captured.
        {"struct E(#[from] #[backtrace] Inner);",
         {"#[allow(unused_qualifications)] #[automatically_derived]"
          "impl ::core::convert::From<Inner> for E {"
          "    #[allow(deprecated)]"
          "    fn from(source: Inner) -> Self { E { 0: source, } }"
          "}"}},
        {"struct E<'a, T> { #[from] source: Box<T>, #[backtrace] backtrace: Option<Backtrace> }",
         {"#[allow(unused_qualifications)] #[automatically_derived]"
          "impl<'a, T> ::core::convert::From<Box<T>> for E<'a, T> {"
          "    #[allow(deprecated)]"
          "    fn from(source: Box<T>) -> Self {"
          "        E {"
          "            source: source,"
          "            backtrace: ::core::option::Option::Some(std::backtrace::Backtrace::capture()),"
          "        }"
          "    }"
          "}"}},
    };
    for (const auto& c : CASES) {
        Expansion e(c.input);
        ASSERT_FALSE(e.items.empty()) << c.input;
        // From is the last impl generated, so `back()` finds it whether or not a Display impl
        // comes before it.
        EXPECT_EQ(text(e.items.back()), expected(c.items[0])) << c.input;
    }
}

// The forwarding call carries the span of the word `transparent`, so a compiler message about the
// field not being an error points at the attribute that asked for forwarding. The field name keeps
// its own span.
TEST(ExpandStruct, TransparentForwardCarriesTheKeywordSpan) {
    Expansion e("#[error(transparent)] struct W { inner: Inner }");
    const TokenStream* body = fn_body(e.items.at(0), "source");
    ASSERT_NE(body, nullptr);
    // After the import: `std::error::Error::source(self.inner.as_dyn_error())`.
    TokenStream forward;
    bool after_import = false;
    for (const TokenTree& t : body->trees) {
        // Tested before the flag is set, so the semicolon that ends the import is left out and
        // `forward` starts at `std`.
        if (after_import) forward.push(t);
        if (t.is_punct(';')) after_import = true;
    }
    Vec<const TokenTree*> tokens;
    flatten(forward, tokens);
    // Each `::` counts as two tokens and each group as one plus its contents: eleven for
    // `std::error::Error::source` with its argument group, then six for
    // `self.inner.as_dyn_error()`. A changed count means the import was not cut off where
    // expected.
    ASSERT_EQ(tokens.size(), 17u);
    // `self` is the method's receiver, which only the call-site span names.
    for (const TokenTree* t : tokens) {
        if (t->is_ident("inner"))
            EXPECT_EQ(e.span_text(t->span), "inner");
        else if (t->is_ident("self"))
            EXPECT_EQ(t->span, CALL_SITE);
        else
            EXPECT_EQ(e.span_text(t->span), "transparent") << to_text(*t);
    }
    // The Display forward is ordinary generated code.
    const TokenStream* fmt = fn_body(e.items.at(1), "fmt");
    ASSERT_NE(fmt, nullptr);
    EXPECT_EQ(fmt->trees.at(0).span, CALL_SITE);
}

// The spans are split by what could go wrong. The steps that open the option point at the field
// `cause`, while the `as_dyn_error` call, which needs the field to be an error, points at the
// `#[source]` attribute.
TEST(ExpandStruct, SourceBodySpans) {
    Expansion e("struct E { #[source] cause: Option<Inner> }");
    const TokenStream* body = fn_body(e.items.at(0), "source");
    ASSERT_NE(body, nullptr);
    // `::core::option::Option::Some( self . cause . as_ref () ? . as_dyn_error () )`
    const TokenTree& some = body->trees.back();
    ASSERT_TRUE(some.is_group());
    EXPECT_EQ(some.span, CALL_SITE);
    Vec<std::string> spans;
    for (const TokenTree& t : some.stream().trees) spans.push_back(e.span_text(t.span));
    // Ten entries for ten tokens. Entries 2 to 6 are `cause`, the dot, `as_ref`, its parentheses
    // and `?`; the dot before `cause` and the final three tokens belong to the attribute.
    EXPECT_EQ(spans, (Vec<std::string>{"<call site>", "source", "cause", "cause", "cause", "cause", "cause", "source",
                                       "source", "source"}));
}

// Here the call points at the field name even though a `#[source]` attribute is present, unlike
// the `source` method, which uses the attribute's span.
TEST(ExpandStruct, SourceProvideCarriesTheMemberSpan) {
    Expansion e("struct E { #[source] cause: Inner, backtrace: Backtrace }");
    const TokenStream* body = fn_body(e.items.at(0), "provide");
    ASSERT_NE(body, nullptr);
    // Stops the test if the body differs, because the checks below pick tokens by fixed index.
    ASSERT_EQ(text(*body), expected("use faultline::__private::FaultlineProvide as _;"
                                    "self.cause.faultline_provide(request);"
                                    "request.provide_ref::<std::backtrace::Backtrace>(&self.backtrace);"));
    // `self . cause . faultline_provide ( request ) ;` follows the eleven tokens of the import;
    // `self` is the receiver at the call site.
    Vec<std::string> spans;
    // Indexes 11 to 17 are the seven tokens of the forwarding statement, with the argument group
    // at 16 and the semicolon at 17. Index 18 is the `request` that starts the next statement.
    for (std::size_t i = 11; i < 18; ++i) spans.push_back(e.span_text(body->trees[i].span));
    EXPECT_EQ(spans, (Vec<std::string>{"<call site>", "cause", "cause", "cause", "cause", "cause", "cause"}));
    EXPECT_EQ(body->trees[16].stream().trees.at(0).span, CALL_SITE);  // request
    EXPECT_EQ(body->trees[18].span, CALL_SITE);                       // our own backtrace
}

// The argument `&self.trace` resolves at the call site (`self` is hygienic, so it must)
// and stands at the field's type, where a field that holds no Backtrace is reported.
TEST(ExpandStruct, OwnBacktraceArgumentStandsAtTheTypeWithCallSiteHygiene) {
    Expansion e("struct E { #[backtrace] trace: Backtrace }");
    const TokenStream* body = fn_body(e.items.at(0), "provide");
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(text(*body), expected("request.provide_ref::<std::backtrace::Backtrace>(&self.trace);"));
    // Guards the subtraction below: sizes are unsigned, so `size() - 2` on a shorter body would
    // wrap to a huge index.
    ASSERT_GE(body->size(), 2u);
    const TokenTree& call = body->trees[body->size() - 2];  // `( ... )` before the `;`
    ASSERT_TRUE(call.is_group());
    const TokenStream& argument = call.stream();
    ASSERT_EQ(text(argument), expected("&self.trace"));
    Vec<std::string> places;
    for (const TokenTree& t : argument.trees) {
        // The hygiene mark is a flag combined with the location in one span value. It has to be
        // checked first and then masked off, so that what remains can be looked up as a place in
        // the source.
        EXPECT_TRUE(t.span & CALL_SITE_HYGIENE) << t.text;
        places.push_back(e.span_text(t.span & ~CALL_SITE_HYGIENE));
    }
    // The four tokens are `&`, `self`, the dot and `trace`. The first three stand at the field's
    // type and the last at the field's own name.
    EXPECT_EQ(places, (Vec<std::string>{"Backtrace", "Backtrace", "Backtrace", "trace"}));
}

}  // namespace
}  // namespace faultline

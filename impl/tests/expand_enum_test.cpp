// The impls generated for enums: one arm per variant, bounds gathered across variants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expand.hpp"
#include "parsed_input.hpp"

namespace faultline {
namespace {

using testkit::ParsedInput;

// Checks the impls that impl_enum() produces for an enum, from source text to printed items.
// EnumModel parses a snippet and converts it to the model, expand() turns that into a list of
// items, and the tests compare whole items, their headers alone, or the spans of single tokens.
// Items come in a fixed order on which the indices rely: the Error impl, the Display impl if there
// is one, then the From impls. Model edits have to happen before expand(), which moves the model
// out.
std::string text(const TokenStream& stream) { return to_text(stream); }
// Lexes the wanted source and prints it through the same to_text as the generated stream, so the
// two differ only where the tokens do.
std::string expected(const std::string& source) { return text(testkit::tokens(source)); }

using testkit::split_items;

Vec<std::string> texts(const Vec<TokenStream>& items) {
    Vec<std::string> result;
    for (const auto& item : items) result.push_back(text(item));
    return result;
}

Vec<std::string> expected_all(const Vec<const char*>& sources) {
    Vec<std::string> result;
    for (const char* s : sources) result.push_back(expected(s));
    return result;
}

// The header of each item, everything before its body.
Vec<std::string> headers(const Vec<TokenStream>& items) {
    // Each item ends in its brace-delimited body, so dropping the last tree leaves the attributes,
    // the generics and the where clause. The loop copies each item because it shortens it; the
    // caller may still need the body.
    Vec<std::string> result;
    for (TokenStream item : items) {
        item.trees.pop_back();
        result.push_back(text(item));
    }
    return result;
}

using testkit::fn_body;

// Keeps the parsed source next to the model, because the spans in the generated tokens can be
// turned back into text only with that source.
struct EnumModel {
    ParsedInput parsed;
    Enum model;
    // Throws when the snippet does not give an enum model, since a constructor cannot use ASSERT.
    // GoogleTest reports the exception as a failure of the running test, with the snippet in the
    // message.
    explicit EnumModel(const std::string& text) : parsed(text) {
        Result<Input> input = input_from_syntax(parsed.input);
        if (!input.ok()) throw std::runtime_error("model error: " + input.error().message + " in: " + text);
        if (!input.value().is_enum) throw std::runtime_error("not an enum: " + text);
        model = std::move(input).value().enum_model;
    }
    // Moves the model into impl_enum(), so call it once per object. `parsed` is left alone, and
    // span_text() keeps working on the items returned.
    Vec<TokenStream> expand() { return split_items(impl_enum(std::move(model))); }
    std::string span_text(Span span) const { return parsed.text(span); }
};

TEST(ExpandEnum, WorkedExampleLoadError) {
    EnumModel e(
        "enum LoadError<E> {"
        "    #[error(\"read failed\")] Read { #[from] source: std::io::Error },"
        "    #[error(transparent)] Inner(E),"
        "    #[error(\"empty\")] Empty"
        "}");
    // `E` gets its bounds from the transparent variant alone: Error in the first impl and Display
    // in the second. `Read` holds a concrete type and adds no bound. The transparent arm asks the
    // inner error for its own source instead of returning the inner error, while `Read` returns
    // its field. Only `Read` has `#[from]`, so there is one From impl, and it repeats none of the
    // inferred bounds.
    EXPECT_EQ(
        texts(e.expand()),
        expected_all({
            "#[allow(unused_qualifications)] #[automatically_derived]"
            "impl<E> std::error::Error for LoadError<E>"
            "where E: std::error::Error, Self: ::core::fmt::Debug + ::core::fmt::Display {"
            "    fn source(&self) -> ::core::option::Option<&(dyn std::error::Error + 'static)> {"
            "        use faultline::__private::AsDynError as _;"
            "        #[allow(deprecated)]"
            "        match self {"
            "            LoadError::Read {source: source, ..} => ::core::option::Option::Some(source.as_dyn_error()),"
            "            LoadError::Inner {0: transparent} => std::error::Error::source(transparent.as_dyn_error()),"
            "            LoadError::Empty {..} => ::core::option::Option::None,"
            "        }"
            "    }"
            "}",
            "#[allow(unused_qualifications)] #[automatically_derived]"
            "impl<E> ::core::fmt::Display for LoadError<E> where E: ::core::fmt::Display {"
            "    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
            "        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]"
            "        match self {"
            "            LoadError::Read {source} => __formatter.write_str(\"read failed\"),"
            "            LoadError::Inner (_0) => ::core::fmt::Display::fmt(_0, __formatter),"
            "            LoadError::Empty {} => __formatter.write_str(\"empty\"),"
            "        }"
            "    }"
            "}",
            "#[allow(unused_qualifications)] #[automatically_derived]"
            "impl<E> ::core::convert::From<std::io::Error> for LoadError<E> {"
            "    #[allow(deprecated)]"
            "    fn from(source: std::io::Error) -> Self { LoadError::Read {source: source,} }"
            "}",
        }));
}

TEST(ExpandEnum, EnumWithoutVariants) {
    // With no variants there are no sources, so the Error impl has an empty body. Display matches
    // on `*self`, because Rust accepts a match without arms on the empty enum itself but not on a
    // reference to it.
    EnumModel e("enum E {}");
    EXPECT_EQ(texts(e.expand()),
              expected_all({
                  "#[allow(unused_qualifications)] #[automatically_derived] impl std::error::Error for E {}",
                  "#[allow(unused_qualifications)] #[automatically_derived]"
                  "impl ::core::fmt::Display for E {"
                  "    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
                  "        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]"
                  "        match *self {}"
                  "    }"
                  "}",
              }));
}

TEST(ExpandEnum, EveryArmKind) {
    // Combines the ways a variant can hold a source and a backtrace, marked by attribute or found
    // by field name and type. An optional source is unwrapped differently in the two methods. In
    // source() the `?` returns None at once when `A` holds none. In provide() an `if let` skips
    // just the source, so that the variant's own backtrace is still offered.
    EnumModel e(
        "enum E {"
        "    #[error(\"a\")] A { source: Option<Inner>, backtrace: Backtrace },"
        "    #[error(\"b\")] B { #[source] #[backtrace] source: Inner },"
        "    #[error(\"c\")] C { #[source] cause: Inner, #[backtrace] trace: Backtrace },"
        "    #[error(\"g\")] G { #[source] cause: Inner, trace: Backtrace },"
        "    #[error(transparent)] D(Inner),"
        "    #[error(\"f\")] F { #[backtrace] trace: Option<std::backtrace::Backtrace> },"
        "    #[error(\"u\")] Unit,"
        "}");
    // Two items are expected, since no variant has `#[from]`. The enum has no type parameters, so
    // neither header gets a where clause. Every variant needs an arm in all three matches, and
    // those with nothing to offer get None or an empty block.
    EXPECT_EQ(
        texts(e.expand()),
        expected_all({
            "#[allow(unused_qualifications)] #[automatically_derived]"
            "impl std::error::Error for E {"
            "    fn source(&self) -> ::core::option::Option<&(dyn std::error::Error + 'static)> {"
            "        use faultline::__private::AsDynError as _;"
            "        #[allow(deprecated)]"
            "        match self {"
            "            E::A {source: source, ..} => ::core::option::Option::Some(source.as_ref()?.as_dyn_error()),"
            "            E::B {source: source, ..} => ::core::option::Option::Some(source.as_dyn_error()),"
            "            E::C {cause: source, ..} => ::core::option::Option::Some(source.as_dyn_error()),"
            "            E::G {cause: source, ..} => ::core::option::Option::Some(source.as_dyn_error()),"
            "            E::D {0: transparent} => std::error::Error::source(transparent.as_dyn_error()),"
            "            E::F {..} => ::core::option::Option::None,"
            "            E::Unit {..} => ::core::option::Option::None,"
            "        }"
            "    }"
            "    fn provide<'_request>(&'_request self, request: &mut std::error::Request<'_request>) {"
            "        #[allow(deprecated)]"
            "        match self {"
            // (a) the backtrace found by its type: the source first, then our own.
            "            E::A {backtrace: backtrace, source: source, ..} => {"
            "                use faultline::__private::FaultlineProvide as _;"
            "                if let ::core::option::Option::Some(source) = source { source.faultline_provide(request); "
            "}"
            "                request.provide_ref::<std::backtrace::Backtrace>(backtrace);"
            "            }"
            // (b) one field is both.
            "            E::B {source: source, ..} => {"
            "                use faultline::__private::FaultlineProvide as _;"
            "                source.faultline_provide(request);"
            "            }"
            // (c) a marked backtrace beside a source: only the backtrace.
            "            E::C {trace: backtrace, ..} => { request.provide_ref::<std::backtrace::Backtrace>(backtrace); "
            "}"
            "            E::G {trace: backtrace, cause: source, ..} => {"
            "                use faultline::__private::FaultlineProvide as _;"
            "                source.faultline_provide(request);"
            "                request.provide_ref::<std::backtrace::Backtrace>(backtrace);"
            "            }"
            // (d) no backtrace, the transparent variant included.
            "            E::D {..} => {}"
            "            E::F {trace: backtrace, ..} => {"
            "                if let ::core::option::Option::Some(backtrace) = backtrace {"
            "                    request.provide_ref::<std::backtrace::Backtrace>(backtrace);"
            "                }"
            "            }"
            "            E::Unit {..} => {}"
            "        }"
            "    }"
            "}",
            "#[allow(unused_qualifications)] #[automatically_derived]"
            "impl ::core::fmt::Display for E {"
            "    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
            "        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]"
            "        match self {"
            "            E::A { source, backtrace } => __formatter.write_str(\"a\"),"
            "            E::B { source } => __formatter.write_str(\"b\"),"
            "            E::C { cause, trace } => __formatter.write_str(\"c\"),"
            "            E::G { cause, trace } => __formatter.write_str(\"g\"),"
            "            E::D (_0) => ::core::fmt::Display::fmt(_0, __formatter),"
            "            E::F { trace } => __formatter.write_str(\"f\"),"
            "            E::Unit {} => __formatter.write_str(\"u\"),"
            "        }"
            "    }"
            "}",
        }));
}

// `headers` lists one entry per generated item in output order, so its length also fixes how many
// impls there are.
struct HeaderCase {
    const char* input;
    Vec<const char*> headers;
};

TEST(ExpandEnum, InferredBoundsAndUserWhereClause) {
    // Bounds go on the type that is really used as the error: `Option<Box<T>>` gives a bound on
    // `Box<T>`, and a field of type `u8` gives none. A `#[source]` field needs `'static` as well,
    // because source() returns a `dyn Error + 'static`, while a transparent field does not get it.
    // The `Self` predicate closes the list where the enum has a type parameter, and is absent for
    // the enum that has only a lifetime.
    const HeaderCase CASES[] = {
        {"enum E<T> { #[error(\"a\")] A(u8) }",
         {"#[allow(unused_qualifications)] #[automatically_derived] impl<T> std::error::Error for E<T>"
          "where Self: ::core::fmt::Debug + ::core::fmt::Display",
          "#[allow(unused_qualifications)] #[automatically_derived] impl<T> ::core::fmt::Display for E<T>"}},
        {"enum E<T> { #[error(\"io\")] Io(#[source] Option<Box<T>>) }",
         {"#[allow(unused_qualifications)] #[automatically_derived] impl<T> std::error::Error for E<T>"
          "where Box<T>: std::error::Error + 'static, Self: ::core::fmt::Debug + ::core::fmt::Display",
          "#[allow(unused_qualifications)] #[automatically_derived] impl<T> ::core::fmt::Display for E<T>"}},
        {"enum E<T> { #[error(transparent)] Other(T) }",
         {"#[allow(unused_qualifications)] #[automatically_derived] impl<T> std::error::Error for E<T>"
          "where T: std::error::Error, Self: ::core::fmt::Debug + ::core::fmt::Display",
          "#[allow(unused_qualifications)] #[automatically_derived] impl<T> ::core::fmt::Display for E<T>"
          "where T: ::core::fmt::Display"}},
        // The same generic source twice: one predicate, the bound once.
        {"enum E<T> { #[error(\"a\")] A(#[source] T), #[error(\"b\")] B { source: T } }",
         {"#[allow(unused_qualifications)] #[automatically_derived] impl<T> std::error::Error for E<T>"
          "where T: std::error::Error + 'static, Self: ::core::fmt::Debug + ::core::fmt::Display",
          "#[allow(unused_qualifications)] #[automatically_derived] impl<T> ::core::fmt::Display for E<T>"}},
        // Both bounds on one type, in the order of the variants.
        {"enum E<T> { #[error(transparent)] A(T), #[error(\"b\")] B(#[source] T) }",
         {"#[allow(unused_qualifications)] #[automatically_derived] impl<T> std::error::Error for E<T>"
          "where T: std::error::Error + std::error::Error + 'static, Self: ::core::fmt::Debug + ::core::fmt::Display",
          "#[allow(unused_qualifications)] #[automatically_derived] impl<T> ::core::fmt::Display for E<T>"
          "where T: ::core::fmt::Display"}},
        {"enum E<T> { #[error(\"b\")] B(#[source] T), #[error(transparent)] A(T) }",
         {"#[allow(unused_qualifications)] #[automatically_derived] impl<T> std::error::Error for E<T>"
          "where T: std::error::Error + 'static + std::error::Error, Self: ::core::fmt::Debug + ::core::fmt::Display",
          "#[allow(unused_qualifications)] #[automatically_derived] impl<T> ::core::fmt::Display for E<T>"
          "where T: ::core::fmt::Display"}},
        // The user's clause first; the From impls get it alone.
        {"enum E<T> where T: Clone {"
         "    #[error(\"a\")] A(#[from] T),"
         "    #[error(\"b\")] B(#[from] Option<std::io::Error>),"
         "}",
         {"#[allow(unused_qualifications)] #[automatically_derived] impl<T> std::error::Error for E<T>"
          "where T: Clone, T: std::error::Error + 'static, Self: ::core::fmt::Debug + ::core::fmt::Display",
          "#[allow(unused_qualifications)] #[automatically_derived] impl<T> ::core::fmt::Display for E<T>"
          "where T: Clone",
          "#[allow(unused_qualifications)] #[automatically_derived]"
          "impl<T> ::core::convert::From<T> for E<T> where T: Clone",
          "#[allow(unused_qualifications)] #[automatically_derived]"
          "impl<T> ::core::convert::From<std::io::Error> for E<T> where T: Clone"}},
        // An enum-level transparent marker reaches every variant.
        {"#[error(transparent)] enum E<T> { A(T), B(Inner) }",
         {"#[allow(unused_qualifications)] #[automatically_derived] impl<T> std::error::Error for E<T>"
          "where T: std::error::Error, Self: ::core::fmt::Debug + ::core::fmt::Display",
          "#[allow(unused_qualifications)] #[automatically_derived] impl<T> ::core::fmt::Display for E<T>"
          "where T: ::core::fmt::Display"}},
        // No display anywhere: the user writes Display.
        {"enum E<'a> { A(#[source] &'a Inner), B }",
         {"#[allow(unused_qualifications)] #[automatically_derived] impl<'a> std::error::Error for E<'a>"}},
    };
    for (const auto& c : CASES) {
        // A fresh model for each row, because expand() uses it up.
        EnumModel e(c.input);
        EXPECT_EQ(headers(e.expand()), expected_all(c.headers)) << c.input;
    }
}

TEST(ExpandEnum, FromImplForOptionalSource) {
    EnumModel e(
        "enum E<T> { #[error(\"a\")] A(#[from] Option<std::io::Error>, #[backtrace] Trace), #[error(\"b\")] "
        "B(#[source] T) }");
    Vec<TokenStream> items = e.expand();
    // The Error and Display impls come first, so the From impl is index 2.
    ASSERT_EQ(items.size(), 3u);
    // The argument is the type inside the Option, and the body wraps it in Some again, so that `?`
    // works on a plain io error. Tuple fields are initialised by index, `0:` and `1:`. The
    // backtrace is captured on the spot and passed through From::from, which lets the field have a
    // type other than Backtrace, as `Trace` here.
    EXPECT_EQ(text(items[2]),
              expected("#[allow(unused_qualifications)] #[automatically_derived]"
                       "impl<T> ::core::convert::From<std::io::Error> for E<T> {"
                       "    #[allow(deprecated)]"
                       "    fn from(source: std::io::Error) -> Self {"
                       "        E::A {"
                       "            0: ::core::option::Option::Some(source),"
                       "            1: ::core::convert::From::from(std::backtrace::Backtrace::capture()),"
                       "        }"
                       "    }"
                       "}"));
}

TEST(ExpandEnum, DisplayBoundsAndImportAcrossVariants) {
    EnumModel e("enum E<T, U> { #[error(\"a\")] A { x: T, y: U }, #[error(\"b\")] B(U, T), #[error(\"c\")] C }");
    ASSERT_EQ(e.model.variants.size(), 3u);
    // The bounds are filled in by hand as pairs of a field index and a trait. In `A`, field 1 is
    // `y: U`, so `U` needs Debug.
    e.model.variants[0].attrs.display->placeholder_bounds = {{1, Trait::Debug}};
    // In `B(U, T)` the positions are swapped: field 1 is `T` and field 0 is `U`. Taken in order
    // the pairs give `U: Debug`, `T: Display`, `U: Display` and `U: Debug` again. Each type keeps
    // the place where it was first seen, and the repeated bound is dropped, hence `U: Debug +
    // Display, T: Display`.
    e.model.variants[1].attrs.display->placeholder_bounds = {
        {1, Trait::Display}, {0, Trait::Display}, {0, Trait::Debug}};
    // Set on one variant of three, which must be enough to bring the import into the method they
    // share.
    e.model.variants[1].attrs.display->uses_as_display = true;
    Vec<TokenStream> items = e.expand();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(
        headers(items)[1],
        expected("#[allow(unused_qualifications)] #[automatically_derived] impl<T, U> ::core::fmt::Display for E<T, U>"
                 "where U: ::core::fmt::Debug + ::core::fmt::Display, T: ::core::fmt::Display"));
    const TokenStream* body = fn_body(items[1], "fmt");
    ASSERT_NE(body, nullptr);
    // The import stands first in the body and is eleven trees long, counting each `::` as two. The
    // copy is cut to that length, which leaves the match out of the comparison.
    TokenStream import(*body);
    import.trees.resize(11);
    EXPECT_EQ(text(import), expected("use faultline::__private::AsDisplay as _;"));
}

// One arm of the method `name`: the tokens from the variant name through the arm's end.
TokenStream arm_of(const TokenStream& item, const char* method, const char* variant) {
    // Gives an empty stream when the method is missing or has no body, so the caller's text
    // comparison fails instead of an index going out of range.
    const TokenStream* body = fn_body(item, method);
    if (!body || body->empty()) return {};
    // The match is the last thing in the body, and its arms are the content of the final brace
    // group.
    const TokenStream& arms = body->trees.back().stream();
    TokenStream arm;
    bool inside = false;
    for (std::size_t i = 0; i < arms.size(); ++i) {
        const TokenTree& t = arms.trees[i];
        // The name counts only right after a colon, as in `E::A`, where it sits at index 3 at the
        // earliest.
        if (!inside && t.is_ident(variant) && i >= 3 && arms.trees[i - 1].is_punct(':')) inside = true;
        if (!inside) continue;
        arm.push(t);
        // An arm ends at its comma or, when its body is a block, with the block. The pattern is a
        // brace group too, but it is the second tree of the arm, so the size test lets it pass:
        // for `A {..} => {..}` the arm ends at the fifth tree.
        if (t.is_punct(',') || (t.is_group() && t.delim == Delimiter::Brace && arm.size() > 2)) break;
    }
    return arm;
}

// One entry per tree at this level, with `-` for tokens that have the call-site span. A group
// shows the span of the group itself; its content needs another call on its stream.
Vec<std::string> span_texts(const EnumModel& e, const TokenStream& stream) {
    Vec<std::string> result;
    for (const TokenTree& t : stream.trees) result.push_back(t.span == CALL_SITE ? "-" : e.span_text(t.span));
    return result;
}

TEST(ExpandEnum, TransparentArmSpans) {
    EnumModel e("enum E { #[error(transparent)] D { inner: Inner } }");
    Vec<TokenStream> items = e.expand();
    const TokenStream* body = fn_body(items.at(0), "source");
    ASSERT_NE(body, nullptr);
    const TokenStream& arms = body->trees.back().stream();
    // Compares the tokens before their spans, as the fixed indices below hold only for this exact
    // arm.
    ASSERT_EQ(text(arms),
              expected("E::D {inner: transparent} => std::error::Error::source(transparent.as_dyn_error()),"));
    // Index 4 is the pattern, after `E`, two colons and `D`. Its field name keeps the user's span,
    // while the colon and the new binding are call-site tokens.
    EXPECT_EQ(span_texts(e, arms.trees[4].stream()), (Vec<std::string>{"inner", "-", "-"}));
    // `std :: error :: Error :: source (...)`, between `=>` and the arm's comma; inside it
    // the binding `transparent` is the pattern's own call-site token.
    for (std::size_t i = 7; i + 1 < arms.size(); ++i) {
        // The expression starts at index 7, behind the two characters of `=>`. Its tokens point at
        // the word `transparent` in the attribute, so an error the compiler finds in this call,
        // such as an inner type that is no error, shows up there.
        EXPECT_EQ(e.span_text(arms.trees[i].span), "transparent") << i;
        if (arms.trees[i].is_group()) {
            for (const TokenTree& t : arms.trees[i].stream().trees)
                EXPECT_EQ(e.span_text(t.span), t.is_ident("transparent") ? "<call site>" : "transparent");
        }
    }
}

TEST(ExpandEnum, SourceArmSpans) {
    EnumModel e("enum E { #[error(\"a\")] A { #[source] cause: Option<Inner> } }");
    Vec<TokenStream> items = e.expand();
    const TokenStream* body = fn_body(items.at(0), "source");
    ASSERT_NE(body, nullptr);
    const TokenStream& arms = body->trees.back().stream();
    ASSERT_EQ(text(arms),
              expected("E::A {cause: source, ..} => ::core::option::Option::Some(source.as_ref()?.as_dyn_error()),"));
    // The last tree is the arm's comma and the one before it the parenthesised argument of Some.
    const TokenTree& some = arms.trees[arms.size() - 2];
    ASSERT_TRUE(some.is_group());
    // `source` with the pattern's call-site span, `.as_ref()?` at the member, the call at `#[source]`.
    EXPECT_EQ(span_texts(e, some.stream()),
              (Vec<std::string>{"-", "cause", "cause", "cause", "cause", "source", "source", "source"}));
}

TEST(ExpandEnum, OptionalSourceProvideSpans) {
    // The field is optional and stands beside a backtrace found by its type, which is what brings
    // the `if let` into provide().
    EnumModel e("enum E { #[error(\"a\")] A { #[source] cause: Option<Inner>, trace: Backtrace } }");
    Vec<TokenStream> items = e.expand();
    const TokenStream* body = fn_body(items.at(0), "provide");
    ASSERT_NE(body, nullptr);
    const TokenStream& arms = body->trees.back().stream();
    ASSERT_EQ(arms.size(), 8u);  // E :: A {..} = > {..}
    const TokenStream& arm_body = arms.trees[7].stream();
    ASSERT_EQ(text(arm_body),
              expected("use faultline::__private::FaultlineProvide as _;"
                       "if let ::core::option::Option::Some(source) = source { source.faultline_provide(request); }"
                       "request.provide_ref::<std::backtrace::Backtrace>(backtrace);"));
    // `if let :: core :: option :: Option :: Some (source) = source {...}` after the import.
    TokenStream if_let(arm_body);
    // Drops the eleven trees of the import, then keeps the eighteen of the `if let`, from `if` at
    // 0 to its block at 17. The argument of `Some` is at 14 and the matched `source` at 16.
    if_let.trees.erase(if_let.trees.begin(), if_let.trees.begin() + 11);
    if_let.trees.resize(18);
    Vec<std::string> want;
    for (int i = 0; i < 18; ++i) want.push_back("cause");
    want[16] = "-";  // the `source` matched on is the pattern's binding
    EXPECT_EQ(span_texts(e, if_let), want);
    // This `source` is a second binding, made by the `if let`. It carries the field's span, and so
    // does its use inside the block, unlike the outer binding at index 16.
    EXPECT_EQ(span_texts(e, if_let.trees[14].stream()), (Vec<std::string>{"cause"}));
    // `source . faultline_provide (request) ;` inside the block: only `request` is call-site.
    const TokenStream& block = if_let.trees[17].stream();
    EXPECT_EQ(span_texts(e, block), (Vec<std::string>{"cause", "cause", "cause", "cause", "cause"}));
    EXPECT_EQ(span_texts(e, block.trees[3].stream()), (Vec<std::string>{"-"}));
}

TEST(ExpandEnum, PlainSourceProvideSpans) {
    // One field is both source and backtrace and is not optional, so the arm calls
    // faultline_provide directly without an `if let`.
    EnumModel e("enum E { #[error(\"a\")] A { #[source] #[backtrace] cause: Inner } }");
    Vec<TokenStream> items = e.expand();
    TokenStream arm = arm_of(items.at(0), "provide", "A");
    ASSERT_EQ(text(arm), expected("A {cause: source, ..} => {"
                                  "    use faultline::__private::FaultlineProvide as _;"
                                  "    source.faultline_provide(request);"
                                  "}"));
    // The arm's last tree is its block. Without the import's eleven trees, what remains is the one
    // statement `source.faultline_provide(request);` in five trees, with the argument list at
    // index 3.
    TokenStream call(arm.trees.back().stream());
    call.trees.erase(call.trees.begin(), call.trees.begin() + 11);
    // `source` and `request` are the call-site bindings; the rest points at the field.
    EXPECT_EQ(span_texts(e, call), (Vec<std::string>{"-", "cause", "cause", "cause", "cause"}));
    EXPECT_EQ(span_texts(e, call.trees[3].stream()), (Vec<std::string>{"-"}));
}

}  // namespace
}  // namespace faultline

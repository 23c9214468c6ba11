#include "fmt.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "parse_results.hpp"
#include "syntax/parse.hpp"
#include "testkit.hpp"

namespace faultline {
namespace {

using Bounds = FlatSet<Pair<std::size_t, Trait>>;

// The owner's fields: a name per named field, or `positional` unnamed ones.
struct Owner {
    Vec<std::string> named;
    std::uint32_t positional = 0;
};

Vec<Field> fields_of(const Owner& owner, Span container = 77) {
    Vec<Field> fields;
    for (const std::string& name : owner.named) {
        Field f;
        f.member.ident = testkit::tokens(name).trees.at(0);
        // Apart from the literal's span, so that a test can tell whose span a token took.
        f.member.ident->span = static_cast<Span>(200 + fields.size());
        fields.push_back(f);
    }
    for (std::uint32_t i = 0; i < owner.positional; ++i) {
        Field f;
        f.member.index = i;
        f.member.span = container;
        fields.push_back(f);
    }
    return fields;
}

// A record as the attribute parser leaves it: `format` is the literal as written,
// `arguments` the tokens after it.
Display parsed(const std::string& format, const std::string& arguments) {
    Display d;
    d.format_string = testkit::tokens(format).trees.at(0);
    d.arguments = testkit::tokens(arguments);
    d.needs_write_macro = !d.arguments.empty();
    return d;
}

std::string value_of(const Display& d) {
    Result<Str> v = syntax::string_value(d.format_string);
    return v.ok() ? v.value() : "<not a string literal>";
}

void collect_spans(const TokenStream& s, Vec<Span>& out) {
    for (const TokenTree& t : s.trees) {
        out.push_back(t.span);
        if (t.is_group()) {
            out.push_back(t.open);
            out.push_back(t.close);
            collect_spans(t.stream(), out);
        }
    }
}

struct RewriteCase {
    const char* format;
    const char* arguments;
    Owner owner;
    const char* format_after;     // value of the new literal
    const char* arguments_after;  // canonical text
    Bounds bounds;
    bool as_display;
};

class FmtRewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(FmtRewrite, RewritesFormatStringAndArguments) {
    const RewriteCase& c = GetParam();
    Display d = parsed(c.format, c.arguments);
    const Span literal_span = d.format_string.span;
    const std::size_t original_arguments = d.arguments.size();
    const Vec<Field> fields = fields_of(c.owner);
    expand_shorthand(d, fields);

    EXPECT_EQ(value_of(d), c.format_after);
    EXPECT_EQ(d.format_string.span, literal_span);
    EXPECT_EQ(to_text(d.arguments), testkit::canon(c.arguments_after));
    EXPECT_EQ(d.placeholder_bounds, c.bounds);
    EXPECT_EQ(d.uses_as_display, c.as_display);
    EXPECT_TRUE(d.needs_write_macro);

    // What the user wrote keeps its spans; a generated binding of a field (the token after
    // `=`) takes the field's span, every other generated token the literal's.
    ASSERT_GE(d.arguments.size(), original_arguments);
    TokenStream original = testkit::tokens(c.arguments);
    for (std::size_t i = 0; i < original_arguments; ++i) EXPECT_EQ(d.arguments.trees[i].span, original.trees[i].span);
    for (std::size_t i = original_arguments; i < d.arguments.size(); ++i) {
        const TokenTree& t = d.arguments.trees[i];
        Span want = literal_span;
        if (i > original_arguments && d.arguments.trees[i - 1].is_punct('=')) {
            for (const Field& f : fields) {
                std::string binding =
                    f.member.named() ? std::string(f.member.ident->ident_text()) : "_" + std::to_string(f.member.index);
                if (binding == t.ident_text()) want = member_span(f.member);
            }
        }
        Vec<Span> spans;
        collect_spans(TokenStream({t}), spans);
        for (Span s : spans) EXPECT_EQ(s, want) << to_text(t);
    }
}

INSTANTIATE_TEST_SUITE_P(
    WorkedRewritings, FmtRewrite,
    ::testing::Values(
        RewriteCase{R"("failed: {reason}")",
                    "",
                    {{"reason"}},
                    "failed: {reason}",
                    ", reason = reason.as_display()",
                    {{0, Trait::Display}},
                    true},
        RewriteCase{R"("{0:?} at {1}")",
                    "",
                    {{}, 2},
                    "{_0:?} at {_1}",
                    ", _0 = _0, _1 = _1.as_display()",
                    {{0, Trait::Debug}, {1, Trait::Display}},
                    true},
        RewriteCase{
            R"("{code:#x}")", "", {{"name", "code"}}, "{code:#x}", ", code = code", {{1, Trait::LowerHex}}, false},
        RewriteCase{R"("{r#type}")",
                    "",
                    {{"r#type"}},
                    "{r_type}",
                    ", r_type = r#type.as_display()",
                    {{0, Trait::Display}},
                    true},
        RewriteCase{R"("{n} {n:?}")",
                    "",
                    {{"n"}},
                    "{n} {n:?}",
                    ", n = n.as_display()",
                    {{0, Trait::Debug}, {0, Trait::Display}},
                    true},
        RewriteCase{R"("{x}")", ", x = self.y()", {{"x", "y"}}, "{x}", ", x = self.y()", {{0, Trait::Display}}, false},
        RewriteCase{R"("{0}")", ", msg", {{"name"}}, "{0}", ", msg", {}, false},
        RewriteCase{R"("{other}")", "", {{"name"}}, "{other}", ", other = other", {}, false},
        RewriteCase{R"("{{literal}}")", "", {{"x"}}, "{{literal}}", "", {}, false}));

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, FmtRewrite,
    ::testing::Values(
        // Only the name right after `{` is examined; the format spec's last character picks the trait.
        RewriteCase{R"("{v:>width$}")",
                    ", width = 8",
                    {{"v"}},
                    "{v:>width$}",
                    ", width = 8, v = v",
                    {{0, Trait::Display}},
                    false},
        RewriteCase{R"("{v:>8}{v:}")", "", {{"v"}}, "{v:>8}{v:}", ", v = v", {{0, Trait::Display}}, false},
        RewriteCase{R"("{v:08.3e}")", "", {{"v"}}, "{v:08.3e}", ", v = v", {{0, Trait::LowerExp}}, false},
        RewriteCase{R"("{v:#?}{v:x?}")", "", {{"v"}}, "{v:#?}{v:x?}", ", v = v", {{0, Trait::Debug}}, false},
        RewriteCase{R"("{v:#010b}")", "", {{"v"}}, "{v:#010b}", ", v = v", {{0, Trait::Binary}}, false},
        RewriteCase{R"("{v:o}{v:X}{v:p}{v:E}")",
                    "",
                    {{"v"}},
                    "{v:o}{v:X}{v:p}{v:E}",
                    ", v = v",
                    {{0, Trait::Octal}, {0, Trait::UpperHex}, {0, Trait::Pointer}, {0, Trait::UpperExp}},
                    false},
        // Leading zeros name the same field; the binding has none.
        RewriteCase{R"("{007}")", "", {{}, 8}, "{_7}", ", _7 = _7.as_display()", {{7, Trait::Display}}, true},
        RewriteCase{R"("{007}")", ", a", {{}, 2}, "{007}", ", a", {}, false},
        // A number that names no field is one of the macro's own positional arguments.
        RewriteCase{R"("{2} {0}")",
                    ", extra",
                    {{}, 2},
                    "{2} {_0}",
                    ", extra, _0 = _0.as_display()",
                    {{0, Trait::Display}},
                    true},
        RewriteCase{R"("{4294967295}")", "", {{}, 1}, "{4294967295}", "", {}, false},
        // The first occurrence decides about `as_display()`.
        RewriteCase{
            R"("{n:?} {n}")", "", {{"n"}}, "{n:?} {n}", ", n = n", {{0, Trait::Debug}, {0, Trait::Display}}, false},
        RewriteCase{R"("{0:x} {0:?} {0}")",
                    "",
                    {{}, 1},
                    "{_0:x} {_0:?} {_0}",
                    ", _0 = _0",
                    {{0, Trait::Debug}, {0, Trait::Display}, {0, Trait::LowerHex}},
                    false},
        // A trailing comma is not doubled, and only the first generated argument relies on it.
        RewriteCase{R"("{a} {b}")",
                    ", c,",
                    {{"a", "b"}},
                    "{a} {b}",
                    ", c, a = a.as_display(), b = b.as_display()",
                    {{0, Trait::Display}, {1, Trait::Display}},
                    true},
        RewriteCase{R"("{a}")", ", f(x,)", {{"a"}}, "{a}", ", f(x,), a = a.as_display()", {{0, Trait::Display}}, true},
        // A name the user gave keeps its placeholder, gets no second argument, and still bounds
        // the field.
        RewriteCase{R"("{code:?}")", ", code = 1", {{"code"}}, "{code:?}", ", code = 1", {{0, Trait::Debug}}, false},
        RewriteCase{R"("{r#type}")",
                    ", r#type = 1",
                    {{"r#type"}},
                    "{r_type}",
                    ", r#type = 1, r_type = r#type.as_display()",
                    {{0, Trait::Display}},
                    true},
        // Placeholders that start with anything else are copied as they stand.
        RewriteCase{R"("{:?} { x} {} {x}")",
                    ", a, b, c",
                    {{"x"}},
                    "{:?} { x} {} {x}",
                    ", a, b, c, x = x.as_display()",
                    {{0, Trait::Display}},
                    true},
        // A name is an identifier beyond ASCII too: XID_Start or `_`, then XID_Continue.
        RewriteCase{R"("{é} {x}")", "", {{"x"}}, "{é} {x}", ", é = é, x = x.as_display()", {{0, Trait::Display}}, true},
        RewriteCase{R"("{größe} [{größe:>5}] {_ñ:?}")",
                    "",
                    {{"größe", "_ñ"}},
                    "{größe} [{größe:>5}] {_ñ:?}",
                    ", größe = größe.as_display(), _ñ = _ñ",
                    {{0, Trait::Display}, {1, Trait::Debug}},
                    true},
        RewriteCase{R"("{ключ}{名前:?}")",
                    "",
                    {{"ключ", "名前"}},
                    "{ключ}{名前:?}",
                    ", ключ = ключ.as_display(), 名前 = 名前",
                    {{0, Trait::Display}, {1, Trait::Debug}},
                    true},
        // A combining mark continues a name but cannot start one; `€` is no identifier character.
        RewriteCase{R"("{e\u{301}} {\u{301}e} {€} {x€}")",
                    "",
                    {{"x"}},
                    "{e\u0301} {\u0301e} {€} {x€}",
                    ", e\u0301 = e\u0301, x = x",
                    {{0, Trait::Display}},
                    false},
        // Escapes are resolved before the scan and made again for the new literal.
        RewriteCase{R"("tab\t{x}\n\"q\"")",
                    "",
                    {{"x"}},
                    "tab\t{x}\n\"q\"",
                    ", x = x.as_display()",
                    {{0, Trait::Display}},
                    true},
        RewriteCase{R"(r"raw {x}")", "", {{"x"}}, "raw {x}", ", x = x.as_display()", {{0, Trait::Display}}, true},
        // Text that cannot become an identifier is left for the compiler to report.
        RewriteCase{R"("{r#} {x}")", "", {{"x"}}, "{r#} {x}", ", x = x.as_display()", {{0, Trait::Display}}, true},
        RewriteCase{R"("{r#self}")", "", {{"x"}}, "{r#self}", "", {}, false},
        RewriteCase{R"("{r#_}{r#9}")", "", {{"x"}}, "{r#_}{r#9}", "", {}, false},
        // Keywords are accepted as plain names; `r` alone is an ordinary name.
        RewriteCase{R"("{self} {r}")",
                    "",
                    {{"r"}},
                    "{self} {r}",
                    ", self = self, r = r.as_display()",
                    {{0, Trait::Display}},
                    true},
        // A placeholder naming no field needs no closing brace.
        RewriteCase{R"("{other")", "", {{"x"}}, "{other", ", other = other", {}, false},
        RewriteCase{R"("a }} b")", "", {{"x"}}, "a }} b", "", {}, false}));

struct StopCase {
    const char* format;
    Owner owner;
};

class FmtStopEarly : public ::testing::TestWithParam<StopCase> {};

// The compiler reports these when it expands the write macro, so the record keeps what the
// user wrote; only the choice of the write macro changes.
TEST_P(FmtStopEarly, KeepsParsedRecord) {
    const StopCase& c = GetParam();
    Display d = parsed(c.format, ", a");
    d.uses_as_display = true;
    d.placeholder_bounds = {{5, Trait::Octal}};
    Display before = d;
    expand_shorthand(d, fields_of(c.owner));
    EXPECT_EQ(to_text(d.format_string), to_text(before.format_string));
    EXPECT_EQ(d.format_string.span, before.format_string.span);
    EXPECT_EQ(to_text(d.arguments), to_text(before.arguments));
    EXPECT_TRUE(d.uses_as_display);
    EXPECT_EQ(d.placeholder_bounds, before.placeholder_bounds);
    EXPECT_TRUE(d.needs_write_macro);
}

TEST_P(FmtStopEarly, RaisesWriteMacroWithoutArguments) {
    const StopCase& c = GetParam();
    Display d = parsed(c.format, "");
    ASSERT_FALSE(d.needs_write_macro);
    expand_shorthand(d, fields_of(c.owner));
    EXPECT_TRUE(d.needs_write_macro);
    EXPECT_EQ(to_text(d.format_string), testkit::canon(c.format));
    EXPECT_TRUE(d.arguments.empty());
}

INSTANTIATE_TEST_SUITE_P(Malformed, FmtStopEarly,
                         ::testing::Values(StopCase{R"("oops {")", {{"x"}}}, StopCase{R"("{x} oops {")", {{"x"}}},
                                           StopCase{R"("{4294967296}")", {{}, 1}},
                                           StopCase{R"("{x} {99999999999999999999}")", {{"x"}}},
                                           StopCase{R"("{x")", {{"x"}}}, StopCase{R"("{0:?")", {{}, 1}},
                                           StopCase{R"("{x} {y:?")", {{"x", "y"}}}));

// Placeholders find their fields the same way whether the owner has few fields (searched in
// order) or many (through an index): the first of a repeated name, raw names, positions.
struct MemberCase {
    const char* format;
    Owner owner;  // ten more fields are added behind these for the second run
    const char* format_after;
    const char* arguments_after;
    Bounds bounds;
};

class FmtMembers : public ::testing::TestWithParam<MemberCase> {};

TEST_P(FmtMembers, SameAmongFewAndManyFields) {
    const MemberCase& c = GetParam();
    Owner many = c.owner;
    if (many.named.empty())
        many.positional += 10;
    else
        for (int i = 0; i < 10; ++i) many.named.push_back("pad" + std::to_string(i));
    const Owner* owners[] = {&c.owner, &many};
    for (const Owner* owner : owners) {
        SCOPED_TRACE(owner == &many ? "many fields" : "few fields");
        Display d = parsed(c.format, "");
        expand_shorthand(d, fields_of(*owner));
        EXPECT_EQ(value_of(d), c.format_after);
        EXPECT_EQ(to_text(d.arguments), testkit::canon(c.arguments_after));
        EXPECT_EQ(d.placeholder_bounds, c.bounds);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, FmtMembers,
    ::testing::Values(MemberCase{R"("{b} {r#type:?} {a} {c}")",
                                 {{"a", "r#type", "b", "a"}},
                                 "{b} {r_type:?} {a} {c}",
                                 ", b = b.as_display(), r_type = r#type, a = a.as_display(), c = c",
                                 {{0, Trait::Display}, {1, Trait::Debug}, {2, Trait::Display}}},
                      MemberCase{R"("{type} {a}")",
                                 {{"r#type", "a"}},
                                 "{type} {a}",
                                 ", type = type, a = a.as_display()",
                                 {{1, Trait::Display}}},
                      MemberCase{R"("{1} {0:x} {01}")",
                                 {{}, 2},
                                 "{_1} {_0:x} {_1}",
                                 ", _1 = _1.as_display(), _0 = _0",
                                 {{0, Trait::LowerHex}, {1, Trait::Display}}}));

TEST(FmtWriteMacro, PlainTextStaysOnWriteStr) {
    Display d = parsed(R"("plain \"text\"")", "");
    const Span span = d.format_string.span;
    expand_shorthand(d, fields_of({{"x"}}));
    EXPECT_FALSE(d.needs_write_macro);
    EXPECT_EQ(value_of(d), "plain \"text\"");
    EXPECT_EQ(d.format_string.span, span);
    EXPECT_TRUE(d.arguments.empty());
    EXPECT_FALSE(d.uses_as_display);
    EXPECT_TRUE(d.placeholder_bounds.empty());
}

TEST(FmtWriteMacro, ClosingBraceAloneNeedsWriteMacro) {
    Display d = parsed(R"("a }} b")", "");
    expand_shorthand(d, {});
    EXPECT_TRUE(d.needs_write_macro);
    EXPECT_EQ(value_of(d), "a }} b");
    EXPECT_TRUE(d.arguments.empty());
}

TEST(FmtWriteMacro, ArgumentsKeepWriteMacro) {
    Display d = parsed(R"("plain")", ", x");
    expand_shorthand(d, {});
    EXPECT_TRUE(d.needs_write_macro);
    EXPECT_EQ(to_text(d.arguments), testkit::canon(", x"));
}

// The binding must resolve to the one the field pattern makes, so it takes the field's span
// (a named field's identifier, a positional field's member span); everything else the
// rewriting adds carries the literal's.
TEST(FmtBinding, BindingTakesTheFieldsSpanTheRestTheLiterals) {
    Display d = parsed(R"("{a}{0}")", "");
    Vec<Field> fields = fields_of({{"a"}});
    fields[0].member.ident->span = 77;
    Field positional;
    positional.member.index = 0;
    positional.member.span = 99;
    fields.push_back(positional);
    const Span span = d.format_string.span;
    expand_shorthand(d, fields);
    EXPECT_EQ(value_of(d), "{a}{_0}");
    EXPECT_EQ(to_text(d.arguments), testkit::canon(", a = a.as_display(), _0 = _0.as_display()"));
    EXPECT_EQ(d.placeholder_bounds, (Bounds{{0, Trait::Display}, {1, Trait::Display}}));
    ASSERT_EQ(d.arguments.size(), 14u);
    for (std::size_t i = 0; i < d.arguments.size(); ++i) {
        const TokenTree& t = d.arguments.trees[i];
        Span want = i == 3 ? 77 : i == 10 ? 99 : span;
        EXPECT_EQ(t.span, want) << i << ": " << to_text(t);
    }
}

// A record as the attribute parser makes it from `attribute_arguments` (the literal and
// what follows it), shorthand positions included.
Display captured(const testkit::Source& source) {
    Display d;
    d.format_string = source.lexed.tokens.trees.at(0);
    TokenStream rest;
    rest.trees.assign(source.lexed.tokens.trees.begin() + 1, source.lexed.tokens.trees.end());
    TokenBuffer buffer(rest);
    Parser parser(buffer.begin());
    Result<TokenStream> arguments = parse_token_expr(parser, false, &d.shorthands);
    if (!arguments.ok()) throw std::runtime_error(arguments.error().message);
    d.arguments = std::move(arguments).value();
    d.needs_write_macro = !d.arguments.empty();
    return d;
}

// `.code` written in another macro context than the field must still name the binding the
// field pattern makes, so its identifier takes the field's span; a shorthand that names no
// field, and a `code` that is no shorthand, keep the spans they came with.
TEST(FmtBinding, ShorthandBindingsTakeTheFieldsSpan) {
    testkit::Source named(R"("{}" , .code, f(.code, [.code]), .other, x .code)");
    Display d = captured(named);
    ASSERT_EQ(d.shorthands.size(), 4u);
    Vec<Field> fields = fields_of({{"code"}});
    expand_shorthand(d, fields);
    EXPECT_EQ(to_text(d.arguments), testkit::canon(", code, f(code, [code]), other, x .code"));
    const auto& t = d.arguments.trees;
    const Span field_span = fields[0].member.ident->span;
    EXPECT_EQ(t[1].span, field_span);
    const TokenStream& call = t[4].stream();
    EXPECT_EQ(call.trees[0].span, field_span);
    EXPECT_EQ(call.trees[2].stream().trees[0].span, field_span);
    EXPECT_EQ(named.slice(t[4].span, t[4].span), "(.code, [.code])");
    EXPECT_EQ(named.slice(t[6].span, t[6].span), "other");
    EXPECT_EQ(named.slice(t[10].span, t[10].span), "code");

    testkit::Source positional(R"("{}" , .0, (.1.1), .5)");
    Display p = captured(positional);
    ASSERT_EQ(p.shorthands.size(), 3u);
    expand_shorthand(p, fields_of({{}, 2}, 77));
    EXPECT_EQ(to_text(p.arguments), testkit::canon(", _0, (_1.1), _5"));
    EXPECT_EQ(p.arguments.trees[1].span, 77u);
    const TokenStream& nested = p.arguments.trees[3].stream();
    EXPECT_EQ(nested.trees[0].span, 77u);
    EXPECT_EQ(positional.slice(nested.trees[1].span, nested.trees[1].span), "1.1");
    EXPECT_EQ(positional.slice(p.arguments.trees[5].span, p.arguments.trees[5].span), "5");
}

TEST(FmtIdentifierClasses, XidStartAndContinue) {
    struct Case {
        std::uint32_t c;
        bool start, cont;
    };
    const Case cases[] = {
        {'a', true, true},     {'Z', true, true},      {'_', false, true},       {'7', false, true},
        {'-', false, false},   {0xAA, true, true},     {0xB7, false, true},      {0xD7, false, false},
        {0xDF, true, true},    {0x0301, false, true},  {0x0416, true, true},     {0x200B, false, false},
        {0x203F, false, true}, {0x3000, false, false}, {0x4E00, true, true},     {0x1F600, false, false},
        {0x20000, true, true}, {0xE0100, false, true}, {0x10FFFF, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_xid_start(c.c), c.start) << std::hex << c.c;
        EXPECT_EQ(is_xid_continue(c.c), c.cont) << std::hex << c.c;
    }
}

TEST(FmtBinding, RawArgumentNameIsPlainIdentifier) {
    Display d = parsed(R"("{r#type}")", "");
    expand_shorthand(d, fields_of({{"r#type"}}));
    ASSERT_GE(d.arguments.size(), 4u);
    EXPECT_FALSE(d.arguments.trees[1].raw);
    EXPECT_EQ(d.arguments.trees[1].text, "r_type");
    EXPECT_TRUE(d.arguments.trees[3].raw);
    EXPECT_EQ(d.arguments.trees[3].text, "type");
}

TEST(FmtBinding, RawFieldIsNotThePlainName) {
    // `r#type` and `type` are different members; a placeholder naming neither field gets an
    // argument but no bound.
    Display d = parsed(R"("{type}")", "");
    expand_shorthand(d, fields_of({{"r#type"}}));
    EXPECT_EQ(to_text(d.arguments), testkit::canon(", type = type"));
    EXPECT_TRUE(d.placeholder_bounds.empty());
}

TEST(FmtTakeInt, TakesTheDigitRun) {
    struct Case {
        const char* text;
        const char* digits;
        const char* rest;
    } cases[] = {{"123abc", "123", "abc"}, {"007}", "007", "}"}, {"42", "42", ""},
                 {"x1", "", "x1"},         {"", "", ""},         {"9:?}", "9", ":?}"}};
    for (const Case& c : cases) {
        StrView cursor = c.text;
        EXPECT_EQ(take_int(cursor), c.digits) << c.text;
        EXPECT_EQ(cursor, c.rest) << c.text;
    }
}

TEST(FmtTakeIdent, TakesOneIdentifier) {
    struct Case {
        const char* text;
        const char* ident;  // canonical text
        bool raw;
        const char* rest;
    } cases[] = {{"abc_1:?}", "abc_1", false, ":?}"}, {"r#type}", "r#type", true, "}"}, {"_}", "_", false, "}"},
                 {"self}", "self", false, "}"},       {"r}", "r", false, "}"},          {"x", "x", false, ""},
                 {"r#loop.x}", "r#loop", true, ".x}"}};
    for (const Case& c : cases) {
        StrView cursor = c.text;
        Opt<TokenTree> ident = take_ident(cursor, 42);
        ASSERT_TRUE(ident.has_value()) << c.text;
        EXPECT_EQ(to_text(*ident), c.ident) << c.text;
        EXPECT_EQ(ident->raw, c.raw) << c.text;
        EXPECT_EQ(ident->span, 42u) << c.text;
        EXPECT_EQ(cursor, c.rest) << c.text;
    }
}

TEST(FmtTakeIdent, RefusesTextThatIsNoIdentifier) {
    for (const char* text : {"r#}", "r#", "r#self}", "r#Self", "r#super}", "r#crate", "r#_}", "r#1x}", "1x"}) {
        StrView cursor = text;
        EXPECT_FALSE(take_ident(cursor, 1).has_value()) << text;
        EXPECT_EQ(cursor, text);
    }
}

}  // namespace
}  // namespace faultline

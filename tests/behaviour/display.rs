//! `Display` text built from `#[error(...)]`.

use std::path::{Path, PathBuf};

use faultline::Error;

/// Asserts every `(actual, expected)` pair, naming the failing row.
fn check(cases: &[(String, &str)]) {
    for (row, (actual, expected)) in cases.iter().enumerate() {
        assert_eq!(actual, expected, "row {row}");
    }
}

#[derive(Error, Debug)]
#[error("user {name} owns {count} items")]
struct NamedFields {
    name: String,
    count: u32,
}

#[derive(Error, Debug)]
#[error("pair {0} and {1}")]
struct TupleFields(u8, &'static str);

#[derive(Error, Debug)]
#[error("nothing to see")]
struct UnitStruct;

#[derive(Error, Debug)]
enum Shapes {
    #[error("named {code}: {reason}")]
    Named { code: i32, reason: String },
    #[error("tuple {0}/{1}")]
    Tuple(u16, char),
    #[error("unit")]
    Unit,
}

#[test]
fn structs_and_variants_of_every_shape() {
    check(&[
        (NamedFields { name: "ada".into(), count: 3 }.to_string(), "user ada owns 3 items"),
        (TupleFields(7, "seven").to_string(), "pair 7 and seven"),
        (UnitStruct.to_string(), "nothing to see"),
        (Shapes::Named { code: -2, reason: "gone".into() }.to_string(), "named -2: gone"),
        (Shapes::Tuple(80, 'x').to_string(), "tuple 80/x"),
        (Shapes::Unit.to_string(), "unit"),
    ]);
}

#[derive(Error, Debug)]
#[error("at line {line}")]
enum Located {
    Lex {
        line: u32,
    },
    Parse {
        token: char,
        line: u32,
    },
    #[error("gave up after {0} lines")]
    Eof(u32),
}

#[derive(Error, Debug)]
#[error("value {0}")]
enum AnyValue {
    Int(i64),
    Text(String),
    Pair(char, char),
}

#[derive(Error, Debug)]
#[error("failed")]
enum SameText {
    Empty,
    Tuple(u8),
    Named { n: u8 },
}

#[test]
fn enum_level_format_applies_to_each_variant_with_its_own_fields() {
    let Located::Parse { token, .. } = (Located::Parse { token: ';', line: 0 }) else { unreachable!() };
    assert_eq!(token, ';');
    check(&[
        (Located::Lex { line: 4 }.to_string(), "at line 4"),
        (Located::Parse { token: ';', line: 9 }.to_string(), "at line 9"),
        (Located::Eof(12).to_string(), "gave up after 12 lines"),
        (AnyValue::Int(-5).to_string(), "value -5"),
        (AnyValue::Text("abc".into()).to_string(), "value abc"),
        (AnyValue::Pair('p', 'q').to_string(), "value p"),
        (SameText::Empty.to_string(), "failed"),
        (SameText::Tuple(1).to_string(), "failed"),
        (SameText::Named { n: 2 }.to_string(), "failed"),
    ]);
    // Only the first field of `Pair` is printed; the second is still there.
    if let AnyValue::Pair(_, second) = AnyValue::Pair('p', 'q') {
        assert_eq!(second, 'q');
    }
    if let SameText::Tuple(n) | SameText::Named { n } = SameText::Tuple(1) {
        assert_eq!(n, 1);
    }
}

#[derive(Error, Debug)]
#[error("[{n:+05}] [{n:<6}] [{n:^7}] [{label:>8}] [{label:.2}] [{ratio:.3}] [{ratio:08.2}]")]
struct Specs {
    n: i32,
    label: &'static str,
    ratio: f64,
}

#[derive(Error, Debug)]
#[error("{flags:#x} {flags:X} {flags:#o} {flags:#010b} {big:e} {big:E} {small:.1e}")]
struct Radix {
    flags: u32,
    big: f64,
    small: f64,
}

#[derive(Error, Debug)]
#[error("{0:?} {0} {1:?} {1:#?}")]
struct Debugged(&'static str, Option<u8>);

#[test]
fn format_specs_select_trait_flags_width_and_precision() {
    check(&[
        (
            Specs { n: 42, label: "abcdef", ratio: 1.5 }.to_string(),
            "[+0042] [42    ] [  42   ] [  abcdef] [ab] [1.500] [00001.50]",
        ),
        (Radix { flags: 255, big: 1500.0, small: 0.25 }.to_string(), "0xff FF 0o377 0b11111111 1.5e3 1.5E3 2.5e-1"),
        (Debugged("q\"t", Some(3)).to_string(), "\"q\\\"t\" q\"t Some(3) Some(\n    3,\n)"),
    ]);
}

#[derive(Error, Debug)]
#[error("[{v:>width$}] [{v:<w2$}] [{x:.prec$}]", width = *.w, w2 = 5, prec = 2)]
struct NamedWidth {
    v: String,
    w: usize,
    x: f64,
}

#[derive(Error, Debug)]
#[error("{{literal}} {{{n}}} }}{{")]
struct Escapes {
    n: u8,
}

#[derive(Error, Debug)]
#[error("closing }} only")]
struct OnlyClosing;

#[test]
fn named_width_and_precision_arguments_and_escaped_braces() {
    check(&[
        (NamedWidth { v: "ab".into(), w: 4, x: 1.23456 }.to_string(), "[  ab] [ab   ] [1.23]"),
        (Escapes { n: 7 }.to_string(), "{literal} {7} }{"),
        (OnlyClosing.to_string(), "closing } only"),
    ]);
}

#[derive(Error, Debug)]
#[error("{} of {}", .count, .limit)]
struct DotArgs {
    count: u32,
    limit: u32,
}

#[derive(Error, Debug)]
#[error("{} chars, first {:?}", .name.len(), .name.chars().next())]
struct DotMethods {
    name: String,
}

#[derive(Error, Debug)]
#[error("{}/{}/{}", .1, .0.1, .0.0)]
struct NestedTuple((u8, char), &'static str);

#[derive(Error, Debug)]
#[error("{}-{}", .0, .1 + 1)]
struct DotIndex(u8, u8);

#[derive(Error, Debug)]
#[error("{0} then {}", "positional")]
struct FieldAndPositional(u8);

#[test]
fn dot_shorthand_arguments_name_fields() {
    check(&[
        (DotArgs { count: 3, limit: 10 }.to_string(), "3 of 10"),
        (DotMethods { name: "héllo".into() }.to_string(), "6 chars, first Some('h')"),
        (NestedTuple((3, 'd'), "top").to_string(), "top/d/3"),
        (DotIndex(4, 9).to_string(), "4-10"),
        (FieldAndPositional(1).to_string(), "1 then positional"),
    ]);
}

#[derive(Error, Debug)]
#[error("{code} (raw {raw})", code = self.code * 2, raw = .code)]
struct ShadowedBySelf {
    code: u32,
}

#[derive(Error, Debug)]
#[error("{a} {b}", b = .a + 100)]
struct ShadowedByShorthand {
    a: u32,
    b: u32,
}

#[test]
fn explicit_named_arguments_win_over_fields_of_the_same_name() {
    let shadowed = ShadowedByShorthand { a: 1, b: 2 };
    assert_eq!(shadowed.b, 2);
    check(&[(ShadowedBySelf { code: 21 }.to_string(), "42 (raw 21)"), (shadowed.to_string(), "1 101")]);
}

#[derive(Error, Debug)]
#[error("{} {n}", std::cmp::max::<u32>(*.a, *.b), n = { let x = .a; x + 1 })]
struct GenericCallAndBlock {
    a: u32,
    b: u32,
    n: u32,
}

#[derive(Error, Debug)]
#[error("{} {a}", std::convert::identity::<Result<u32, u8>>(Ok(*.a)).unwrap_or(0), a = 0)]
struct TurbofishWithComma {
    a: u32,
}

#[derive(Error, Debug)]
#[error("{sum} {}", .items.iter().fold(0, |acc, x| acc * 10 + x), sum = .items.iter().map(|x| x * 2).sum::<u32>())]
struct Closures {
    items: Vec<u32>,
    sum: u32,
}

#[derive(Error, Debug)]
#[error(
    "{} {} {kind}",
    if .count > &3 { "many" } else { "few" },
    match .kind { 0 => "zero", _ => "other" },
    kind = if *.kind == 0 { 'z' } else { 'o' },
)]
struct Conditionals {
    count: u32,
    kind: u8,
}

#[derive(Error, Debug)]
#[error("{first} {second}", first = [.a, .b].len(), second = (.a == .b, .a != .b).1)]
struct CompareAndCollections {
    a: u8,
    b: u8,
    first: u8,
    second: u8,
}

#[test]
fn complex_argument_expressions() {
    let call = GenericCallAndBlock { a: 5, b: 8, n: 0 };
    assert_eq!(call.n, 0);
    let closures = Closures { items: vec![1, 2, 3], sum: 0 };
    assert_eq!(closures.sum, 0);
    let compare = CompareAndCollections { a: 1, b: 1, first: 0, second: 0 };
    assert_eq!((compare.first, compare.second), (0, 0));
    check(&[
        (call.to_string(), "8 6"),
        (TurbofishWithComma { a: 9 }.to_string(), "9 0"),
        (closures.to_string(), "12 123"),
        (Conditionals { count: 5, kind: 0 }.to_string(), "many zero z"),
        (Conditionals { count: 2, kind: 7 }.to_string(), "few other o"),
        (compare.to_string(), "2 false"),
    ]);
}

#[derive(Error, Debug)]
#[error("{r#type} and {}", .r#type.len())]
struct RawIdent {
    r#type: String,
}

#[derive(Error, Debug)]
enum RawVariantField {
    #[error("{r#match:?}/{r#fn}")]
    Keywords { r#match: char, r#fn: u8 },
}

#[test]
fn raw_identifier_fields() {
    check(&[
        (RawIdent { r#type: "kind".into() }.to_string(), "kind and 4"),
        (RawVariantField::Keywords { r#match: 'm', r#fn: 2 }.to_string(), "'m'/2"),
    ]);
}

// The user's literals cross the bridge both ways: every kind and form, and one text
// written twice, display as written.
#[derive(Error, Debug)]
enum CopiedLiterals {
    #[error(r#"raw "quoted" {0}"#)]
    Raw(u8),
    #[error("escapes \t\u{e9}\x41 {0}")]
    Escapes(u8),
    #[error("{} {} {} {} {}", 1u8 + 2, b'x', 'y', 2.5f32, "s")]
    Arguments,
    #[error("{:?} {}", b"by", 0x1f_u16)]
    Bytes,
    #[error("{} {} {}", 7, 7, "7")]
    Twice,
}

#[test]
fn literals_of_every_kind_display_as_written() {
    check(&[
        (CopiedLiterals::Raw(5).to_string(), "raw \"quoted\" 5"),
        (CopiedLiterals::Escapes(1).to_string(), "escapes \t\u{e9}A 1"),
        (CopiedLiterals::Arguments.to_string(), "3 120 y 2.5 s"),
        (CopiedLiterals::Bytes.to_string(), "[98, 121] 31"),
        (CopiedLiterals::Twice.to_string(), "7 7 7"),
    ]);
}

#[derive(Error, Debug)]
#[error("cannot open {path}")]
struct OwnedPath {
    path: PathBuf,
}

// `path == ...` at the top level is a comparison, not an argument named
// `path`; mistaking it would leave `{path}` to capture the `PathBuf` itself,
// which has no `Display`.
#[derive(Error, Debug)]
#[error("{path} is root: {}", .path == Path::new("/"))]
struct ComparedPath {
    path: PathBuf,
}

// An explicit `path = ...` after an expression with angle brackets and a
// closure; a second, generated `path` argument would not compile.
#[derive(Error, Debug)]
#[error("{} {path}", <u8 as Into<u16>>::into(*.depth).checked_sub(1).map_or(0, |d| d * 2), path = .path.display())]
struct ExplicitPath {
    depth: u8,
    path: PathBuf,
}

#[derive(Error, Debug)]
#[error("{0} vs {1:?}")]
struct BorrowedPath<'a>(&'a Path, &'a Path);

#[derive(Error, Debug)]
enum PathVariant {
    #[error("missing {path} ({reason})")]
    Missing { path: Box<Path>, reason: &'static str },
}

#[test]
fn path_fields_print_like_display() {
    let here = Path::new("dir/file.txt");
    check(&[
        (OwnedPath { path: PathBuf::from("/etc/app.toml") }.to_string(), "cannot open /etc/app.toml"),
        (ComparedPath { path: PathBuf::from("/") }.to_string(), "/ is root: true"),
        (ComparedPath { path: PathBuf::from("/tmp") }.to_string(), "/tmp is root: false"),
        (ExplicitPath { depth: 4, path: PathBuf::from("a") }.to_string(), "6 a"),
        (BorrowedPath(here, here).to_string(), "dir/file.txt vs \"dir/file.txt\""),
        (PathVariant::Missing { path: Path::new("a/b").into(), reason: "gone" }.to_string(), "missing a/b (gone)"),
    ]);
}

#[derive(Error, Debug)]
#[error("a plain message")]
struct Plain {
    unused_by_display: u8,
}

// rustfmt would drop the commas these two exist for.
#[rustfmt::skip]
#[derive(Error, Debug)]
#[error("trailing comma",)]
struct TrailingComma;

#[rustfmt::skip]
#[derive(Error, Debug)]
#[error("{0}",)]
struct FieldTrailingComma(u8);

#[derive(Error, Debug)]
#[error("{} and {n}", .m,)]
struct ArgumentsTrailingComma {
    m: u8,
    n: u8,
}

#[test]
fn plain_strings_and_trailing_commas() {
    let plain = Plain { unused_by_display: 1 };
    assert_eq!(plain.unused_by_display, 1);
    let trailing = ArgumentsTrailingComma { m: 1, n: 9 };
    check(&[
        (plain.to_string(), "a plain message"),
        (TrailingComma.to_string(), "trailing comma"),
        (FieldTrailingComma(5).to_string(), "5"),
        (trailing.to_string(), "1 and 9"),
    ]);
}

#[derive(Error, Debug)]
#[error("short")]
struct Short;

#[derive(Error, Debug)]
#[error("{0}")]
struct ShortField(&'static str);

#[test]
fn message_is_written_as_is_whatever_the_callers_width() {
    // The width belongs to the outer placeholder; the message is not a
    // single value that could be padded.
    assert_eq!(format!("[{Short:>10}]"), "[short]");
    assert_eq!(format!("[{:>10}]", ShortField("ab")), "[ab]");
}

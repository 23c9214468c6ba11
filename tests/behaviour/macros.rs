//! Error types declared through `macro_rules!`, with the message, the fields,
//! the types or whole attributes passed in by the caller. Tokens from the
//! caller carry the caller's hygiene, and `$t:ty`, `$e:expr` and `$m:meta`
//! fragments arrive wrapped in invisible groups; each type here must behave
//! as the same type written out by hand. Also: field names beyond ASCII.

use std::error::Error as StdError;
use std::io;
use std::path::PathBuf;

use faultline::Error;

fn io_error(text: &str) -> io::Error {
    io::Error::new(io::ErrorKind::NotFound, text.to_string())
}

/// The messages of `error` and of every source under it, outermost first.
fn chain(error: &dyn StdError) -> Vec<String> {
    let mut out = vec![error.to_string()];
    let mut next = error.source();
    while let Some(source) = next {
        out.push(source.to_string());
        next = source.source();
    }
    out
}

// The message comes from the caller, the fields from the macro body.
macro_rules! message_literal {
    ($name:ident, $msg:literal) => {
        #[derive(Debug, Error)]
        #[error($msg)]
        pub struct $name {
            pub code: u32,
            pub note: &'static str,
        }
    };
}

message_literal!(LiteralPlain, "code {code}");
message_literal!(LiteralSpec, "code {code:>4} ({note:?}) {code:#x}");

// The same, as an `$e:expr` fragment: the literal sits in an invisible group.
macro_rules! message_expr {
    ($name:ident, $msg:expr) => {
        #[derive(Debug, Error)]
        #[error($msg)]
        pub struct $name {
            pub code: u32,
        }
    };
}

message_expr!(ExprMessage, "expr {code}");

// Shorthand arguments written by the caller, fields declared by the macro;
// and the reverse: the message in the macro body, the field names passed in.
macro_rules! dotted_arguments {
    ($name:ident, $msg:literal, $($arg:tt)*) => {
        #[derive(Debug, Error)]
        #[error($msg, $($arg)*)]
        pub struct $name {
            pub code: u32,
            pub limit: u32,
        }
    };
}

dotted_arguments!(Dotted, "{} of {}", .code, .limit);
dotted_arguments!(DottedNamed, "{total} ({})", .code * 2, total = .code + .limit);

macro_rules! dotted_positional {
    ($name:ident, $($arg:tt)*) => {
        #[derive(Debug, Error)]
        #[error("{} then {}", $($arg)*)]
        pub struct $name(pub u32, pub (u32, u32));
    };
}

dotted_positional!(DottedTuple, .0, .1.1);

macro_rules! caller_fields {
    ($name:ident { $field:ident: $t:ty }) => {
        #[derive(Debug, Error)]
        #[error("field {} is {}", stringify!($field), .$field)]
        pub struct $name {
            pub $field: $t,
        }
    };
}

caller_fields!(CallerField { width: u32 });

macro_rules! body_message_caller_field {
    ($name:ident { $field:ident: $t:ty }) => {
        #[derive(Debug, Error)]
        #[error("holds {width}")]
        pub struct $name {
            pub $field: $t,
        }
    };
}

body_message_caller_field!(BodyMessage { width: u16 });

// Whole fields, attributes included, from the caller.
macro_rules! whole_fields {
    ($name:ident, $msg:literal, $($field:tt)*) => {
        #[derive(Debug, Error)]
        #[error($msg)]
        pub struct $name {
            $($field)*
        }
    };
}

whole_fields!(AttributeSource, "attribute source", #[source] pub cause: io::Error);
whole_fields!(NamedSource, "named source {detail}", pub detail: u8, pub source: io::Error);
whole_fields!(FromField, "from field", #[from] pub cause: io::Error);

// Types as `$t:ty` fragments.
macro_rules! typed_source {
    ($name:ident, $t:ty) => {
        #[derive(Debug, Error)]
        #[error("typed source")]
        pub struct $name {
            #[source]
            pub cause: $t,
        }
    };
}

typed_source!(OptionalSource, Option<io::Error>);
typed_source!(BoxedSource, Box<dyn StdError + Send + Sync>);
typed_source!(PlainSource, io::Error);

macro_rules! typed_from {
    ($name:ident, $t:ty) => {
        #[derive(Debug, Error)]
        #[error("typed from")]
        pub struct $name(#[from] pub $t);
    };
}

typed_from!(OptionalFrom, Option<io::Error>);
typed_from!(BoxedFrom, Box<dyn StdError + Send + Sync>);

macro_rules! typed_variants {
    ($name:ident, $t:ty) => {
        #[derive(Debug, Error)]
        pub enum $name {
            #[error("maybe")]
            Maybe(#[source] $t),
            #[error("direct")]
            Direct(#[from] Box<dyn StdError + Send + Sync>),
        }
    };
}

typed_variants!(TypedEnum, Option<io::Error>);

// A type parameter seen through the invisible group of `$t:ty`.
macro_rules! generic_source {
    ($name:ident, $t:ty) => {
        #[derive(Debug, Error)]
        #[error("generic")]
        pub struct $name<E> {
            #[source]
            pub cause: $t,
        }
    };
}

generic_source!(GenericSource, Option<E>);

// Whole attributes as `$m:meta`: on the struct, the enum, a variant, a field.
macro_rules! meta_struct {
    ($name:ident, $m:meta) => {
        #[derive(Debug, Error)]
        #[$m]
        pub struct $name {
            pub code: u32,
        }
    };
}

meta_struct!(MetaMessage, error("meta {code}"));

macro_rules! meta_transparent {
    ($name:ident, $m:meta) => {
        #[derive(Debug, Error)]
        #[$m]
        pub struct $name(pub AttributeSource);
    };
}

meta_transparent!(MetaTransparent, error(transparent));

macro_rules! meta_enum {
    ($name:ident, $outer:meta, $field:meta) => {
        #[derive(Debug, Error)]
        #[$outer]
        pub enum $name {
            Plain(u32),
            Converted(#[$field] std::fmt::Error),
        }
    };
}

meta_enum!(MetaEnum, error("enum {0}"), from);

macro_rules! meta_variants {
    ($name:ident, $message:meta, $inner:meta) => {
        #[derive(Debug, Error)]
        pub enum $name {
            #[$message]
            Plain { code: u32 },
            #[$inner]
            Wrapped(AttributeSource),
        }
    };
}

meta_variants!(MetaVariants, error("variant {code}"), error(transparent));

macro_rules! meta_field {
    ($name:ident, $m:meta) => {
        #[derive(Debug, Error)]
        #[error("meta field")]
        pub struct $name {
            #[$m]
            pub cause: io::Error,
        }
    };
}

meta_field!(MetaSource, source);
meta_field!(MetaFrom, from);

// `#[from]` among tokens the caller passes.
macro_rules! from_tokens {
    ($name:ident, $($attr:tt)*) => {
        #[derive(Debug, Error)]
        #[error("from tokens")]
        pub struct $name($($attr)* pub io::Error);
    };
}

from_tokens!(FromTokens, #[from]);

#[test]
fn message_from_the_caller_names_fields_of_the_macro() {
    assert_eq!(LiteralPlain { code: 7, note: "n" }.to_string(), "code 7");
    assert_eq!(LiteralSpec { code: 26, note: "n" }.to_string(), "code   26 (\"n\") 0x1a");
    assert_eq!(ExprMessage { code: 3 }.to_string(), "expr 3");
    assert!(LiteralPlain { code: 7, note: "n" }.source().is_none());
    assert!(ExprMessage { code: 3 }.source().is_none());
}

#[test]
fn dotted_arguments_from_the_caller() {
    assert_eq!(Dotted { code: 2, limit: 9 }.to_string(), "2 of 9");
    assert_eq!(DottedNamed { code: 2, limit: 9 }.to_string(), "11 (4)");
    assert_eq!(DottedTuple(1, (2, 3)).to_string(), "1 then 3");
    assert_eq!(CallerField { width: 12 }.to_string(), "field width is 12");
    assert_eq!(BodyMessage { width: 5 }.to_string(), "holds 5");
    assert!(Dotted { code: 2, limit: 9 }.source().is_none());
}

#[test]
fn fields_and_field_attributes_from_the_caller() {
    let by_attribute = AttributeSource { cause: io_error("gone") };
    assert_eq!(chain(&by_attribute), ["attribute source", "gone"]);

    let by_name = NamedSource { detail: 4, source: io_error("lost") };
    assert_eq!(chain(&by_name), ["named source 4", "lost"]);

    let from = FromField::from(io_error("moved"));
    assert_eq!(chain(&from), ["from field", "moved"]);
    assert_eq!(from.cause.kind(), io::ErrorKind::NotFound);
}

#[test]
fn types_from_ty_fragments() {
    assert_eq!(chain(&OptionalSource { cause: Some(io_error("inner")) }), ["typed source", "inner"]);
    assert_eq!(chain(&OptionalSource { cause: None }), ["typed source"]);
    assert_eq!(chain(&BoxedSource { cause: "boxed".into() }), ["typed source", "boxed"]);
    assert_eq!(chain(&PlainSource { cause: io_error("plain") }), ["typed source", "plain"]);

    let optional = OptionalFrom::from(io_error("opt"));
    assert_eq!(chain(&optional), ["typed from", "opt"]);
    assert!(optional.0.is_some());
    let boxed = BoxedFrom::from(Box::<dyn StdError + Send + Sync>::from("box"));
    assert_eq!(chain(&boxed), ["typed from", "box"]);

    assert_eq!(chain(&TypedEnum::Maybe(Some(io_error("deep")))), ["maybe", "deep"]);
    assert_eq!(chain(&TypedEnum::Maybe(None)), ["maybe"]);
    let direct = TypedEnum::from(Box::<dyn StdError + Send + Sync>::from("direct cause"));
    assert_eq!(chain(&direct), ["direct", "direct cause"]);

    let generic = GenericSource { cause: Some(io_error("generic cause")) };
    assert_eq!(chain(&generic), ["generic", "generic cause"]);
    assert_eq!(chain(&GenericSource::<io::Error> { cause: None }), ["generic"]);
}

#[test]
fn attributes_from_meta_fragments() {
    assert_eq!(chain(&MetaMessage { code: 5 }), ["meta 5"]);

    // Transparent: the text and the source are the wrapped error's own.
    let transparent = MetaTransparent(AttributeSource { cause: io_error("under") });
    assert_eq!(chain(&transparent), ["attribute source", "under"]);

    assert_eq!(chain(&MetaEnum::Plain(8)), ["enum 8"]);
    let converted = MetaEnum::from(std::fmt::Error);
    let fmt_text = std::fmt::Error.to_string();
    assert_eq!(chain(&converted), [format!("enum {fmt_text}"), fmt_text]);
    assert_eq!(chain(&MetaVariants::Plain { code: 9 }), ["variant 9"]);
    let wrapped = MetaVariants::Wrapped(AttributeSource { cause: io_error("wrapped") });
    assert_eq!(chain(&wrapped), ["attribute source", "wrapped"]);

    assert_eq!(chain(&MetaSource { cause: io_error("meta cause") }), ["meta field", "meta cause"]);
    let meta_from = MetaFrom::from(io_error("meta from"));
    assert_eq!(chain(&meta_from), ["meta field", "meta from"]);

    let tokens = FromTokens::from(io_error("tokens"));
    assert_eq!(chain(&tokens), ["from tokens", "tokens"]);
}

// Field names beyond ASCII, with and without format specs.
#[derive(Debug, Error)]
#[error("size {größe}, padded [{größe:>5}], debug {größe:?}")]
pub struct Unicode {
    pub größe: u32,
}

#[derive(Debug, Error)]
pub enum UnicodeEnum {
    #[error("cannot read {ключ}")]
    Read {
        ключ: PathBuf,
        #[source]
        причина: io::Error,
    },
    #[error("path {ключ:?} and {_ñ}")]
    Quoted { ключ: PathBuf, _ñ: char },
    #[error("{名前}")]
    Name { 名前: String },
}

#[test]
fn non_ascii_field_names_in_placeholders() {
    assert_eq!(Unicode { größe: 42 }.to_string(), "size 42, padded [   42], debug 42");
    let read = UnicodeEnum::Read { ключ: PathBuf::from("/tmp/файл"), причина: io_error("нет") };
    assert_eq!(chain(&read), ["cannot read /tmp/файл", "нет"]);
    let quoted = UnicodeEnum::Quoted { ключ: PathBuf::from("a b"), _ñ: 'x' };
    assert_eq!(quoted.to_string(), "path \"a b\" and x");
    assert_eq!(UnicodeEnum::Name { 名前: "山田".into() }.to_string(), "山田");
}

// Paths through `$crate`, as a library's macro writes them: the compiler hands the derive
// `$crate` as an identifier of its own, which the output must carry as it came, in the
// `From` impl of a `#[from]` field, a source's type and a transparent variant's.
#[derive(Debug, Error)]
#[error("inner {0}")]
pub struct CrateInner(pub u8);

macro_rules! crate_paths {
    ($name:ident, $kinds:ident) => {
        #[derive(Debug, Error)]
        #[error("wrapped: {0}")]
        pub struct $name(#[from] $crate::macros::CrateInner);

        #[derive(Debug, Error)]
        pub enum $kinds {
            #[error("caused by {cause}")]
            Caused {
                #[source]
                cause: $crate::macros::CrateInner,
            },
            #[error(transparent)]
            Through(#[from] ::std::boxed::Box<$crate::macros::CrateInner>),
        }
    };
}

crate_paths!(CrateWrapped, CrateKinds);

#[test]
fn crate_paths_from_a_macro() {
    let wrapped: CrateWrapped = CrateInner(1).into();
    assert_eq!(chain(&wrapped), ["wrapped: inner 1", "inner 1"]);
    let caused = CrateKinds::Caused { cause: CrateInner(2) };
    assert_eq!(chain(&caused), ["caused by inner 2", "inner 2"]);
    let through: CrateKinds = Box::new(CrateInner(3)).into();
    assert_eq!(chain(&through), ["inner 3"]);
}

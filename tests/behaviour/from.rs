//! `?` through the generated `From` implementations.

use std::error::Error as StdError;
use std::fmt;
use std::io;
use std::num::{ParseFloatError, ParseIntError};

use faultline::Error;

const MISSING: &str = "/nonexistent/faultline/behaviour/file";

#[derive(Error, Debug)]
#[error("read failed")]
struct ReadFailed {
    #[from]
    source: io::Error,
}

#[derive(Error, Debug)]
#[error("bad number")]
struct BadNumber(#[from] ParseIntError);

#[derive(Error, Debug)]
#[error("marked twice")]
struct SourceAndFrom {
    #[source]
    #[from]
    cause: ParseFloatError,
}

fn read() -> Result<Vec<u8>, ReadFailed> {
    Ok(std::fs::read(MISSING)?)
}

fn number(text: &str) -> Result<u8, BadNumber> {
    Ok(text.parse::<u8>()?)
}

fn float(text: &str) -> Result<f32, SourceAndFrom> {
    Ok(text.parse::<f32>()?)
}

#[test]
fn question_mark_through_struct_from() {
    let read = read().unwrap_err();
    assert_eq!(read.source.kind(), io::ErrorKind::NotFound);
    assert_eq!(read.to_string(), "read failed");
    assert_eq!(read.source().unwrap().downcast_ref::<io::Error>().unwrap().kind(), io::ErrorKind::NotFound);

    let expected = "300".parse::<u8>().unwrap_err();
    let number = number("300").unwrap_err();
    assert_eq!(number.0, expected);
    assert_eq!(number.source().unwrap().to_string(), expected.to_string());
    assert_eq!(self::number("42").unwrap(), 42);

    let float = float("1.2.3").unwrap_err();
    assert_eq!(float.cause, "1.2.3".parse::<f32>().unwrap_err());
    assert_eq!(float.source().unwrap().to_string(), "invalid float literal");
}

#[test]
fn from_and_into_called_directly() {
    let parse = "-1".parse::<u8>().unwrap_err();
    let via_from = BadNumber::from(parse.clone());
    let via_into: BadNumber = parse.clone().into();
    assert_eq!(via_from.0, parse);
    assert_eq!(via_into.0, parse);
}

#[derive(Error, Debug)]
enum Load {
    #[error("io")]
    Io(#[from] io::Error),
    #[error("int {0}")]
    Int(#[from] ParseIntError),
    #[error("float")]
    Float {
        #[from]
        source: ParseFloatError,
    },
    #[error("unsupported")]
    Unsupported,
}

fn load(which: u8) -> Result<(), Load> {
    match which {
        0 => {
            std::fs::read(MISSING)?;
        }
        1 => {
            "x".parse::<u64>()?;
        }
        2 => {
            "y".parse::<f64>()?;
        }
        _ => return Err(Load::Unsupported),
    }
    Ok(())
}

#[test]
fn question_mark_through_enum_from_picks_the_variant() {
    match load(0).unwrap_err() {
        Load::Io(error) => assert_eq!(error.kind(), io::ErrorKind::NotFound),
        other => panic!("expected Io, got {other:?}"),
    }
    let int = load(1).unwrap_err();
    assert_eq!(int.to_string(), "int invalid digit found in string");
    assert!(matches!(int, Load::Int(_)));
    let float = load(2).unwrap_err();
    assert!(matches!(&float, Load::Float { source } if source.to_string() == "invalid float literal"));
    assert_eq!(float.source().unwrap().to_string(), "invalid float literal");
    assert!(matches!(load(3).unwrap_err(), Load::Unsupported));
}

#[derive(Error, Debug)]
#[error("top")]
struct Top {
    #[from]
    source: ReadFailed,
}

fn top() -> Result<Vec<u8>, Top> {
    Ok(read()?)
}

#[test]
fn nested_conversions_keep_the_chain() {
    let error = top().unwrap_err();
    let chain: Vec<String> = std::iter::successors(Some(&error as &(dyn StdError + 'static)), |&e| e.source())
        .map(ToString::to_string)
        .collect();
    assert_eq!(chain.len(), 3, "{chain:?}");
    assert_eq!(chain[..2], ["top", "read failed"]);
    assert_eq!(error.source.source.kind(), io::ErrorKind::NotFound);
}

#[derive(Error, Debug)]
#[error("maybe io")]
struct MaybeIo {
    #[from]
    source: Option<io::Error>,
}

#[derive(Error, Debug)]
enum MaybeVariant {
    #[error("maybe fmt")]
    Fmt(#[from] Option<fmt::Error>),
    #[error("maybe int")]
    Int {
        #[from]
        source: std::option::Option<ParseIntError>,
    },
}

fn maybe_io() -> Result<Vec<u8>, MaybeIo> {
    Ok(std::fs::read(MISSING)?)
}

fn maybe_int(text: &str) -> Result<i8, MaybeVariant> {
    Ok(text.parse::<i8>()?)
}

#[test]
fn optional_from_field_converts_the_inner_type_and_wraps_it_in_some() {
    let io_error = maybe_io().unwrap_err();
    assert_eq!(io_error.source.as_ref().map(io::Error::kind), Some(io::ErrorKind::NotFound));
    assert_eq!(io_error.source().unwrap().downcast_ref::<io::Error>().unwrap().kind(), io::ErrorKind::NotFound);

    let fmt_error = MaybeVariant::from(fmt::Error);
    assert!(matches!(fmt_error, MaybeVariant::Fmt(Some(fmt::Error))));
    assert!(fmt_error.source().unwrap().is::<fmt::Error>());

    let int = maybe_int("200").unwrap_err();
    let MaybeVariant::Int { source: Some(inner) } = &int else { panic!("expected Int(Some)") };
    assert_eq!(*inner, "200".parse::<i8>().unwrap_err());
    assert_eq!(int.to_string(), "maybe int");

    // Built by hand, the field can still be `None`.
    assert!(MaybeIo { source: None }.source().is_none());
    assert!(MaybeVariant::Fmt(None).source().is_none());
}

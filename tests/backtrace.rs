//! Backtraces handed out through `provide`, on toolchains that have
//! `error_generic_member_access` (the package's build script sets the cfg).
//! Anywhere else this file is an empty test binary.
#![cfg_attr(error_generic_member_access, feature(error_generic_member_access))]
#![cfg(error_generic_member_access)]
#![deny(warnings)]

use std::backtrace::Backtrace;
use std::error::{request_ref, Error as StdError};
use std::io;
use std::sync::Arc;

use faultline::Error;

/// Asserts that the backtrace `error` provides is `expected` itself.
fn assert_provides(error: &dyn StdError, expected: &Backtrace) {
    let found = request_ref::<Backtrace>(error).expect("a backtrace");
    assert!(std::ptr::eq(found, expected), "provided another backtrace");
}

fn assert_provides_none(error: &dyn StdError) {
    assert!(request_ref::<Backtrace>(error).is_none());
}

fn not_found() -> io::Error {
    io::Error::new(io::ErrorKind::NotFound, "gone")
}

/// A source that has a backtrace of its own.
#[derive(Error, Debug)]
#[error("inner")]
struct Inner {
    backtrace: Backtrace,
}

fn inner() -> Inner {
    Inner { backtrace: Backtrace::capture() }
}

#[derive(Error, Debug)]
#[error("by type")]
struct ByType {
    note: u8,
    trace: std::backtrace::Backtrace,
}

// An alias is not recognised by its name; the attribute makes it the backtrace.
type Trace = Backtrace;

#[derive(Error, Debug)]
#[error("by attribute")]
struct ByAttribute(u8, #[backtrace] Trace);

#[derive(Error, Debug)]
#[error("optional")]
struct Optional {
    #[backtrace]
    trace: Option<Backtrace>,
}

#[test]
fn struct_backtrace_by_type_by_attribute_and_optional() {
    let by_type = ByType { note: 1, trace: Backtrace::capture() };
    assert_provides(&by_type, &by_type.trace);
    assert_eq!((by_type.note, by_type.to_string().as_str()), (1, "by type"));

    let by_attribute = ByAttribute(2, Backtrace::capture());
    assert_provides(&by_attribute, &by_attribute.1);
    assert_eq!(by_attribute.0, 2);

    let some = Optional { trace: Some(Backtrace::capture()) };
    assert_provides(&some, some.trace.as_ref().unwrap());
    assert_provides_none(&Optional { trace: None });

    let inner = inner();
    assert_provides(&inner, &inner.backtrace);
}

#[derive(Error, Debug)]
enum Variants {
    #[error("by type")]
    ByType { trace: Backtrace },
    #[error("by attribute")]
    ByAttribute(u8, #[backtrace] Trace),
    #[error("optional")]
    Optional {
        #[backtrace]
        trace: Option<Backtrace>,
    },
    #[error("none")]
    Without(u8),
    #[error("unit")]
    Unit,
}

#[test]
fn enum_backtrace_by_type_by_attribute_and_optional() {
    let by_type = Variants::ByType { trace: Backtrace::capture() };
    let Variants::ByType { trace } = &by_type else { unreachable!() };
    assert_provides(&by_type, trace);

    let by_attribute = Variants::ByAttribute(3, Backtrace::capture());
    let Variants::ByAttribute(n, trace) = &by_attribute else { unreachable!() };
    assert_provides(&by_attribute, trace);
    assert_eq!(*n, 3);

    let some = Variants::Optional { trace: Some(Backtrace::capture()) };
    let Variants::Optional { trace: Some(trace) } = &some else { unreachable!() };
    assert_provides(&some, trace);
    assert_provides_none(&Variants::Optional { trace: None });

    let without = Variants::Without(4);
    assert_provides_none(&without);
    assert_eq!(without.to_string(), "none");
    assert_provides_none(&Variants::Unit);
}

// One field that is both the source and the backtrace: the request goes to
// the source, whose own backtrace answers it.
#[derive(Error, Debug)]
#[error("via source")]
struct ViaSource {
    #[source]
    #[backtrace]
    inner: Inner,
}

#[derive(Error, Debug)]
#[error("via from")]
struct ViaFrom(
    #[from]
    #[backtrace]
    Inner,
);

#[derive(Error, Debug)]
#[error("via optional source")]
struct ViaOptionalSource {
    #[backtrace]
    source: Option<Inner>,
}

#[derive(Error, Debug)]
#[error("via boxed source")]
struct ViaBoxedSource(
    #[source]
    #[backtrace]
    Box<dyn StdError + Send + Sync>,
);

#[derive(Error, Debug)]
enum ViaVariants {
    #[error("source")]
    Source(
        #[source]
        #[backtrace]
        Inner,
    ),
    #[error("from")]
    From {
        #[from]
        #[backtrace]
        source: Inner,
    },
    #[error("optional")]
    Optional(
        #[source]
        #[backtrace]
        Option<Inner>,
    ),
}

#[test]
fn backtrace_of_a_backtrace_source_is_provided() {
    let via_source = ViaSource { inner: inner() };
    assert_provides(&via_source, &via_source.inner.backtrace);

    let via_from = ViaFrom::from(inner());
    assert_provides(&via_from, &via_from.0.backtrace);

    let optional = ViaOptionalSource { source: Some(inner()) };
    assert_provides(&optional, &optional.source.as_ref().unwrap().backtrace);
    assert_provides_none(&ViaOptionalSource { source: None });

    let boxed = ViaBoxedSource(Box::new(inner()));
    let boxed_inner = boxed.0.downcast_ref::<Inner>().unwrap();
    assert_provides(&boxed, &boxed_inner.backtrace);
    assert_provides_none(&ViaBoxedSource(not_found().into()));

    let source = ViaVariants::Source(inner());
    let ViaVariants::Source(inner_error) = &source else { unreachable!() };
    assert_provides(&source, &inner_error.backtrace);

    let from = ViaVariants::from(inner());
    let ViaVariants::From { source: inner_error } = &from else { unreachable!() };
    assert_provides(&from, &inner_error.backtrace);

    let some = ViaVariants::Optional(Some(inner()));
    let ViaVariants::Optional(Some(inner_error)) = &some else { unreachable!() };
    assert_provides(&some, &inner_error.backtrace);
    assert_provides_none(&ViaVariants::Optional(None));
}

// A struct with a source and a separate backtrace asks the source first: the
// first backtrace provided wins, so the source's own is found when it has one.
#[derive(Error, Debug)]
#[error("source first")]
struct SourceFirst {
    #[source]
    inner: Inner,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
#[error("source first, by attribute")]
struct SourceFirstByAttribute {
    source: Inner,
    #[backtrace]
    trace: Backtrace,
}

#[derive(Error, Debug)]
#[error("source without backtrace")]
struct SourceWithoutBacktrace {
    #[source]
    cause: io::Error,
    backtrace: Backtrace,
}

#[test]
fn struct_with_source_and_backtrace_asks_the_source_first() {
    let first = SourceFirst { inner: inner(), backtrace: Backtrace::capture() };
    assert_provides(&first, &first.inner.backtrace);

    let by_attribute = SourceFirstByAttribute { source: inner(), trace: Backtrace::capture() };
    assert_provides(&by_attribute, &by_attribute.source.backtrace);

    let own = SourceWithoutBacktrace { cause: not_found(), backtrace: Backtrace::capture() };
    assert_provides(&own, &own.backtrace);
    assert_eq!(own.cause.kind(), io::ErrorKind::NotFound);
}

#[derive(Error, Debug)]
enum VariantSources {
    // Backtrace found by its type: the source is asked first.
    #[error("by type")]
    ByType {
        #[source]
        inner: Inner,
        backtrace: Backtrace,
    },
    #[error("by type, source without backtrace")]
    ByTypeIo {
        #[source]
        cause: io::Error,
        backtrace: Backtrace,
    },
    // Backtrace marked by the attribute: only the variant's own is provided.
    #[error("by attribute")]
    ByAttribute {
        #[source]
        inner: Inner,
        #[backtrace]
        trace: Backtrace,
    },
    #[error("by attribute, optional")]
    ByAttributeOptional {
        source: Inner,
        #[backtrace]
        trace: Option<Backtrace>,
    },
    // A transparent variant without a backtrace field does not forward.
    #[error(transparent)]
    Transparent(Inner),
}

#[test]
fn enum_variant_with_source_and_backtrace() {
    let by_type = VariantSources::ByType { inner: inner(), backtrace: Backtrace::capture() };
    let VariantSources::ByType { inner: inner_error, .. } = &by_type else { unreachable!() };
    assert_provides(&by_type, &inner_error.backtrace);

    let io_error = VariantSources::ByTypeIo { cause: not_found(), backtrace: Backtrace::capture() };
    let VariantSources::ByTypeIo { backtrace, cause } = &io_error else { unreachable!() };
    assert_provides(&io_error, backtrace);
    assert_eq!(cause.kind(), io::ErrorKind::NotFound);

    let by_attribute = VariantSources::ByAttribute { inner: inner(), trace: Backtrace::capture() };
    let VariantSources::ByAttribute { trace, .. } = &by_attribute else { unreachable!() };
    assert_provides(&by_attribute, trace);

    let optional = VariantSources::ByAttributeOptional { source: inner(), trace: Some(Backtrace::capture()) };
    let VariantSources::ByAttributeOptional { trace: Some(trace), .. } = &optional else { unreachable!() };
    assert_provides(&optional, trace);
    assert_provides_none(&VariantSources::ByAttributeOptional { source: inner(), trace: None });

    let transparent = VariantSources::Transparent(inner());
    assert_eq!(transparent.to_string(), "inner");
    assert_provides_none(&transparent);
}

#[derive(Error, Debug)]
#[error("captured")]
struct Captured {
    #[from]
    source: io::Error,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
#[error("captured, optional")]
struct CapturedOptional(#[from] io::Error, #[backtrace] Option<Backtrace>);

// Any type that converts from a backtrace can hold it; `provide` derefs it.
#[derive(Error, Debug)]
#[error("captured, shared")]
struct CapturedShared {
    #[from]
    source: io::Error,
    #[backtrace]
    trace: Arc<Backtrace>,
}

#[derive(Error, Debug)]
enum CapturedVariants {
    #[error("io")]
    Io {
        #[from]
        source: io::Error,
        backtrace: Backtrace,
    },
    #[error("fmt")]
    Fmt(#[from] std::fmt::Error, #[backtrace] Option<Backtrace>),
}

fn read() -> Result<Vec<u8>, Captured> {
    Ok(std::fs::read("/nonexistent/faultline/backtrace/file")?)
}

/// A backtrace the generated `From` captured has the status of a fresh
/// capture in this process (whether capturing is enabled is decided once).
fn assert_fresh(backtrace: &Backtrace) {
    assert_eq!(backtrace.status(), Backtrace::capture().status());
}

#[test]
fn backtrace_captured_by_from() {
    let captured = read().unwrap_err();
    assert_provides(&captured, &captured.backtrace);
    assert_fresh(&captured.backtrace);
    assert_eq!(captured.source.kind(), io::ErrorKind::NotFound);

    let optional = CapturedOptional::from(not_found());
    let trace = optional.1.as_ref().expect("From fills the optional backtrace");
    assert_provides(&optional, trace);
    assert_fresh(trace);
    assert_eq!(optional.0.kind(), io::ErrorKind::NotFound);

    let shared = CapturedShared::from(not_found());
    assert_provides(&shared, &shared.trace);
    assert_eq!(shared.source.kind(), io::ErrorKind::NotFound);

    let io_error = CapturedVariants::from(not_found());
    let CapturedVariants::Io { backtrace, source } = &io_error else { unreachable!() };
    assert_provides(&io_error, backtrace);
    assert_fresh(backtrace);
    assert_eq!(source.kind(), io::ErrorKind::NotFound);

    let fmt_error = CapturedVariants::from(std::fmt::Error);
    let CapturedVariants::Fmt(_, Some(trace)) = &fmt_error else { panic!("From fills the optional backtrace") };
    assert_provides(&fmt_error, trace);
}

// Fields, attributes and types passed in through `macro_rules!`: the generated
// `provide` must still reach the fields (`self` is the method's own).
macro_rules! from_the_caller {
    ($name:ident, [$($trace_attr:tt)*] $t:ty, $($field:tt)*) => {
        #[derive(Error, Debug)]
        #[error("from the caller")]
        struct $name {
            $($field)*
            $($trace_attr)* trace: $t,
        }
    };
}

from_the_caller!(CallerSource, [] Backtrace, #[source] cause: Inner,);
from_the_caller!(CallerOptional, [#[backtrace]] Option<Backtrace>, #[source] cause: Option<Inner>,);

#[test]
fn fields_passed_through_macro_rules_provide_their_backtraces() {
    // The source's own backtrace is asked first.
    let with_source = CallerSource { cause: inner(), trace: Backtrace::capture() };
    assert_provides(&with_source, &with_source.cause.backtrace);

    let optional = CallerOptional { cause: None, trace: Some(Backtrace::capture()) };
    assert_provides(&optional, optional.trace.as_ref().unwrap());
    let optional_source = CallerOptional { cause: Some(inner()), trace: Some(Backtrace::capture()) };
    assert_provides(&optional_source, &optional_source.cause.as_ref().unwrap().backtrace);
    let neither = CallerOptional { cause: None, trace: None };
    assert_provides_none(&neither);
}

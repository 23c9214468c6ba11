//! `source()`: which field is the source, and how transparent errors
//! forward to the error they wrap.

use std::error::Error as StdError;
use std::io;
use std::num::ParseIntError;

use faultline::Error;

#[derive(Error, Debug)]
#[error("leaf {id}")]
struct Leaf {
    id: u32,
}

/// The source of `error`, which must be the very value `field`.
fn assert_source_is<T: StdError + 'static>(error: &dyn StdError, field: &T) {
    let source = error.source().expect("a source");
    let source = source.downcast_ref::<T>().expect("a source of the field's type");
    assert!(std::ptr::eq(source, field), "source() is a copy or another field");
}

#[derive(Error, Debug)]
#[error("by attribute")]
struct ByAttribute {
    note: u8,
    #[source]
    cause: Leaf,
}

#[derive(Error, Debug)]
#[error("by attribute, positional")]
struct ByAttributeTuple(u8, #[source] Leaf);

#[derive(Error, Debug)]
#[error("by from")]
struct ByFrom {
    #[from]
    cause: Leaf,
}

#[derive(Error, Debug)]
#[error("by name")]
struct ByName {
    note: u8,
    source: Leaf,
}

// The attribute wins over the name, even on a later field.
#[derive(Error, Debug)]
#[error("attribute beats name")]
struct AttributeBeatsName {
    source: Leaf,
    #[source]
    real: Leaf,
}

#[test]
fn source_is_the_marked_or_named_field() {
    let by_attribute = ByAttribute { note: 0, cause: Leaf { id: 1 } };
    assert_source_is(&by_attribute, &by_attribute.cause);
    assert_eq!(by_attribute.source().unwrap().to_string(), "leaf 1");

    let tuple = ByAttributeTuple(0, Leaf { id: 2 });
    assert_source_is(&tuple, &tuple.1);

    let by_from = ByFrom { cause: Leaf { id: 3 } };
    assert_source_is(&by_from, &by_from.cause);

    let by_name = ByName { note: 0, source: Leaf { id: 4 } };
    assert_source_is(&by_name, &by_name.source);

    let both = AttributeBeatsName { source: Leaf { id: 5 }, real: Leaf { id: 6 } };
    assert_source_is(&both, &both.real);
    assert_eq!(both.source().unwrap().to_string(), "leaf 6");
    assert_eq!((both.source.id, by_attribute.note, by_name.note, tuple.0), (5, 0, 0, 0));
}

#[derive(Error, Debug)]
#[error("no source")]
struct NoSource {
    cause: Leaf,
    reason: io::ErrorKind,
}

#[derive(Error, Debug)]
#[error("unit")]
struct UnitNoSource;

#[derive(Error, Debug)]
enum Mixed {
    #[error("marked")]
    Marked(#[source] Leaf),
    #[error("named")]
    Named { source: Leaf },
    #[error("unmarked {0}")]
    Unmarked(Leaf),
    #[error("unit")]
    Unit,
}

#[test]
fn no_source_without_marker_or_name() {
    let plain = NoSource { cause: Leaf { id: 1 }, reason: io::ErrorKind::Interrupted };
    assert!(plain.source().is_none());
    assert_eq!((plain.cause.id, plain.reason), (1, io::ErrorKind::Interrupted));
    assert!(UnitNoSource.source().is_none());
    assert!(Mixed::Unmarked(Leaf { id: 2 }).source().is_none());
    assert!(Mixed::Unit.source().is_none());
}

#[test]
fn enum_source_per_variant() {
    let marked = Mixed::Marked(Leaf { id: 7 });
    let Mixed::Marked(leaf) = &marked else { unreachable!() };
    assert_source_is(&marked, leaf);

    let named = Mixed::Named { source: Leaf { id: 8 } };
    let Mixed::Named { source: leaf } = &named else { unreachable!() };
    assert_source_is(&named, leaf);
    assert_eq!(named.to_string(), "named");
    assert_eq!(Mixed::Unmarked(Leaf { id: 9 }).to_string(), "unmarked leaf 9");
}

#[derive(Error, Debug)]
#[error("optional")]
struct Optional {
    #[source]
    cause: Option<Leaf>,
}

#[derive(Error, Debug)]
#[error("optional by name")]
struct OptionalByName {
    source: std::option::Option<io::Error>,
}

#[derive(Error, Debug)]
enum OptionalVariant {
    #[error("maybe")]
    Maybe(#[source] Option<Leaf>),
}

#[test]
fn optional_sources_give_some_or_none() {
    let some = Optional { cause: Some(Leaf { id: 1 }) };
    assert_source_is(&some, some.cause.as_ref().unwrap());
    assert!(Optional { cause: None }.source().is_none());

    let io_error = OptionalByName { source: Some(io::Error::new(io::ErrorKind::NotFound, "gone")) };
    assert_source_is(&io_error, io_error.source.as_ref().unwrap());
    assert_eq!(io_error.source().unwrap().to_string(), "gone");
    assert!(OptionalByName { source: None }.source().is_none());

    let variant = OptionalVariant::Maybe(Some(Leaf { id: 2 }));
    let OptionalVariant::Maybe(Some(leaf)) = &variant else { unreachable!() };
    assert_source_is(&variant, leaf);
    assert!(OptionalVariant::Maybe(None).source().is_none());
}

#[derive(Error, Debug)]
#[error("boxed send sync")]
struct BoxedSendSync {
    #[source]
    cause: Box<dyn StdError + Send + Sync>,
}

#[derive(Error, Debug)]
#[error("boxed static")]
struct BoxedStatic(#[source] Box<dyn StdError + 'static>);

#[derive(Error, Debug)]
enum BoxedVariants {
    #[error("send")]
    Send { source: Box<dyn StdError + Send> },
    #[error("maybe")]
    Maybe(#[source] Option<Box<dyn StdError + Send + Sync + 'static>>),
}

/// The source is the boxed error itself, not the box.
fn assert_boxed_leaf(error: &dyn StdError, id: u32) {
    let leaf = error.source().expect("a source").downcast_ref::<Leaf>().expect("the boxed leaf");
    assert_eq!(leaf.id, id);
}

#[test]
fn boxed_trait_object_sources_yield_the_boxed_error() {
    let send_sync = BoxedSendSync { cause: Box::new(Leaf { id: 1 }) };
    assert_boxed_leaf(&send_sync, 1);
    let inner = send_sync.cause.downcast_ref::<Leaf>().unwrap();
    assert_source_is(&send_sync, inner);

    assert_boxed_leaf(&BoxedStatic(Box::new(Leaf { id: 2 })), 2);
    assert_boxed_leaf(&BoxedVariants::Send { source: Box::new(Leaf { id: 3 }) }, 3);
    assert_boxed_leaf(&BoxedVariants::Maybe(Some(Box::new(Leaf { id: 4 }))), 4);
    assert!(BoxedVariants::Maybe(None).source().is_none());

    let from_str = BoxedSendSync { cause: "plain message".into() };
    assert_eq!(from_str.source().unwrap().to_string(), "plain message");
}

#[derive(Error, Debug)]
#[error("middle {id}")]
struct Middle {
    id: u32,
    #[source]
    cause: Leaf,
}

#[derive(Error, Debug)]
#[error(transparent)]
struct Transparent(Middle);

#[derive(Error, Debug)]
#[error(transparent)]
struct TransparentNamed {
    inner: Middle,
}

#[derive(Error, Debug)]
#[error(transparent)]
struct TransparentBoxed(Box<dyn StdError + Send + Sync>);

#[derive(Error, Debug)]
enum Outer {
    #[error(transparent)]
    Wrapped(Middle),
    #[error(transparent)]
    Named { inner: Middle },
    #[error("own")]
    Own(#[source] Middle),
}

// Transparent on the enum applies to every variant.
#[derive(Error, Debug)]
#[error(transparent)]
enum AnyOf {
    Io(io::Error),
    Middle(Middle),
}

fn middle(id: u32) -> Middle {
    Middle { id, cause: Leaf { id: id * 10 } }
}

#[test]
fn transparent_forwards_display_and_the_inner_source() {
    let tuple = Transparent(middle(1));
    assert_eq!(tuple.to_string(), "middle 1");
    assert_source_is(&tuple, &tuple.0.cause);

    let named = TransparentNamed { inner: middle(2) };
    assert_eq!(named.to_string(), "middle 2");
    assert_source_is(&named, &named.inner.cause);

    let boxed = TransparentBoxed(Box::new(middle(3)));
    assert_eq!(boxed.to_string(), "middle 3");
    assert_eq!(boxed.source().unwrap().downcast_ref::<Leaf>().unwrap().id, 30);

    let wrapped = Outer::Wrapped(middle(4));
    assert_eq!(wrapped.to_string(), "middle 4");
    let Outer::Wrapped(inner) = &wrapped else { unreachable!() };
    assert_source_is(&wrapped, &inner.cause);

    let variant_named = Outer::Named { inner: middle(5) };
    assert_eq!(variant_named.to_string(), "middle 5");
    let Outer::Named { inner } = &variant_named else { unreachable!() };
    assert_source_is(&variant_named, &inner.cause);

    // Not transparent: the source is the wrapped error itself.
    let own = Outer::Own(middle(6));
    assert_eq!(own.to_string(), "own");
    let Outer::Own(inner) = &own else { unreachable!() };
    assert_source_is(&own, inner);
}

#[test]
fn transparent_enum_and_inner_errors_without_source() {
    let io_error = AnyOf::Io(io::Error::new(io::ErrorKind::PermissionDenied, "disk on fire"));
    assert_eq!(io_error.to_string(), "disk on fire");
    assert!(io_error.source().is_none());

    let mid = AnyOf::Middle(middle(7));
    assert_eq!(mid.to_string(), "middle 7");
    let AnyOf::Middle(inner) = &mid else { unreachable!() };
    assert_source_is(&mid, &inner.cause);

    let leafless = TransparentBoxed("just text".into());
    assert_eq!(leafless.to_string(), "just text");
    assert!(leafless.source().is_none());
}

#[derive(Error, Debug)]
#[error(transparent)]
struct Parse(ParseIntError);

#[derive(Error, Debug)]
enum ParseVariant {
    #[error(transparent)]
    Int(ParseIntError),
}

#[test]
fn transparent_display_hands_over_the_formatter() {
    // Width and alignment reach the inner `Display`, which pads.
    let error = || "x".parse::<u8>().unwrap_err();
    assert_eq!(format!("[{:>32}]", Parse(error())), "[   invalid digit found in string]");
    assert_eq!(format!("[{:<31}]", ParseVariant::Int(error())), "[invalid digit found in string  ]");
}

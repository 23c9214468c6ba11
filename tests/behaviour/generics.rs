//! Generic error types: the inferred bounds must let them compile and work
//! once instantiated, and must not ask more of the parameters than needed.

use std::error::Error as StdError;
use std::fmt::Debug;
use std::io;

use faultline::Error;

#[derive(Error, Debug, Clone, PartialEq)]
#[error("leaf {0}")]
struct Leaf(u32);

/// A type without `Debug` or `Display`.
struct Bare;

fn not_found() -> io::Error {
    io::Error::new(io::ErrorKind::NotFound, "no such thing")
}

#[derive(Error, Debug)]
#[error("wrapped")]
struct Wrapped<T>(#[source] T);

#[derive(Error, Debug)]
#[error(transparent)]
struct Wrap<E>(E);

#[derive(Error, Debug)]
#[error("outer")]
struct Outer<T> {
    #[source]
    inner: Wrap<T>,
}

#[test]
fn generic_source_and_transparent_wrappers() {
    let wrapped = Wrapped(not_found());
    assert_eq!(wrapped.to_string(), "wrapped");
    let source = wrapped.source().unwrap().downcast_ref::<io::Error>().unwrap();
    assert!(std::ptr::eq(source, &wrapped.0));

    let leaf = Wrapped(Leaf(1));
    assert_eq!(leaf.source().unwrap().downcast_ref::<Leaf>(), Some(&Leaf(1)));

    let wrap = Wrap(not_found());
    assert_eq!(wrap.to_string(), "no such thing");
    assert!(wrap.source().is_none());

    // Transparent forwards to the inner source: `Wrapped`'s source is the leaf.
    let nested = Wrap(Wrapped(Leaf(2)));
    assert_eq!(nested.to_string(), "wrapped");
    assert_eq!(nested.source().unwrap().downcast_ref::<Leaf>(), Some(&Leaf(2)));

    let outer = Outer { inner: Wrap(Leaf(3)) };
    assert!(outer.source().unwrap().is::<Wrap<Leaf>>());
    assert_eq!(outer.source().unwrap().to_string(), "leaf 3");
}

#[derive(Error, Debug)]
enum Either<T> {
    #[error("{0}")]
    A(T),
    #[error(transparent)]
    B(T),
}

#[test]
fn generic_enum_with_display_and_transparent_variants() {
    let a = Either::A(not_found());
    assert_eq!(a.to_string(), "no such thing");
    assert!(a.source().is_none());

    let b = Either::B(Wrapped(Leaf(4)));
    assert_eq!(b.to_string(), "wrapped");
    assert_eq!(b.source().unwrap().downcast_ref::<Leaf>(), Some(&Leaf(4)));

    let b_io: Either<io::Error> = Either::B(not_found());
    assert_eq!(b_io.to_string(), "no such thing");
    assert!(b_io.source().is_none());
}

#[derive(Error, Debug)]
#[error("got {0:?}")]
struct Debugged<T>(T);

#[derive(Error, Debug)]
enum DebugVariant<T> {
    #[error("value {value:?} ({count})")]
    Value { value: T, count: usize },
}

#[test]
fn debug_placeholder_needs_only_debug() {
    // `Vec` and tuples are `Debug` but not `Display`.
    assert_eq!(Debugged(vec![1, 2]).to_string(), "got [1, 2]");
    let error: &dyn StdError = &Debugged(vec!['a']);
    assert_eq!(error.to_string(), "got ['a']");
    let variant = DebugVariant::Value { value: (3, "x"), count: 2 };
    assert_eq!(variant.to_string(), "value (3, \"x\") (2)");
}

#[derive(Error, Debug)]
#[error("{shown}")]
struct OnlyShownNeedsDisplay<A, B> {
    shown: A,
    hidden: B,
}

#[derive(Error, Debug)]
#[error("{0:x}/{0:o}")]
struct Radix<T>(T);

#[test]
fn display_asks_only_the_traits_its_placeholders_use() {
    // `Bare` has neither `Debug` nor `Display`: `to_string` needs only the
    // `Display` impl, which bounds `A` alone.
    let partial = OnlyShownNeedsDisplay { shown: 5u8, hidden: Bare };
    assert_eq!(partial.to_string(), "5");
    let OnlyShownNeedsDisplay { hidden: Bare, .. } = partial;
    assert_eq!(Radix(255u16).to_string(), "ff/377");
}

#[derive(Error, Debug)]
#[error("cloned {:?}", .inner.clone().0)]
struct WithWhere<T>
where
    T: Clone + Debug,
{
    #[source]
    inner: Wrapped<T>,
    marker: Option<T>,
}

impl<T: Clone> Clone for Wrapped<T> {
    fn clone(&self) -> Self {
        Wrapped(self.0.clone())
    }
}

#[derive(Error, Debug)]
enum WhereEnum<T>
where
    T: Clone,
{
    #[error("first")]
    First(#[from] T),
    #[error("second {0:?}")]
    Second(#[source] Option<T>),
}

fn into_where_enum(leaf: Leaf) -> Result<(), WhereEnum<Leaf>> {
    let failed: Result<(), Leaf> = Err(leaf);
    failed?;
    Ok(())
}

#[derive(Error, Debug)]
#[error("bounded {0}")]
struct Bounded<T: Debug + Clone + 'static, const N: usize = 3>(#[source] T);

#[derive(Error, Debug)]
#[error("defaulted")]
struct Defaulted<T = Leaf>(#[source] T);

#[test]
fn user_bounds_where_clauses_and_defaults() {
    let with_where = WithWhere { inner: Wrapped(Leaf(5)), marker: None };
    assert_eq!(with_where.to_string(), "cloned Leaf(5)");
    assert!(with_where.source().unwrap().is::<Wrapped<Leaf>>());

    let first = into_where_enum(Leaf(6)).unwrap_err();
    assert!(matches!(&first, WhereEnum::First(Leaf(6))));
    assert_eq!(first.source().unwrap().downcast_ref::<Leaf>(), Some(&Leaf(6)));
    let second = WhereEnum::Second(Some(Leaf(7)));
    assert_eq!(second.to_string(), "second Some(Leaf(7))");
    assert_eq!(second.source().unwrap().to_string(), "leaf 7");
    assert!(WhereEnum::<Leaf>::Second(None).source().is_none());

    let bounded: Bounded<Leaf> = Bounded(Leaf(8));
    assert_eq!(bounded.to_string(), "bounded leaf 8");
    assert!(bounded.source().unwrap().is::<Leaf>());

    let defaulted: Defaulted = Defaulted(Leaf(9));
    assert_eq!(defaulted.source().unwrap().to_string(), "leaf 9");
}

#[derive(Error, Debug)]
#[error("{msg} at {pos}")]
struct Borrowed<'a> {
    msg: &'a str,
    pos: usize,
}

#[derive(Error, Debug)]
enum BorrowedEnum<'a, T> {
    #[error("{0}: {1}")]
    Context(&'a str, #[source] T),
    #[error("{name}")]
    Name { name: &'a String },
}

#[test]
fn lifetime_parameters() {
    let text = String::from("unexpected token");
    let borrowed = Borrowed { msg: &text[..10], pos: 4 };
    assert_eq!(borrowed.to_string(), "unexpected at 4");
    assert!(borrowed.source().is_none());

    let context = BorrowedEnum::Context(&text, Leaf(1));
    assert_eq!(context.to_string(), "unexpected token: leaf 1");
    assert!(context.source().unwrap().is::<Leaf>());
    let name: BorrowedEnum<'_, Leaf> = BorrowedEnum::Name { name: &text };
    assert_eq!(name.to_string(), "unexpected token");
}

#[derive(Error, Debug)]
#[error("code {}", N)]
struct Code<const N: usize>;

#[derive(Error, Debug)]
#[error("{data:?} of {}", N)]
struct Buffer<const N: usize> {
    data: [u8; N],
}

#[derive(Error, Debug)]
enum ConstEnum<T, const N: usize> {
    #[error("{0:?} {1:?}")]
    Items(Vec<T>, [u8; N]),
}

#[test]
fn const_parameters() {
    assert_eq!(Code::<7>.to_string(), "code 7");
    assert_eq!(Buffer { data: [1, 2] }.to_string(), "[1, 2] of 2");
    assert_eq!(ConstEnum::Items(vec![Some(1), None], [9]).to_string(), "[Some(1), None] [9]");
    let error: &dyn StdError = &Code::<3>;
    assert!(error.source().is_none());
}

//! `#[derive(Error)]` for your own error types: `std::error::Error`,
//! `core::fmt::Display` and `From`, written for you from a few attributes.
//!
//! ```rust
//! use std::error::Error as _;
//! use std::num::ParseIntError;
//! use std::path::PathBuf;
//!
//! use faultline::Error;
//!
//! #[derive(Error, Debug)]
//! pub enum ConfigError {
//!     // `{path}` prints the path the way `Path::display` does.
//!     #[error("cannot read {path}")]
//!     Read {
//!         path: PathBuf,
//!         #[source]
//!         source: std::io::Error,
//!     },
//!     #[error("line {line}: unknown key `{key}`")]
//!     UnknownKey { line: usize, key: String },
//!     // `?` converts a `ParseIntError` through the generated `From`.
//!     #[error("bad port number")]
//!     Port(#[from] ParseIntError),
//!     // Display and `source()` are those of the wrapped error.
//!     #[error(transparent)]
//!     Other(Box<dyn std::error::Error + Send + Sync>),
//! }
//!
//! let missing = ConfigError::Read {
//!     path: PathBuf::from("/etc/app.toml"),
//!     source: std::io::Error::new(std::io::ErrorKind::NotFound, "no such file"),
//! };
//! assert_eq!(missing.to_string(), "cannot read /etc/app.toml");
//! assert_eq!(missing.source().unwrap().to_string(), "no such file");
//!
//! let unknown = ConfigError::UnknownKey { line: 3, key: "colour".into() };
//! assert_eq!(unknown.to_string(), "line 3: unknown key `colour`");
//!
//! fn port(text: &str) -> Result<u16, ConfigError> {
//!     Ok(text.parse()?)
//! }
//! let bad = port("eighty").unwrap_err();
//! assert_eq!(bad.to_string(), "bad port number");
//! assert_eq!(bad.source().unwrap().to_string(), "invalid digit found in string");
//!
//! let other = ConfigError::Other("disk on fire".into());
//! assert_eq!(other.to_string(), "disk on fire");
//! ```
//!
//! What each attribute does, with an example of each, is on the page of the
//! [`Error`](derive@Error) derive:
//!
//! - `#[error("...", args...)]` on a struct or on each enum variant gives the
//!   `Display` text; placeholders name fields (`{key}`, `{0:?}`) and arguments
//!   name them as `.field` or `.0`.
//! - `#[source]`, `#[from]`, or a field named `source` is what `source()`
//!   returns; `Option` and boxed `dyn Error` sources work.
//! - `#[from]` also generates `From<FieldType>`, so `?` converts.
//! - `#[error(transparent)]` forwards `Display` and `source()` to the single
//!   field.
//! - a `Backtrace` field, or one marked `#[backtrace]`, is handed out through
//!   `Error::provide`, which needs a nightly toolchain.
//!
//! # Toolchains
//!
//! The crate builds with Rust 1.70 and later, and needs a C++17 compiler:
//! the derive's engine is C++, compiled by the build script of
//! `faultline-impl` with `c++`, or with what `CXX` names (a compiler cache in
//! front of it works too: `CXX="ccache g++"`). Error types with a backtrace
//! field need a nightly toolchain and `#![feature(error_generic_member_access)]`.
#![cfg_attr(error_generic_member_access, feature(error_generic_member_access))]
#![forbid(unsafe_code)]

#[doc = include_str!("derive.md")]
#[cfg_attr(error_generic_member_access, doc = "```rust")]
// Stable toolchains cannot build this example; the compiler would refuse the
// feature gate.
#[cfg_attr(not(error_generic_member_access), doc = "```rust,ignore")]
/// #![feature(error_generic_member_access)]
///
/// use std::backtrace::Backtrace;
/// use std::error::request_ref;
///
/// use faultline::Error;
///
/// #[derive(Error, Debug)]
/// #[error("cannot read the journal")]
/// pub struct Journal {
///     #[from]
///     source: std::io::Error,
///     backtrace: Backtrace, // captured by `From`
/// }
///
/// fn open() -> Result<(), Journal> {
///     Err(std::io::Error::other("gone"))?
/// }
///
/// let error = open().unwrap_err();
/// let backtrace = request_ref::<Backtrace>(&error).unwrap();
/// assert!(std::ptr::eq(backtrace, &error.backtrace));
/// ```
#[doc = include_str!("derive_errors.md")]
pub use faultline_impl::Error;

// Lets the tests below spell paths exactly as generated code does.
#[cfg(test)]
extern crate self as faultline;

/// Items named by the code that `#[derive(Error)]` generates. Not a public
/// interface: anything here may change in any release.
#[doc(hidden)]
pub mod __private {
    use std::error::Error;
    use std::fmt::Display;
    use std::panic::{RefUnwindSafe, UnwindSafe};
    use std::path::{self, Path, PathBuf};

    #[cfg(error_generic_member_access)]
    use std::error::Request;

    // The traits are sealed: the set of types they accept is this crate's
    // decision, and nobody outside should come to rely on adding to it.
    mod sealed {
        pub trait DynError {}
        pub trait Display {}
        pub trait Provide {}
    }

    /// Views a source field as `&dyn Error`.
    ///
    /// Every sized error type converts by unsizing. Trait objects get their
    /// own impls, so a `Box<dyn Error + Send + Sync>` field (which is not an
    /// `Error` itself) reaches them through auto-deref, and `source()`
    /// returns the boxed error rather than the box.
    pub trait AsDynError<'a>: sealed::DynError {
        fn as_dyn_error(&self) -> &(dyn Error + 'a);
    }

    impl<'a, T: Error + 'a> AsDynError<'a> for T {
        #[inline]
        fn as_dyn_error(&self) -> &(dyn Error + 'a) {
            self
        }
    }

    impl<T: Error> sealed::DynError for T {}

    macro_rules! dyn_error {
        ($([$($marker:ident),*])*) => {$(
            impl<'a> AsDynError<'a> for dyn Error $(+ $marker)* + 'a {
                #[inline]
                fn as_dyn_error(&self) -> &(dyn Error + 'a) {
                    self
                }
            }

            impl sealed::DynError for dyn Error $(+ $marker)* + '_ {}
        )*};
    }

    // Every combination of the auto traits a boxed error usually carries.
    dyn_error! {
        []
        [Send]
        [Sync]
        [Send, Sync]
        [UnwindSafe]
        [Send, UnwindSafe]
        [Sync, UnwindSafe]
        [Send, Sync, UnwindSafe]
        [RefUnwindSafe]
        [Send, RefUnwindSafe]
        [Sync, RefUnwindSafe]
        [Send, Sync, RefUnwindSafe]
        [UnwindSafe, RefUnwindSafe]
        [Send, UnwindSafe, RefUnwindSafe]
        [Sync, UnwindSafe, RefUnwindSafe]
        [Send, Sync, UnwindSafe, RefUnwindSafe]
    }

    /// Turns a field named by a plain `{field}` placeholder into something
    /// that formats with `{}`.
    ///
    /// Generated code calls it on the `&T` binding of the field. A `Display`
    /// type is matched by the impl for `&T` and formats as itself. `Path` and
    /// `PathBuf` have no `Display`; they are matched by their own impls (for
    /// `&Path`, `Box<Path>` and the like through auto-deref) and format as
    /// `Path::display` does. The impl is for `&T` rather than `T` because a
    /// blanket impl over `T: Display` would overlap `Path` as far as
    /// coherence can tell.
    pub trait AsDisplay<'a>: sealed::Display {
        type Target: Display;

        fn as_display(&'a self) -> Self::Target;
    }

    impl<'a, T: Display + ?Sized + 'a> AsDisplay<'a> for &T {
        type Target = &'a T;

        #[inline]
        fn as_display(&'a self) -> &'a T {
            self
        }
    }

    impl<'a> AsDisplay<'a> for Path {
        type Target = path::Display<'a>;

        #[inline]
        fn as_display(&'a self) -> path::Display<'a> {
            self.display()
        }
    }

    impl<'a> AsDisplay<'a> for PathBuf {
        type Target = path::Display<'a>;

        #[inline]
        fn as_display(&'a self) -> path::Display<'a> {
            self.display()
        }
    }

    impl<T: Display + ?Sized> sealed::Display for &T {}
    impl sealed::Display for Path {}
    impl sealed::Display for PathBuf {}

    /// Forwards a `provide` request to a source field.
    ///
    /// Implemented for unsized errors too, so that a boxed trait object
    /// forwards to the boxed error through auto-deref.
    #[cfg(error_generic_member_access)]
    pub trait FaultlineProvide: sealed::Provide {
        fn faultline_provide<'a>(&'a self, request: &mut Request<'a>);
    }

    #[cfg(error_generic_member_access)]
    impl<E: Error + ?Sized> FaultlineProvide for E {
        #[inline]
        fn faultline_provide<'a>(&'a self, request: &mut Request<'a>) {
            self.provide(request);
        }
    }

    /// Stands in for the trait above where `std::error::Request` is unstable.
    ///
    /// The generated `provide` cannot compile on such a toolchain anyway; with
    /// this trait in place the import and the call resolve, so the compiler's
    /// own report of the unstable feature is the only error left, instead of
    /// one about a missing private item and a missing method beside it.
    #[cfg(not(error_generic_member_access))]
    pub trait FaultlineProvide: sealed::Provide {
        fn faultline_provide<R: ?Sized>(&self, request: &mut R);
    }

    #[cfg(not(error_generic_member_access))]
    impl<E: Error + ?Sized> FaultlineProvide for E {
        #[inline]
        fn faultline_provide<R: ?Sized>(&self, _request: &mut R) {}
    }

    impl<E: Error + ?Sized> sealed::Provide for E {}
}

#[cfg(test)]
mod tests {
    // The error types below come from the derive itself, so that these tests exercise
    // the traits above on the receivers the generated code really hands them.

    use std::borrow::Cow;
    use std::error::Error;
    use std::fmt::Display;
    use std::panic::UnwindSafe;
    use std::path::{Path, PathBuf};
    use std::sync::Arc;

    #[derive(Debug, crate::Error)]
    #[error("leaf")]
    struct Leaf;

    /// Has a source of its own, to tell forwarding from returning.
    #[derive(Debug, crate::Error)]
    #[error("middle")]
    struct Middle(#[source] Leaf);

    macro_rules! outer {
        ($($name:ident($ty:ty);)*) => {$(
            #[derive(Debug, crate::Error)]
            #[error("outer")]
            struct $name(#[source] $ty);
        )*};
    }

    outer! {
        Plain(Leaf);
        StaticRef(&'static Leaf);
        BoxedLeaf(Box<Leaf>);
        BoxedDyn(Box<dyn Error>);
        BoxedSend(Box<dyn Error + Send>);
        BoxedSendSync(Box<dyn Error + Send + Sync>);
        BoxedUnwindSafe(Box<dyn Error + Send + Sync + UnwindSafe>);
        SharedDyn(Arc<dyn Error + Send + Sync>);
        Optional(Option<Leaf>);
        OptionalDyn(Option<Box<dyn Error + Send + Sync>>);
    }

    #[derive(Debug, crate::Error)]
    #[error("variants")]
    enum Variants {
        Leaf { source: Leaf },
        Dyn { source: Box<dyn Error + Send + Sync> },
        Nothing,
    }

    #[derive(Debug, crate::Error)]
    #[error("generic")]
    struct Generic<T> {
        source: T,
    }

    /// Transparent forwarding only requires `Error`, not `'static`.
    #[derive(Debug, crate::Error)]
    #[error(transparent)]
    struct Transparent<E>(E);

    #[derive(Debug, crate::Error)]
    #[error(transparent)]
    struct TransparentDyn(Box<dyn Error + Send + Sync>);

    static LEAF: Leaf = Leaf;

    #[test]
    fn source_is_the_field_itself_not_a_wrapper() {
        let cases: Vec<(&str, Box<dyn Error>)> = vec![
            ("concrete", Box::new(Plain(Leaf))),
            ("static reference", Box::new(StaticRef(&LEAF))),
            ("Box<dyn Error>", Box::new(BoxedDyn(Box::new(Leaf)))),
            ("Box<dyn Error + Send>", Box::new(BoxedSend(Box::new(Leaf)))),
            ("Box<dyn Error + Send + Sync>", Box::new(BoxedSendSync(Box::new(Leaf)))),
            ("Box<dyn Error + Send + Sync + UnwindSafe>", Box::new(BoxedUnwindSafe(Box::new(Leaf)))),
            ("Option<Leaf>", Box::new(Optional(Some(Leaf)))),
            ("Option<Box<dyn Error + Send + Sync>>", Box::new(OptionalDyn(Some(Box::new(Leaf))))),
            ("enum binding", Box::new(Variants::Leaf { source: Leaf })),
            ("enum binding, boxed", Box::new(Variants::Dyn { source: Box::new(Leaf) })),
            ("generic", Box::new(Generic { source: Leaf })),
            ("transparent", Box::new(Transparent(Middle(Leaf)))),
            ("transparent, boxed", Box::new(TransparentDyn(Box::new(Middle(Leaf))))),
        ];
        for (case, error) in &cases {
            let source = error.source().unwrap_or_else(|| panic!("{case}: no source"));
            assert!(source.is::<Leaf>(), "{case}: source is not the leaf: {source:?}");
        }
    }

    #[test]
    fn sized_smart_pointers_are_errors_in_their_own_right() {
        // `Box<Leaf>` and `Arc<dyn Error>` implement `Error`, so they are the
        // source; they still read as the error they hold.
        let cases: Vec<(&str, Box<dyn Error>)> = vec![
            ("Box<Leaf>", Box::new(BoxedLeaf(Box::new(Leaf)))),
            ("Arc<dyn Error>", Box::new(SharedDyn(Arc::new(Middle(Leaf))))),
        ];
        for (case, error) in &cases {
            let source = error.source().unwrap_or_else(|| panic!("{case}: no source"));
            let text = source.to_string();
            assert!(text == "leaf" || text == "middle", "{case}: {text}");
        }
        let shared = SharedDyn(Arc::new(Middle(Leaf)));
        assert!(shared.source().unwrap().source().unwrap().is::<Leaf>());
    }

    #[test]
    fn absent_sources_stay_absent() {
        let cases: Vec<(&str, Box<dyn Error>)> = vec![
            ("Option<Leaf>", Box::new(Optional(None))),
            ("Option<Box<dyn Error>>", Box::new(OptionalDyn(None))),
            ("unit variant", Box::new(Variants::Nothing)),
            ("transparent over a leaf", Box::new(Transparent(Leaf))),
            ("transparent over a boxed leaf", Box::new(TransparentDyn(Box::new(Leaf)))),
        ];
        for (case, error) in &cases {
            assert!(error.source().is_none(), "{case}: unexpected source");
        }
    }

    /// `value` of type `$ty` shown by a derived `{field}` placeholder.
    macro_rules! shown {
        ($ty:ty, $value:expr) => {{
            #[derive(Debug, crate::Error)]
            #[error("[{field}]")]
            struct Shown {
                field: $ty,
            }
            Shown { field: $value }.to_string()
        }};
    }

    #[derive(Debug, crate::Error)]
    #[error("[{field}]")]
    struct ShownGeneric<T> {
        field: T,
    }

    fn shown_generic<T: Display>(field: T) -> String {
        ShownGeneric { field }.to_string()
    }

    /// Lives as long as the derived types above need a borrowed field to.
    fn leak<T>(value: T) -> &'static mut T {
        Box::leak(Box::new(value))
    }

    static TEXT: &str = "quote \" and tab \t";

    #[test]
    fn display_types_format_as_themselves() {
        let text = TEXT;
        let cases = [
            ("String", shown!(String, String::from(text)), text),
            ("&str", shown!(&'static str, text), text),
            ("&&str", shown!(&'static &'static str, &TEXT), text),
            ("Box<str>", shown!(Box<str>, Box::<str>::from(text)), text),
            ("Cow<str>", shown!(Cow<'static, str>, Cow::Borrowed(text)), text),
            ("&mut String", shown!(&'static mut String, leak(String::from(text))), text),
            ("i32", shown!(i32, -17_i32), "-17"),
            ("char", shown!(char, 'x'), "x"),
            ("error", shown!(Leaf, Leaf), "leaf"),
            ("generic String", shown_generic(String::from(text)), text),
            ("generic i32", shown_generic(-17_i32), "-17"),
            ("generic &str", shown_generic(text), text),
        ];
        for (case, got, want) in cases {
            assert_eq!(got, format!("[{want}]"), "{case}");
        }
    }

    #[test]
    fn paths_format_as_path_display_does() {
        let path = Path::new("/var/log/app.log");
        let cases = [
            ("PathBuf", shown!(PathBuf, path.to_path_buf())),
            ("&Path", shown!(&'static Path, path)),
            ("&PathBuf", shown!(&'static PathBuf, leak(path.to_path_buf()))),
            ("Box<Path>", shown!(Box<Path>, Box::<Path>::from(path))),
            ("Cow<Path>", shown!(Cow<'static, Path>, Cow::Borrowed(path))),
            ("Arc<Path>", shown!(Arc<Path>, Arc::<Path>::from(path))),
        ];
        for (case, got) in cases {
            assert_eq!(got, "[/var/log/app.log]", "{case}");
        }
    }

    #[cfg(unix)]
    #[test]
    fn paths_that_are_not_unicode_are_shown_lossily() {
        use std::ffi::OsString;
        use std::os::unix::ffi::OsStringExt;

        let path = PathBuf::from(OsString::from_vec(b"bad\xffname".to_vec()));
        let borrowed: &'static Path = leak(path.clone()).as_path();
        assert_eq!(shown!(PathBuf, path), "[bad\u{fffd}name]");
        assert_eq!(shown!(&'static Path, borrowed), "[bad\u{fffd}name]");
    }

    #[cfg(error_generic_member_access)]
    mod provide {
        use std::backtrace::Backtrace;
        use std::error::{request_ref, Error, Request};
        use std::fmt::{self, Display, Formatter};

        #[derive(Debug, PartialEq)]
        struct Tag(u32);

        /// A leaf that provides a value of its own, as user code would.
        #[derive(Debug)]
        struct Tagged(Tag);

        impl Display for Tagged {
            fn fmt(&self, f: &mut Formatter<'_>) -> fmt::Result {
                f.write_str("tagged")
            }
        }

        impl Error for Tagged {
            fn provide<'a>(&'a self, request: &mut Request<'a>) {
                request.provide_ref::<Tag>(&self.0);
            }
        }

        // The derive forwards a request to the source where the error has a backtrace
        // of its own to offer.
        macro_rules! forwarding {
            ($($name:ident($ty:ty);)*) => {$(
                #[derive(Debug, crate::Error)]
                #[error("outer")]
                struct $name {
                    #[source]
                    inner: $ty,
                    backtrace: Backtrace,
                }
            )*};
        }

        forwarding! {
            Plain(Tagged);
            Boxed(Box<Tagged>);
            BoxedDyn(Box<dyn Error + Send + Sync>);
            Optional(Option<Box<dyn Error + Send + Sync>>);
        }

        #[derive(Debug, crate::Error)]
        #[error("variants")]
        enum Variants {
            Tagged { source: Tagged, backtrace: Backtrace },
            Dyn { source: Box<dyn Error>, backtrace: Backtrace },
        }

        #[test]
        fn requests_reach_the_source() {
            let backtrace = Backtrace::disabled;
            let cases: Vec<(&str, Box<dyn Error>)> = vec![
                ("concrete", Box::new(Plain { inner: Tagged(Tag(1)), backtrace: backtrace() })),
                ("Box<Tagged>", Box::new(Boxed { inner: Box::new(Tagged(Tag(2))), backtrace: backtrace() })),
                (
                    "Box<dyn Error + Send + Sync>",
                    Box::new(BoxedDyn { inner: Box::new(Tagged(Tag(3))), backtrace: backtrace() }),
                ),
                (
                    "Option binding",
                    Box::new(Optional { inner: Some(Box::new(Tagged(Tag(4)))), backtrace: backtrace() }),
                ),
                ("enum binding", Box::new(Variants::Tagged { source: Tagged(Tag(5)), backtrace: backtrace() })),
                (
                    "enum binding, boxed",
                    Box::new(Variants::Dyn { source: Box::new(Tagged(Tag(6))), backtrace: backtrace() }),
                ),
            ];
            for (expected, (case, error)) in (1..).zip(&cases) {
                assert_eq!(request_ref::<Tag>(&**error), Some(&Tag(expected)), "{case}");
                assert!(request_ref::<Backtrace>(&**error).is_some(), "{case}");
            }
        }

        #[test]
        fn nothing_is_provided_without_a_source() {
            let error = Optional { inner: None, backtrace: Backtrace::disabled() };
            assert_eq!(request_ref::<Tag>(&error), None);
        }
    }
}

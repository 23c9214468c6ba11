//! Generated code in unusual surroundings: deprecated items, local types,
//! macro-generated types, and names that shadow the ones it relies on.
//! The crate denies warnings, so anything here that makes the generated code
//! warn fails the build.

use std::error::Error as _;
use std::io;

use faultline::Error;

#[derive(Error, Debug)]
#[error("leaf {0}")]
pub(crate) struct Leaf(u8);

mod deprecated_items {
    use super::Leaf;
    use faultline::Error;

    #[derive(Error, Debug)]
    #[error("old {old} new {} {}", .new, .old + 1)]
    pub struct OldField {
        #[deprecated]
        pub old: u8,
        pub new: u8,
    }

    #[derive(Error, Debug)]
    #[error("{0:?}")]
    pub struct OldTuple(#[deprecated] pub u8);

    // A struct's `source` and transparent `Display` read the field directly, not
    // through a binding.
    #[derive(Error, Debug)]
    #[error("old source")]
    pub struct OldSource {
        #[deprecated]
        #[source]
        pub cause: Leaf,
    }

    #[derive(Error, Debug)]
    #[error("old from")]
    pub struct OldFrom(
        #[deprecated]
        #[from]
        pub std::io::Error,
    );

    #[derive(Error, Debug)]
    #[error(transparent)]
    pub struct OldTransparent(#[deprecated] pub Leaf);

    #[derive(Error, Debug)]
    pub enum OldVariants {
        #[deprecated]
        #[error("legacy {0}")]
        Legacy(u8),
        #[deprecated]
        #[error("legacy io")]
        LegacyIo(#[from] std::io::Error),
        #[error("current")]
        Current {
            #[deprecated]
            #[source]
            cause: Leaf,
        },
        #[deprecated]
        #[error(transparent)]
        Forwarded(Leaf),
    }
}

#[test]
#[allow(deprecated)]
fn deprecated_fields_and_variants() {
    use deprecated_items::{OldField, OldFrom, OldSource, OldTransparent, OldTuple, OldVariants};

    assert_eq!(OldField { old: 1, new: 2 }.to_string(), "old 1 new 2 2");
    assert_eq!(OldTuple(3).to_string(), "3");
    assert_eq!(OldVariants::Legacy(4).to_string(), "legacy 4");
    let from_io = OldVariants::from(io::Error::new(io::ErrorKind::NotFound, "gone"));
    assert!(matches!(&from_io, OldVariants::LegacyIo(e) if e.kind() == io::ErrorKind::NotFound));
    assert_eq!(from_io.source().unwrap().to_string(), "gone");
    let current = OldVariants::Current { cause: Leaf(5) };
    assert_eq!(current.source().unwrap().to_string(), "leaf 5");
    let forwarded = OldVariants::Forwarded(Leaf(6));
    assert_eq!(forwarded.to_string(), "leaf 6");
    assert!(forwarded.source().is_none());
    assert_eq!(OldSource { cause: Leaf(7) }.source().unwrap().to_string(), "leaf 7");
    let old_from = OldFrom::from(io::Error::other("lost"));
    assert_eq!(old_from.source().unwrap().to_string(), "lost");
    assert_eq!(OldTransparent(Leaf(8)).to_string(), "leaf 8");
}

#[test]
fn error_types_declared_inside_a_function() {
    #[derive(Error, Debug)]
    #[error("local {0}")]
    struct Local(u8);

    #[derive(Error, Debug)]
    enum LocalEnum {
        #[error("wrapped")]
        Wrapped(#[from] Local),
        #[error(transparent)]
        Io(io::Error),
    }

    fn fails() -> Result<(), LocalEnum> {
        Err(Local(1))?;
        Ok(())
    }

    let error = fails().unwrap_err();
    assert_eq!(error.to_string(), "wrapped");
    assert_eq!(error.source().unwrap().to_string(), "local 1");
    let io_error = LocalEnum::Io(io::Error::new(io::ErrorKind::NotFound, "local io"));
    assert_eq!(io_error.to_string(), "local io");
}

// Local variables are hygienic in `macro_rules!`, but the derive binds each
// placeholder to its field with the field's own span, so a message from the
// call site names fields wherever they were written (more in `macros.rs`).
macro_rules! message_error {
    ($name:ident, $msg:literal, $t:ty) => {
        #[derive(faultline::Error, Debug)]
        #[error($msg)]
        pub struct $name(pub $t);
    };
}

message_error!(MacroDisplay, "value is {0}", u32);
message_error!(MacroDebug, "value is {0:?}", Vec<u8>);
message_error!(MacroPlain, "no placeholders", ());

macro_rules! named_error {
    ($name:ident { $field:ident: $t:ty }, $msg:literal) => {
        #[derive(faultline::Error, Debug)]
        #[error($msg)]
        pub struct $name {
            pub $field: $t,
        }
    };
}

named_error!(MacroNamed { value: u32 }, "named {value:>3}");

macro_rules! wrapper_error {
    ($name:ident, $msg:literal, $t:ty) => {
        #[derive(faultline::Error, Debug)]
        #[error($msg)]
        pub struct $name(#[source] $t);
    };
}

wrapper_error!(MacroSource, "wrapped {0}", Leaf);

macro_rules! token_arguments {
    ($name:ident, $msg:literal, $($arg:tt)*) => {
        #[derive(faultline::Error, Debug)]
        #[error($msg, $($arg)*)]
        pub struct $name(pub u32, pub u32);
    };
}

token_arguments!(MacroTokens, "{} of {}", .0, .1);
token_arguments!(MacroTokensNamed, "{first} of {1}", first = .0 * 10);

// `$arg` reaches the derive as one invisible group; the explicit `limit` and
// `self` are written in the macro, like the derive itself.
macro_rules! expression_argument {
    ($name:ident, $msg:literal, $arg:expr) => {
        #[derive(faultline::Error, Debug)]
        #[error($msg, $arg, limit = self.limit + 1)]
        pub struct $name {
            pub limit: u32,
        }
    };
}

expression_argument!(MacroExpression, "{} of {limit}", 2 * 3);

#[test]
fn error_types_declared_by_macro_rules() {
    assert_eq!(MacroDisplay(7).to_string(), "value is 7");
    assert_eq!(MacroDebug(vec![1]).to_string(), "value is [1]");
    assert_eq!(MacroPlain(()).to_string(), "no placeholders");
    assert_eq!(MacroPlain(()).0, ());
    assert_eq!(MacroNamed { value: 5 }.to_string(), "named   5");

    let source = MacroSource(Leaf(2));
    assert_eq!(source.to_string(), "wrapped leaf 2");
    assert_eq!(source.source().unwrap().to_string(), "leaf 2");

    assert_eq!(MacroTokens(1, 5).to_string(), "1 of 5");
    assert_eq!(MacroTokensNamed(1, 5).to_string(), "10 of 5");
    assert_eq!(MacroExpression { limit: 5 }.to_string(), "6 of 6");
}

mod fmt_error_in_scope {
    // `Error` here is the formatting error, not the trait or the derive.
    use faultline::Error as DeriveError;
    use std::fmt::Error;

    #[derive(DeriveError, Debug)]
    #[error("formatting failed")]
    pub struct Failure {
        #[from]
        pub source: Error,
    }

    #[derive(faultline::Error, Debug)]
    pub enum ByPath {
        #[error("fmt")]
        Fmt(#[from] Error),
        #[error(transparent)]
        Failure(Failure),
    }

    pub fn fails() -> Result<(), ByPath> {
        Err(Error)?;
        Ok(())
    }
}

#[test]
fn fmt_error_in_scope_next_to_the_derive() {
    use fmt_error_in_scope::{fails, ByPath, Failure};

    let failure = Failure::from(std::fmt::Error);
    assert!(failure.source().unwrap().is::<std::fmt::Error>());
    assert_eq!(failure.to_string(), "formatting failed");

    let by_path = fails().unwrap_err();
    assert!(matches!(by_path, ByPath::Fmt(std::fmt::Error)));
    assert!(by_path.source().unwrap().is::<std::fmt::Error>());

    let forwarded = ByPath::Failure(failure);
    assert_eq!(forwarded.to_string(), "formatting failed");
    assert!(forwarded.source().unwrap().is::<std::fmt::Error>());
}

mod shadowed_names {
    // Local items named like those the generated code uses. Its paths into
    // `core` are absolute, so none of these may be picked up.
    #![allow(dead_code, unused_macros)]

    use faultline::Error;

    pub struct Option;
    pub struct Some;
    pub struct None;
    pub struct Result;
    pub struct Box;
    pub struct Formatter;
    pub trait Display {}
    pub trait Debug {}
    pub trait From {}
    pub trait AsDynError {}
    pub trait AsDisplay {}
    pub mod core {
        pub mod fmt {}
        pub mod option {}
    }
    macro_rules! write {
        ($($tokens:tt)*) => {
            compile_error!("the local write! was used")
        };
    }
    macro_rules! unreachable {
        ($($tokens:tt)*) => {
            compile_error!("the local unreachable! was used")
        };
    }

    #[derive(Error, Debug)]
    #[error("shadowed {code}: {}", .detail.len())]
    pub struct Shadowed {
        pub code: u8,
        pub detail: String,
        #[source]
        pub cause: ::core::option::Option<super::Leaf>,
    }

    #[derive(Error, Debug)]
    pub enum ShadowedEnum {
        #[error("io {0}")]
        Io(#[from] std::io::Error),
        #[error("maybe")]
        Maybe(#[source] ::core::option::Option<super::Leaf>),
        #[error(transparent)]
        Forwarded(Shadowed),
    }

    #[derive(Error, Debug)]
    pub enum Empty {}
}

#[test]
fn local_items_named_like_std_ones_are_not_used() {
    use shadowed_names::{Shadowed, ShadowedEnum};

    // An empty enum has a `Display` too, though it can never be called.
    fn never(empty: &shadowed_names::Empty) -> String {
        empty.to_string()
    }

    let shadowed = Shadowed { code: 4, detail: "abc".into(), cause: Some(Leaf(1)) };
    assert_eq!(shadowed.to_string(), "shadowed 4: 3");
    assert_eq!(shadowed.source().unwrap().to_string(), "leaf 1");

    let io_error = ShadowedEnum::from(io::Error::new(io::ErrorKind::NotFound, "gone"));
    assert_eq!(io_error.to_string(), "io gone");
    assert!(ShadowedEnum::Maybe(None).source().is_none());
    let forwarded = ShadowedEnum::Forwarded(shadowed);
    assert_eq!(forwarded.to_string(), "shadowed 4: 3");
    assert_eq!(forwarded.source().unwrap().to_string(), "leaf 1");
    let _: fn(&shadowed_names::Empty) -> String = never;
}

#[derive(Error, Debug)]
#[repr(u8)]
pub(crate) enum Attributed {
    /// Documented variant.
    #[error("first")]
    First = 1,
    #[cfg(any())]
    #[error("compiled out")]
    Missing = 2,
    #[error("second {0}")]
    Second(
        /// Documented field.
        #[cfg_attr(all(), source)]
        Leaf,
    ) = 3,
}

#[test]
fn other_attributes_pass_through() {
    assert_eq!(Attributed::First.to_string(), "first");
    let second = Attributed::Second(Leaf(9));
    assert_eq!(second.to_string(), "second leaf 9");
    assert_eq!(second.source().unwrap().to_string(), "leaf 9");
}

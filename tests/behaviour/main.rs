//! What a user of `#[derive(Error)]` sees on stable: the `Display` text, the
//! `source()` chain and the `From` conversions of real error types.
//!
//! Types with a backtrace field get a `provide` method, which only nightly
//! accepts; they live in `tests/backtrace.rs`.

// Any warning that the generated code provokes (deprecated fields, unused
// bindings, needless qualifications) fails the build.
#![deny(warnings)]

mod display;
mod from;
mod generics;
mod hygiene;
mod macros;
mod source;

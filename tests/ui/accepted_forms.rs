//! Inputs that sit right next to a rejected form and must be accepted. (Backtrace fields
//! need a nightly toolchain for `provide` and are left to the backtrace tests.)

use std::io;

use faultline::Error;

// `#[source]` and `#[from]` on the same field.
#[derive(Debug, Error)]
#[error("same field")]
pub struct SourceAndFrom(#[source] #[from] io::Error);

// A field named `source` under a transparent struct is not a `#[source]` attribute.
#[derive(Debug, Error)]
#[error(transparent)]
pub struct TransparentNamedSource {
    source: io::Error,
}

// `'static` lifetimes are fine in a source.
#[derive(Debug, Error)]
#[error("inner")]
pub struct Inner<'a>(&'a str);

#[derive(Debug, Error)]
#[error("static reference")]
pub struct StaticSource(#[source] &'static Inner<'static>);

// Only `#[from]` fields take part in the duplicate-source check.
#[derive(Debug, Error)]
pub enum Spellings {
    #[error("short")]
    Short(#[from] io::Error),
    #[error("long {0}")]
    Long(#[source] std::io::Error),
}

// No variant has a message and not all are transparent: no Display is generated.
#[derive(Debug, Error)]
pub enum NoDisplay {
    #[error(transparent)]
    Io(io::Error),
    Plain,
}

impl std::fmt::Display for NoDisplay {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        f.write_str("written by hand")
    }
}

// A trailing comma after the format string, and arguments with the dot shorthand.
#[derive(Debug, Error)]
#[error("trailing",)]
pub struct Trailing;

#[derive(Debug, Error)]
#[error("{} of {}", .0, .1,)]
pub struct Shorthand(u8, u8);

fn main() {
    let io = || io::Error::other("inner");
    let errors: Vec<Box<dyn std::error::Error>> = vec![
        Box::new(SourceAndFrom::from(io())),
        Box::new(TransparentNamedSource { source: io() }),
        Box::new(StaticSource(&Inner("x"))),
        Box::new(Spellings::from(io())),
        Box::new(Spellings::Long(io())),
        Box::new(NoDisplay::Plain),
        Box::new(NoDisplay::Io(io())),
        Box::new(Trailing),
        Box::new(Shorthand(1, 2)),
    ];
    let texts: Vec<String> = errors.iter().map(|e| e.to_string()).collect();
    assert_eq!(texts[7], "trailing");
    assert_eq!(texts[8], "1 of 2");
    let _ = Inner("").0;
}

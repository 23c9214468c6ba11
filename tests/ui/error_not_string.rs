#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[error(message)]
struct Ident;

#[derive(Debug, Error)]
#[error(42, "count")]
struct Number;

// A group is reported at its opening delimiter.
#[derive(Debug, Error)]
#[error(("nested"))]
struct Group;

#[derive(Debug, Error)]
enum Variant {
    #[error(transparent_)]
    Typo(std::io::Error),
}

fn main() {}

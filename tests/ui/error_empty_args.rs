#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[error()]
struct Parens;

#[derive(Debug, Error)]
enum Brackets {
    #[error[]]
    Empty,
}

#[derive(Debug, Error)]
#[error("on a field")]
struct Braces {
    #[error{}]
    field: u8,
}

fn main() {}

#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[error("outer")]
struct Struct {
    #[error("inner")]
    inner: u8,
}

#[derive(Debug, Error)]
enum Enum {
    #[error("outer")]
    Outer(#[error("inner {0}", .0)] u8),
}

fn main() {}

#![allow(dead_code)]

use std::io;

use faultline::Error;

#[derive(Debug, Error)]
enum Enum {
    #[error("a")]
    A(#[from] io::Error),
    #[error("b")]
    B(u8),
    #[error("c")]
    C {
        #[from]
        cause: io::Error,
    },
}

fn main() {}

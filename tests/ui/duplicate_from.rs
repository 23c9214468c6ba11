#![allow(dead_code)]

use faultline::Error;

// Twice on one field.
#[derive(Debug, Error)]
#[error("read failed")]
struct SameField {
    #[from]
    #[from]
    inner: std::io::Error,
}

// Once on each of two fields: the later one is reported.
#[derive(Debug, Error)]
#[error("read failed")]
struct TwoFields(#[from] std::io::Error, #[from] std::fmt::Error);

#[derive(Debug, Error)]
enum InVariant {
    #[error("read failed")]
    Read {
        #[from]
        io: std::io::Error,
        #[from]
        fmt: std::fmt::Error,
    },
}

fn main() {}

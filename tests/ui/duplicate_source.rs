#![allow(dead_code)]

use faultline::Error;

// Twice on one field.
#[derive(Debug, Error)]
#[error("read failed")]
struct SameField {
    #[source]
    #[source]
    inner: std::io::Error,
}

// Once on each of two fields: the later one is reported.
#[derive(Debug, Error)]
#[error("read failed")]
struct TwoFields(#[source] std::io::Error, #[source] std::fmt::Error);

#[derive(Debug, Error)]
enum InVariant {
    #[error("read failed")]
    Read {
        #[source]
        io: std::io::Error,
        #[source]
        fmt: std::fmt::Error,
    },
}

fn main() {}

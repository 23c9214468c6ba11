#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[error("failed")]
struct Struct {
    #[source]
    cause: std::io::Error,
    #[from]
    other: std::fmt::Error,
}

// Order does not matter: the `#[from]` field is the one reported.
#[derive(Debug, Error)]
enum Enum {
    #[error("failed")]
    Failed(#[from] std::fmt::Error, #[source] std::io::Error),
}

fn main() {}

#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[error("wrapper")]
struct OnField {
    #[error(transparent)]
    inner: std::io::Error,
}

#[derive(Debug, Error)]
enum InVariant {
    #[error("io")]
    Io(u8, #[error(transparent)] std::io::Error),
}

// With both a message and the marker on a field, the field-list rule wins.
#[derive(Debug, Error)]
#[error("wrapper")]
struct Both(
    #[error("field message")]
    #[error(transparent)]
    std::io::Error,
);

fn main() {}

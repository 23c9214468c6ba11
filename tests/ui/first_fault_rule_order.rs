#![allow(dead_code)]

use faultline::Error;

// `#[from]` is checked before `#[source]` and `#[backtrace]`, whatever their order.
#[derive(Debug, Error)]
#[backtrace]
#[source]
#[from]
#[error("misplaced")]
struct Misplaced;

// The transparent rules of the struct come before the rules over its fields.
#[derive(Debug, Error)]
#[error(transparent)]
struct TransparentFirst(#[from] std::io::Error, #[from] std::fmt::Error);

// Variants in order: `Second` lacks a message before `Third` breaks a rule.
#[derive(Debug, Error)]
enum VariantsInOrder {
    #[error("first")]
    First,
    Second,
    #[error(transparent)]
    Third(std::io::Error, std::io::Error),
}

// A missing message is found before the duplicate `From` source of an earlier variant.
#[derive(Debug, Error)]
enum MissingBeforeFrom {
    #[error("a")]
    A(#[from] std::io::Error),
    #[error("b")]
    B(#[from] std::io::Error),
    C,
}

// `#[from]` on a non-source field is reported before the extra fields it has.
#[derive(Debug, Error)]
#[error("fields")]
struct FromBeforeCount {
    #[source]
    cause: std::io::Error,
    #[from]
    other: std::fmt::Error,
    extra: u8,
}

fn main() {}

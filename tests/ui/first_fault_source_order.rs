#![allow(dead_code)]

use faultline::Error;

// The type's own attribute comes before anything on its fields.
#[derive(Debug, Error)]
#[error]
struct TypeFirst {
    #[source(inner)]
    inner: std::io::Error,
    #[error()]
    code: u8,
}

// Fields in declaration order: the second field's fault is never looked at.
#[derive(Debug, Error)]
#[error("fields")]
struct FieldsInOrder(#[backtrace = "first"] u8, #[error = "second"] u8);

// A variant's fields come before the next variant.
#[derive(Debug, Error)]
enum VariantByVariant {
    #[error("one")]
    One(#[source()] std::io::Error),
    #[error = "two"]
    Two,
}

// A malformed attribute on a field is found while the model is built, before the
// misplaced `#[from]` on the type is judged.
#[derive(Debug, Error)]
#[from]
#[error("model before validation")]
struct ModelFirst {
    #[error()]
    code: u8,
}

fn main() {
    let _ = TypeFirst { inner: std::io::Error::other("x"), code: 1 }.to_string();
    let error: &dyn std::error::Error = &VariantByVariant::Two;
    let _ = error.to_string();
}

#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[error("inner")]
struct Inner<'a>(&'a str);

#[derive(Debug, Error)]
#[error("by reference")]
struct Reference<'a> {
    #[source]
    inner: &'a Inner<'static>,
}

#[derive(Debug, Error)]
#[error("nested")]
struct Nested<'a>(#[source] Box<Inner<'a>>);

// The `From` field is examined when no field is marked `#[source]`.
#[derive(Debug, Error)]
enum Converted<'a> {
    #[error("converted")]
    Converted(#[from] Inner<'a>),
}

fn main() {}

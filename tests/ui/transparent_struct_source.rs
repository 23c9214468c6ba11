#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[error(transparent)]
struct Wrapper(#[source] std::io::Error);

#[derive(Debug, Error)]
#[error(transparent)]
struct Named {
    #[source]
    inner: std::io::Error,
}

fn main() {}

#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[error(transparent)]
struct Two(std::io::Error, std::fmt::Error);

#[derive(Debug, Error)]
#[error(transparent)]
struct Unit;

#[derive(Debug, Error)]
#[error(transparent)]
struct Named<T>
where
    T: Clone,
{
    first: T,
    second: T,
}

fn main() {
    let error: &dyn std::error::Error = &Unit;
    let _ = error.to_string();
    let _ = Named { first: 1, second: 2 }.to_string();
}

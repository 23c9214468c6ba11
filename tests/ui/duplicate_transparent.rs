#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[error(transparent)]
#[error(transparent)]
struct Twice(std::io::Error);

#[derive(Debug, Error)]
enum Kind {
    #[error(transparent)]
    #[error(transparent)]
    Io(std::io::Error),
}

fn main() {}

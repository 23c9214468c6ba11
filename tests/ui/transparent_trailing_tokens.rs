#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[error(transparent, "extra")]
struct Comma(std::io::Error);

#[derive(Debug, Error)]
#[error[transparent more]]
struct Brackets(std::io::Error);

#[derive(Debug, Error)]
enum Braces {
    #[error{transparent 1}]
    Io(std::io::Error),
}

fn main() {}

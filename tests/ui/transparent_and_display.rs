#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[error(transparent)]
#[error("also a message")]
struct Both(std::io::Error);

// The variant inherits the enum's format attribute, which is the one reported.
#[derive(Debug, Error)]
#[error("enum-wide message")]
enum Inherited {
    #[error(transparent)]
    Io(std::io::Error),
}

#[derive(Debug, Error)]
enum OwnBoth {
    #[error("own message")]
    #[error(transparent)]
    Io(std::io::Error),
}

fn main() {
    let _ = Both(std::io::Error::other("x")).to_string();
}

#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
enum Own {
    #[error(transparent)]
    Io(#[source] std::io::Error),
}

#[derive(Debug, Error)]
#[error(transparent)]
enum Inherited {
    Io {
        #[source]
        inner: std::io::Error,
    },
}

fn main() {}

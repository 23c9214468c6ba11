#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[error("first")]
#[error("second {0}", .0)]
struct Twice(#[from] std::io::Error);

// Only the placeholder impls stand beside the error: a generated `From` would clash with this.
impl From<std::io::Error> for Twice {
    fn from(error: std::io::Error) -> Self {
        Twice(error)
    }
}

#[derive(Debug, Error)]
enum Kind {
    #[error("ok")]
    Fine,
    #[error("first")]
    #[doc = "in between"]
    #[error("second")]
    Twice,
}

fn main() {}

#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[error]
struct Bare;

#[derive(Debug, Error)]
enum Kind {
    #[error]
    Bare,
}

fn main() {
    // The placeholder impls stand in for the rejected ones: no missing-trait errors here.
    let error: &dyn std::error::Error = &Bare;
    let _ = error.to_string();
    let _ = Kind::Bare.to_string();
}

#![allow(dead_code)]

use faultline::Error;

// The whole variant is reported, its own attribute included.
#[derive(Debug, Error)]
enum Own {
    #[error(transparent)] Two(std::io::Error, std::fmt::Error),
}

// Unit inherits the enum's transparent marker.
#[derive(Debug, Error)]
#[error(transparent)]
enum Inherited {
    Io(std::io::Error),
    Unit,
}

fn main() {
    let error: &dyn std::error::Error = &Inherited::Unit;
    let _ = error.to_string();
}

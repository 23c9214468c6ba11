#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
enum Enum {
    #[error("value {}", .4294967296)]
    Value(u8),
}

fn main() {}

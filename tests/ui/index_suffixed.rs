#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[error("value {}", .0u8)]
struct Suffixed(u8);

fn main() {}

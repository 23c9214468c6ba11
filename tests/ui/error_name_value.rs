#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[error = "disk full"]
struct DiskFull;

#[derive(Debug, Error)]
enum Io {
    #[error = "closed"]
    Closed,
}

fn main() {}

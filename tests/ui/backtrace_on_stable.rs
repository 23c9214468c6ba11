// A `Backtrace` field needs `Error::provide`, which only a nightly toolchain has: on
// stable the compiler's own report of the unstable feature is all that is shown.
use std::backtrace::Backtrace;

use faultline::Error;

#[derive(Error, Debug)]
#[error("inner")]
pub struct Inner {
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
pub enum Outer {
    #[error("io")]
    Io {
        #[from]
        source: std::io::Error,
        backtrace: Backtrace,
    },
    #[error("inner")]
    Inner {
        #[source]
        inner: Inner,
        #[backtrace]
        trace: Backtrace,
    },
}

fn main() {}

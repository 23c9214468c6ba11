// A `#[backtrace]` field that holds no Backtrace is reported at the field's type. (On
// stable the `provide` the derive emits is also an unstable library feature.)
#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[error("plain")]
struct Plain {
    #[backtrace]
    trace: String,
}

#[derive(Debug, Error)]
#[error("optional")]
struct Optional(#[backtrace] Option<String>);

#[derive(Debug, Error)]
enum InVariant {
    #[error("a")]
    A(#[backtrace] u8),
    #[error("b")]
    B {
        #[source]
        source: std::io::Error,
        #[backtrace]
        trace: Option<String>,
    },
}

fn main() {}

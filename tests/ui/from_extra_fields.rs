#![allow(dead_code)]

use std::backtrace::Backtrace;

use faultline::Error;

#[derive(Debug, Error)]
#[error("failed")]
struct Extra {
    #[from]
    cause: std::io::Error,
    path: String,
}

// The backtrace is the `From` field itself, so no other field may stand beside it.
#[derive(Debug, Error)]
#[error("failed")]
struct BacktraceOnFrom(#[from] #[backtrace] std::io::Error, Backtrace);

#[derive(Debug, Error)]
enum Enum {
    #[error("failed")]
    Failed(#[from] std::io::Error, #[backtrace] Backtrace, u8),
}

fn main() {}

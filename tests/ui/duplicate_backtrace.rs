#![allow(dead_code)]

use std::backtrace::Backtrace;

use faultline::Error;

// Twice on one field.
#[derive(Debug, Error)]
#[error("failed")]
struct SameField {
    #[backtrace]
    #[backtrace]
    trace: Backtrace,
}

// Once on each of two fields: the later one is reported.
#[derive(Debug, Error)]
#[error("failed")]
struct TwoFields(#[backtrace] Backtrace, #[backtrace] Backtrace);

#[derive(Debug, Error)]
enum InVariant {
    #[error("failed")]
    Failed {
        #[backtrace]
        first: Backtrace,
        #[backtrace]
        second: Backtrace,
    },
}

fn main() {}

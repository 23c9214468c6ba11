#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[error("on a struct")]
#[backtrace]
struct OnStruct {
    trace: std::backtrace::Backtrace,
}

#[derive(Debug, Error)]
#[backtrace]
enum OnEnum {
    #[error("one")]
    One,
}

#[derive(Debug, Error)]
enum OnVariant {
    #[backtrace]
    #[error("captured")]
    Captured(std::backtrace::Backtrace),
}

fn main() {}

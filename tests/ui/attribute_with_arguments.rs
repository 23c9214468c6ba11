#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[error("source list")]
struct SourceList {
    #[source(inner)]
    inner: std::io::Error,
}

#[derive(Debug, Error)]
#[error("source value")]
struct SourceValue(#[source = "inner"] std::io::Error);

#[derive(Debug, Error)]
enum BacktraceList {
    #[error("backtrace list")]
    Captured(#[backtrace()] std::backtrace::Backtrace),
}

#[derive(Debug, Error)]
#[error("backtrace value")]
struct BacktraceValue {
    #[backtrace = "yes"]
    trace: std::backtrace::Backtrace,
}

// Malformed on the type itself: the argument form is rejected before placement is judged.
#[derive(Debug, Error)]
#[source[x]]
#[error("on the type")]
struct OnType;

fn main() {}

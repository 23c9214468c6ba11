#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[source]
#[error("on a struct")]
struct OnStruct<T>(T)
where
    T: Clone;

#[derive(Debug, Error)]
#[source]
enum OnEnum {
    #[error("one")]
    One,
}

#[derive(Debug, Error)]
enum OnVariant {
    #[error("io")]
    #[source]
    Io(std::io::Error),
}

fn main() {
    let error: &dyn std::error::Error = &OnStruct(String::new());
    let _ = error.to_string();
}

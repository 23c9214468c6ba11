#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
#[error("on a struct")]
#[from]
struct OnStruct(std::io::Error);

#[derive(Debug, Error)]
#[from]
enum OnEnum<T>
where
    T: Clone,
{
    #[error("one")]
    One(T),
}

#[derive(Debug, Error)]
enum OnVariant {
    #[error("fine")]
    Fine,
    #[from]
    #[error("io")]
    Io(std::io::Error),
}

fn main() {
    let error: &dyn std::error::Error = &OnEnum::One(1u8);
    let _ = error.to_string();
    let _ = OnVariant::Fine.to_string();
}

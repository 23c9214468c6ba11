#![allow(dead_code)]

use faultline::Error;

#[derive(Debug, Error)]
enum Tuple {
    #[error("first")]
    First,
    Second(u8),
}

#[derive(Debug, Error)]
enum Generic<T>
where
    T: Clone,
{
    #[error(transparent)]
    Io(std::io::Error),
    #[error("unit")]
    Unit,
    Named { value: T },
}

fn main() {
    let error: &dyn std::error::Error = &Generic::<u8>::Named { value: 1 };
    let _ = error.to_string();
    let _ = Tuple::First.to_string();
}

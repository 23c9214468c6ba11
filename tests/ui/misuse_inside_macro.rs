#![allow(dead_code)]

// Misuses that reach the derive through `macro_rules!`: the attribute as a
// `$m:meta` fragment, the fields and the arguments as tokens from the caller.
// Each still gets its one error, at the tokens the caller wrote.

use faultline::Error;

macro_rules! with_attribute {
    ($name:ident, $m:meta, $($field:tt)*) => {
        #[derive(Debug, Error)]
        #[$m]
        pub struct $name {
            $($field)*
        }
    };
}

with_attribute!(TwoFields, error(transparent), a: std::io::Error, b: u8);
with_attribute!(Trailing, error(transparent, "extra"), a: std::io::Error);
with_attribute!(SourceWithArguments, error("x"), #[source(cause)] a: std::io::Error);

macro_rules! with_arguments {
    ($name:ident, $($arg:tt)*) => {
        #[derive(Debug, Error)]
        #[error("{}", $($arg)*)]
        pub struct $name(u8);
    };
}

with_arguments!(Suffixed, .0u8);

fn main() {}

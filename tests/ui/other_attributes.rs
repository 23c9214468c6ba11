//! Attributes that are not this derive's helpers pass through untouched.

use faultline::Error;

/// A documented error.
#[derive(Debug, Error)]
#[doc = "More documentation."]
#[cfg_attr(all(), allow(dead_code))]
#[rustfmt::skip]
#[error("other attributes: {code}")]
#[must_use]
pub struct Documented {
    /// The code.
    #[rustfmt::skip]
    #[allow(unused)]
    code: u8,
}

// `cfg_attr` is resolved by the compiler before the derive runs.
#[derive(Debug, Error)]
#[cfg_attr(all(), error("from cfg_attr {0}"))]
#[cfg_attr(any(), error("never"))]
pub struct Configured(u8);

// Only the bare `#[from]` counts; `#[from(...)]` and `#[from = ...]` are ignored, so
// these fields have no `From` role and no rule about it applies.
#[derive(Debug, Error)]
#[error("ignored from")]
pub struct IgnoredFrom {
    #[from(anything at all)]
    first: u8,
    #[from = "ignored"]
    second: u8,
    third: u8,
}

#[derive(Debug, Error)]
#[repr(u8)]
pub enum Kind {
    /// Documented variant.
    #[error("one")]
    #[allow(unused)]
    One = 1,
    #[error("two")]
    Two = 2,
}

fn main() {
    assert_eq!(Documented { code: 7 }.to_string(), "other attributes: 7");
    assert_eq!(Configured(3).to_string(), "from cfg_attr 3");
    let ignored = IgnoredFrom { first: 1, second: 2, third: 3 };
    assert_eq!(ignored.to_string(), "ignored from");
    let _ = (ignored.first, ignored.second, ignored.third);
    assert_eq!(Kind::Two.to_string(), "two");
    let _ = Kind::One;
    let errors: [&dyn std::error::Error; 2] = [&Kind::One, &Configured(1)];
    assert!(errors.iter().all(|e| e.source().is_none()));
}

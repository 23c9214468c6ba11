use faultline::Error;

#[derive(Debug, Error)]
#[error("wrapped: {0}")]
struct Wrapper<T>(T);

#[derive(Debug)]
struct NotDisplay;

fn show(value: impl std::fmt::Display) -> String {
    value.to_string()
}

fn main() {
    // Fine: `String` is `Display`.
    let _ = show(Wrapper(String::from("ok")));
    // Not fine: the inferred `T: Display` bound is unmet, and reported here.
    let _ = show(Wrapper(NotDisplay));
}

// Placeholders that are no identifier are left for the compiler's own format check.
#[derive(Debug, faultline::Error)]
#[error("{r#self}")]
struct RawSelf;

#[derive(Debug, faultline::Error)]
#[error("{r#} and {x}")]
struct LoneRaw {
    x: u8,
}

fn main() {}

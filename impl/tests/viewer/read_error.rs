#[derive(Error)]
#[error("read failed")]
struct ReadError { #[from] source: std::io::Error, backtrace: std::backtrace::Backtrace }

#[derive(Error)]
enum LoadError<E> {
    #[error("read failed")]
    Read { #[from] source: std::io::Error },
    #[error(transparent)]
    Inner(E),
    #[error("empty")]
    Empty,
}

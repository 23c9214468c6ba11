#[derive(Error)]
enum E<T: Clone> where T: Copy {
    #[error("a {0}")]
    A(T),
    B,
}

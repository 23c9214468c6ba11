#[derive(Error)]
#[error(transparent)]
struct Wrap<E>(E);

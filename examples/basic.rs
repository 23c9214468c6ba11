//! The first thing to run: `cargo run --example basic`.

use std::io;
use std::path::PathBuf;

use faultline::Error;

/// A struct error: its message names a field, and it wraps the I/O error it came from.
#[derive(Debug, Error)]
#[error("failed to read {path}")]
pub struct ReadError {
    path: PathBuf,
    #[source]
    cause: io::Error,
}

/// An enum error: one message per variant, and `From` impls for `?`.
#[derive(Debug, Error)]
pub enum ConfigError {
    #[error(transparent)]
    Read(#[from] ReadError),
    #[error("line {line}: unknown key `{key}`")]
    UnknownKey { line: usize, key: String },
    #[error("invalid port {0} (expected 1..={max})", max = u16::MAX)]
    BadPort(u32),
}

fn read(path: &str) -> Result<String, ReadError> {
    std::fs::read_to_string(path).map_err(|cause| ReadError { path: path.into(), cause })
}

fn load(path: &str) -> Result<u16, ConfigError> {
    parse(&read(path)?)
}

fn parse(text: &str) -> Result<u16, ConfigError> {
    let mut port = 80;
    for (n, line) in text.lines().enumerate() {
        match line.split_once('=') {
            Some(("port", value)) => {
                let value: u32 = value.trim().parse().unwrap_or(0);
                port = u16::try_from(value).map_err(|_| ConfigError::BadPort(value))?;
            }
            _ => return Err(ConfigError::UnknownKey { line: n + 1, key: line.to_owned() }),
        }
    }
    Ok(port)
}

fn report(error: &dyn std::error::Error) {
    println!("error: {error}");
    let mut source = error.source();
    while let Some(cause) = source {
        println!("  caused by: {cause}");
        source = cause.source();
    }
}

fn main() {
    if let Err(e) = load("/nonexistent/faultline.conf") {
        report(&e);
    }
    for text in ["port=8080\ncolour=blue", "port=70000"] {
        match parse(text) {
            Ok(port) => println!("port {port}"),
            Err(e) => report(&e),
        }
    }
}

//! Decides whether the runtime crate can offer `provide` forwarding.
//!
//! `std::error::Request` only exists on toolchains that accept
//! `#![feature(error_generic_member_access)]`. Instead of guessing from the
//! version string we compile a tiny program that uses exactly the items the
//! crate and the generated code need, and set `cfg(error_generic_member_access)`
//! when it builds. On stable the probe fails and nothing but the bookkeeping
//! lines is printed.

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::Path;
use std::process::{Command, Stdio};

const CFG: &str = "error_generic_member_access";

// Kept minimal: it runs on every clean build, and emitting metadata only
// skips code generation entirely.
const PROBE: &str = r#"
#![feature(error_generic_member_access)]

use std::error::{Error, Request};
use std::fmt::{self, Display, Formatter};

#[derive(Debug)]
pub struct Probe(std::backtrace::Backtrace);

impl Display for Probe {
    fn fmt(&self, f: &mut Formatter<'_>) -> fmt::Result {
        f.write_str("probe")
    }
}

impl Error for Probe {
    fn provide<'a>(&'a self, request: &mut Request<'a>) {
        request.provide_ref::<std::backtrace::Backtrace>(&self.0);
    }
}

pub fn forward<'a>(error: &'a (dyn Error + 'static), request: &mut Request<'a>) {
    error.provide(request);
}

pub fn lookup(error: &dyn Error) -> Option<&std::backtrace::Backtrace> {
    std::error::request_ref::<std::backtrace::Backtrace>(error)
}
"#;

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    // RUSTC_BOOTSTRAP lets a stable compiler accept the feature gate, so a
    // change to it can flip the answer.
    println!("cargo:rerun-if-env-changed=RUSTC_BOOTSTRAP");
    println!("cargo:rustc-check-cfg=cfg({CFG})");

    if probe_compiles() {
        println!("cargo:rustc-cfg={CFG}");
    }
}

fn probe_compiles() -> bool {
    let Some(out_dir) = env::var_os("OUT_DIR") else {
        return false;
    };
    let out_dir = Path::new(&out_dir);
    let source = out_dir.join("probe_provide.rs");
    if fs::write(&source, PROBE).is_err() {
        return false;
    }

    let rustc = env::var_os("RUSTC").unwrap_or_else(|| OsString::from("rustc"));
    let mut command = Command::new(rustc);
    command
        .arg("--edition=2021")
        .arg("--crate-type=lib")
        .arg("--crate-name=faultline_probe")
        .arg("--emit=metadata")
        // A warning in the probe must not count as failure under -D warnings.
        .arg("--cap-lints=allow")
        .arg("-o")
        .arg(out_dir.join("faultline_probe.rmeta"));
    if let Some(target) = env::var_os("TARGET") {
        command.arg("--target").arg(target);
    }
    // The crate itself is compiled with these flags; one of them
    // (-Zallow-features, say) may forbid what the bare compiler allows.
    if let Some(flags) = env::var_os("CARGO_ENCODED_RUSTFLAGS") {
        if let Some(flags) = flags.to_str() {
            command.args(flags.split('\x1f').filter(|flag| !flag.is_empty()));
        }
    }
    command.arg(&source).stdin(Stdio::null()).stdout(Stdio::null()).stderr(Stdio::null());

    let compiled = command.status().is_ok_and(|status| status.success());
    let _ = fs::remove_file(out_dir.join("faultline_probe.rmeta"));
    compiled
}

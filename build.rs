//! Decides whether the runtime crate can offer `provide` forwarding.
//!
//! `std::error::Request` only exists on toolchains that accept
//! `#![feature(error_generic_member_access)]`. Instead of guessing from the
//! version string we compile a tiny program that uses exactly the items the
//! crate and the generated code need, and set `cfg(error_generic_member_access)`
//! when it builds. On stable the probe fails and nothing but the bookkeeping
//! lines is printed.
//!
//! Every clean build of a user's crate compiles this file at opt-level 0, so it is written
//! to compile quickly, as `impl/build.rs` is: every argument is an `OsStr` (one instance
//! of `Command::arg`), the lines for cargo are literals, one path is renamed instead of
//! cloned, and loops stand in for closures and iterator adaptors.

use std::env;
use std::ffi::OsStr;
use std::fs;
use std::path::PathBuf;
use std::process::{Command, Stdio};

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
    // RUSTC_BOOTSTRAP lets a stable compiler accept the feature gate, so a change to it
    // can flip the answer.
    print!(
        "cargo:rerun-if-changed=build.rs\n\
         cargo:rerun-if-env-changed=RUSTC_BOOTSTRAP\n\
         cargo:rustc-check-cfg=cfg(error_generic_member_access)\n"
    );
    if probe_compiles() {
        println!("cargo:rustc-cfg=error_generic_member_access");
    }
}

fn probe_compiles() -> bool {
    let Some(out_dir) = env::var_os("OUT_DIR") else {
        return false;
    };
    // One path for the probe's source and its output, renamed as needed: each `PathBuf`
    // more is a copy and a drop.
    let mut path = PathBuf::from(out_dir);
    path.push("probe_provide.rs");
    if fs::write(&path, PROBE).is_err() {
        return false;
    }

    let rustc = env::var_os("RUSTC");
    let mut command = Command::new(match &rustc {
        Some(rustc) => rustc.as_os_str(),
        None => OsStr::new("rustc"),
    });
    // A warning in the probe must not count as failure under -D warnings.
    const ARGS: [&str; 6] = [
        "--edition=2021",
        "--crate-type=lib",
        "--crate-name=faultline_probe",
        "--emit=metadata",
        "--cap-lints=allow",
        "-o",
    ];
    let mut i = 0;
    while i < ARGS.len() {
        command.arg(OsStr::new(ARGS[i]));
        i += 1;
    }
    path.set_file_name("faultline_probe.rmeta");
    command.arg(path.as_os_str());
    if let Some(target) = env::var_os("TARGET") {
        command.arg(OsStr::new("--target")).arg(target.as_os_str());
    }
    // The crate itself is compiled with these flags; one of them
    // (-Zallow-features, say) may forbid what the bare compiler allows.
    if let Some(flags) = env::var_os("CARGO_ENCODED_RUSTFLAGS") {
        if let Some(flags) = flags.to_str() {
            // Split at the separator cargo puts between flags, empty ones left out.
            let bytes = flags.as_bytes();
            let mut start = 0;
            let mut end = 0;
            while end <= bytes.len() {
                if end == bytes.len() || bytes[end] == 0x1f {
                    if end > start {
                        // Never fails: `flags` is UTF-8 and the cuts are at ASCII bytes.
                        if let Ok(flag) = std::str::from_utf8(&bytes[start..end]) {
                            command.arg(OsStr::new(flag));
                        }
                    }
                    start = end + 1;
                }
                end += 1;
            }
        }
    }
    path.set_file_name("probe_provide.rs");
    command.arg(path.as_os_str()).stdin(Stdio::null()).stdout(Stdio::null()).stderr(Stdio::null());
    let compiled = match command.status() {
        Ok(status) => status.success(),
        Err(_) => false,
    };
    path.set_file_name("faultline_probe.rmeta");
    let _ = fs::remove_file(&path);
    compiled
}

//! The runtime crate's build script (`/build.rs`), compiled on its own and run the way
//! cargo runs it, in a cleared environment: what it prints to cargo and whether its probe
//! for `error_generic_member_access` passes, for each of the variables it reads.
#![cfg(unix)]

use std::ffi::OsStr;
use std::fs;
use std::os::unix::ffi::OsStrExt;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::OnceLock;

const LINES: &str = "cargo:rerun-if-changed=build.rs\n\
                     cargo:rerun-if-env-changed=RUSTC_BOOTSTRAP\n\
                     cargo:rustc-check-cfg=cfg(error_generic_member_access)\n";
const CFG_LINE: &str = "cargo:rustc-cfg=error_generic_member_access\n";

fn root() -> PathBuf {
    PathBuf::from(env!("CARGO_MANIFEST_DIR"))
}

fn scratch() -> PathBuf {
    let dir = root().join("target").join("feature-probe");
    fs::create_dir_all(&dir).unwrap();
    dir
}

/// The compiler that runs these tests, by its full path: the script runs in an
/// environment without `PATH` or rustup's variables.
fn rustc() -> &'static Path {
    static RUSTC: OnceLock<PathBuf> = OnceLock::new();
    RUSTC.get_or_init(|| {
        let rustc = std::env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
        let output = Command::new(rustc).args(["--print", "sysroot"]).output().expect("rustc --print sysroot");
        assert!(output.status.success());
        let sysroot = String::from_utf8(output.stdout).unwrap();
        Path::new(sysroot.trim()).join("bin").join("rustc")
    })
}

fn host() -> String {
    let output = Command::new(rustc()).arg("-vV").output().expect("rustc -vV");
    let text = String::from_utf8(output.stdout).unwrap();
    text.lines().find_map(|l| l.strip_prefix("host: ")).expect("host line").to_owned()
}

/// Whether the toolchain accepts feature gates without `RUSTC_BOOTSTRAP`.
fn nightly() -> bool {
    let output = Command::new(rustc()).arg("-vV").output().expect("rustc -vV");
    let text = String::from_utf8(output.stdout).unwrap();
    let release = text.lines().find_map(|l| l.strip_prefix("release: ")).expect("release line");
    release.contains("-nightly") || release.contains("-dev")
}

/// `/build.rs` compiled once, as a plain binary.
fn script() -> &'static Path {
    static SCRIPT: OnceLock<PathBuf> = OnceLock::new();
    SCRIPT.get_or_init(|| {
        let out = scratch().join("build-script");
        let status = Command::new(rustc())
            .args(["--edition=2021", "--crate-type=bin", "--crate-name=build_script_build", "-o"])
            .arg(&out)
            .arg(root().join("build.rs"))
            .status()
            .expect("compiling build.rs");
        assert!(status.success(), "build.rs does not compile");
        out
    })
}

/// An environment variable a case sets.
type Var<'a> = (&'a str, &'a OsStr);

struct Run {
    stdout: String,
    stderr: String,
    // The files left in `OUT_DIR`, sorted.
    left: Vec<String>,
}

/// Runs the script with `OUT_DIR` (a fresh directory named after the case, unless
/// `out_dir` is false), `RUSTC` set to this toolchain's compiler unless the case sets it
/// (an empty value leaves it unset), and only the case's variables besides.
fn run(case: &str, out_dir: bool, env: &[Var]) -> Run {
    let dir = scratch().join(case);
    let _ = fs::remove_dir_all(&dir);
    fs::create_dir_all(&dir).unwrap();
    let mut cmd = Command::new(script());
    cmd.env_clear().current_dir(&dir).env("RUSTC", rustc());
    if out_dir {
        cmd.env("OUT_DIR", &dir);
    }
    for (name, value) in env {
        if value.is_empty() && *name == "RUSTC" {
            cmd.env_remove(name);
        } else {
            cmd.env(name, value);
        }
    }
    let output = cmd.output().expect("running the build script");
    assert!(output.status.success(), "{case}: the build script failed: {output:?}");
    let mut left: Vec<String> =
        fs::read_dir(&dir).unwrap().map(|e| e.unwrap().file_name().to_string_lossy().into_owned()).collect();
    left.sort();
    Run {
        stdout: String::from_utf8(output.stdout).unwrap(),
        stderr: String::from_utf8_lossy(&output.stderr).into_owned(),
        left,
    }
}

#[test]
fn the_probe_follows_the_compiler_and_the_flags_cargo_passes() {
    let host = host();
    let sysroot_bin = rustc().parent().unwrap().as_os_str();
    let os = OsStr::new;
    let on = os("1");
    let cases: &[(&str, &[Var], bool)] = &[
        // (case, environment besides RUSTC and OUT_DIR, whether the cfg is set)
        ("bootstrap", &[("RUSTC_BOOTSTRAP", on)], true),
        ("forced-stable", &[("RUSTC_BOOTSTRAP", os("-1"))], false),
        ("toolchain-default", &[], nightly()),
        // The crate's own flags reach the probe: one that forbids the feature fails it.
        ("flags-forbid", &[("RUSTC_BOOTSTRAP", on), ("CARGO_ENCODED_RUSTFLAGS", os("-Zallow-features="))], false),
        // Split at the separator, empty pieces dropped: with either kept as it is, the
        // compiler would take a second input file and fail.
        (
            "flags-split",
            &[
                ("RUSTC_BOOTSTRAP", on),
                (
                    "CARGO_ENCODED_RUSTFLAGS",
                    os("\x1f-Zallow-features=error_generic_member_access\x1f\x1f--cfg\x1fprobe\x1f"),
                ),
            ],
            true,
        ),
        // Flags that are not Unicode are left out altogether.
        (
            "flags-not-unicode",
            &[("RUSTC_BOOTSTRAP", on), ("CARGO_ENCODED_RUSTFLAGS", OsStr::from_bytes(b"-Zallow-features=\xff"))],
            true,
        ),
        ("target-host", &[("RUSTC_BOOTSTRAP", on), ("TARGET", os(&host))], true),
        ("target-unknown", &[("RUSTC_BOOTSTRAP", on), ("TARGET", os("no-such-target"))], false),
        ("rustc-missing", &[("RUSTC_BOOTSTRAP", on), ("RUSTC", os("/nonexistent/rustc"))], false),
        // Without RUSTC the probe runs `rustc` from the path.
        ("rustc-from-path", &[("RUSTC_BOOTSTRAP", on), ("RUSTC", os("")), ("PATH", sysroot_bin)], true),
    ];
    for (case, env, cfg) in cases {
        let run = run(case, true, env);
        let expected = if *cfg { format!("{LINES}{CFG_LINE}") } else { LINES.to_owned() };
        assert_eq!(run.stdout, expected, "{case}");
        // The probe's diagnostics are not the user's business.
        assert_eq!(run.stderr, "", "{case}");
        // The probe's source stays for a look at what ran; its output does not.
        assert_eq!(run.left, ["probe_provide.rs"], "{case}");
    }
}

#[test]
fn without_out_dir_only_the_bookkeeping_lines() {
    let run = run("no-out-dir", false, &[("RUSTC_BOOTSTRAP", OsStr::new("1"))]);
    assert_eq!(run.stdout, LINES);
    assert_eq!(run.stderr, "");
    assert!(run.left.is_empty(), "{:?}", run.left);
}

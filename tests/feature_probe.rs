//! The probe for `error_generic_member_access`, in its two halves. The engine's build
//! script (`impl/build.rs`) compiles the probe and prints `cargo:provide=1`; cargo hands
//! that (through `links`) to the runtime crate's script (`/build.rs`) as
//! `DEP_FAULTLINE_IMPL_0_1_PROVIDE`, and that script sets the cfg unless the crate's own
//! flags forbid the feature. Each script is compiled on its own and run the way cargo runs
//! it, in a cleared environment, for each of the variables it reads; a scratch crate built
//! by cargo shows the answer reaching the runtime crate.
#![cfg(unix)]

use std::ffi::OsStr;
use std::fs;
use std::os::unix::ffi::OsStrExt;
use std::os::unix::fs::PermissionsExt;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::OnceLock;

const LINES: &str = "cargo:rerun-if-changed=build.rs\n\
                     cargo:rerun-if-env-changed=RUSTC_BOOTSTRAP\n\
                     cargo:rerun-if-env-changed=DEP_FAULTLINE_IMPL_0_1_PROVIDE\n\
                     cargo:rustc-check-cfg=cfg(error_generic_member_access)\n";
const CFG_LINE: &str = "cargo:rustc-cfg=error_generic_member_access\n";
const PROVIDE_LINE: &str = "cargo:provide=1";
const DEP: &str = "DEP_FAULTLINE_IMPL_0_1_PROVIDE";
const FLAGS: &str = "CARGO_ENCODED_RUSTFLAGS";

fn root() -> PathBuf {
    PathBuf::from(env!("CARGO_MANIFEST_DIR"))
}

fn scratch() -> PathBuf {
    let dir = root().join("target").join("feature-probe");
    fs::create_dir_all(&dir).unwrap();
    dir
}

/// The compiler that runs these tests, by its full path: the scripts run in an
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

/// A build script compiled as a plain binary, as cargo compiles it.
fn compile(script: &Path, name: &str) -> PathBuf {
    let out = scratch().join(name);
    let status = Command::new(rustc())
        .args(["--edition=2021", "--crate-type=bin", "--crate-name=build_script_build", "-o"])
        .arg(&out)
        .arg(script)
        .status()
        .expect("compiling a build script");
    assert!(status.success(), "{} does not compile", script.display());
    out
}

fn runtime_script() -> &'static Path {
    static SCRIPT: OnceLock<PathBuf> = OnceLock::new();
    SCRIPT.get_or_init(|| compile(&root().join("build.rs"), "runtime-build-script"))
}

fn engine_script() -> &'static Path {
    static SCRIPT: OnceLock<PathBuf> = OnceLock::new();
    SCRIPT.get_or_init(|| compile(&root().join("impl").join("build.rs"), "engine-build-script"))
}

/// An environment variable a case sets.
type Var<'a> = (&'a str, &'a OsStr);

struct Run {
    stdout: String,
    stderr: String,
    // The files left in `OUT_DIR`, sorted.
    left: Vec<String>,
}

/// Runs `script` in `dir` (made afresh; with `block`, a directory stands where the probe's
/// source goes, so that it cannot be written) as its working directory and `OUT_DIR`, with `RUSTC` set to this toolchain's compiler unless the case sets it (an
/// empty value leaves it unset), `base` and the case's variables, and nothing else.
fn run(script: &Path, dir: &Path, block: bool, base: &[Var], env: &[Var]) -> Run {
    let _ = fs::remove_dir_all(dir);
    fs::create_dir_all(dir).unwrap();
    if block {
        fs::create_dir(dir.join("probe_provide.rs")).unwrap();
    }
    let mut cmd = Command::new(script);
    cmd.env_clear().current_dir(dir).env("OUT_DIR", dir).env("RUSTC", rustc());
    for (name, value) in base.iter().chain(env) {
        if value.is_empty() && *name == "RUSTC" {
            cmd.env_remove(name);
        } else {
            cmd.env(name, value);
        }
    }
    let output = cmd.output().expect("running the build script");
    assert!(output.status.success(), "{}: the build script failed: {output:?}", dir.display());
    let mut left: Vec<String> =
        fs::read_dir(dir).unwrap().map(|e| e.unwrap().file_name().to_string_lossy().into_owned()).collect();
    left.sort();
    Run {
        stdout: String::from_utf8(output.stdout).unwrap(),
        stderr: String::from_utf8_lossy(&output.stderr).into_owned(),
        left,
    }
}

/// The engine's script, run with a stand-in C++ compiler that takes every unit without
/// writing anything, so that the script gets as far as its lines for cargo.
fn run_engine(case: &str, block: bool, env: &[Var]) -> Run {
    static COMPILER: OnceLock<PathBuf> = OnceLock::new();
    let compiler = COMPILER.get_or_init(|| {
        let path = scratch().join("quiet-c++");
        fs::write(
            &path,
            "#!/bin/sh\n\
             case \" $* \" in *' --version '*) printf '%s\\n' 'c++ (GCC) 12.2.0' 'Free Software Foundation';; esac\n\
             exit 0\n",
        )
        .unwrap();
        fs::set_permissions(&path, fs::Permissions::from_mode(0o755)).unwrap();
        path
    });
    let host = host();
    let manifest_dir = root().join("impl");
    let base: [Var; 3] = [
        ("CARGO_MANIFEST_DIR", manifest_dir.as_os_str()),
        ("CXX", compiler.as_os_str()),
        ("TARGET", OsStr::new(&host)),
    ];
    run(engine_script(), &scratch().join("engine").join(case), block, &base, env)
}

#[test]
fn the_engines_script_probes_the_compiler_alone() {
    let sysroot_bin = rustc().parent().unwrap().as_os_str();
    let os = OsStr::new;
    let on = os("1");
    let cases: &[(&str, bool, &[Var], bool)] = &[
        // (case, whether the probe's source is blocked, environment besides RUSTC and the
        // script's own variables, whether the probe passes)
        ("bootstrap", false, &[("RUSTC_BOOTSTRAP", on)], true),
        ("forced-stable", false, &[("RUSTC_BOOTSTRAP", os("-1"))], false),
        ("toolchain-default", false, &[], nightly()),
        // The flags this script sees are the host's: the runtime crate weighs its own.
        ("host-flags", false, &[("RUSTC_BOOTSTRAP", on), (FLAGS, os("-Zallow-features="))], true),
        // The question is the toolchain's, whatever the target.
        ("any-target", false, &[("RUSTC_BOOTSTRAP", on), ("TARGET", os("no-such-target"))], true),
        ("rustc-missing", false, &[("RUSTC_BOOTSTRAP", on), ("RUSTC", os("/nonexistent/rustc"))], false),
        // Without RUSTC the probe runs `rustc` from the path.
        ("rustc-from-path", false, &[("RUSTC_BOOTSTRAP", on), ("RUSTC", os("")), ("PATH", sysroot_bin)], true),
        // A probe that cannot run is no, and the build goes on.
        ("source-blocked", true, &[("RUSTC_BOOTSTRAP", on)], false),
    ];
    for (case, block, env, provide) in cases {
        let run = run_engine(case, *block, env);
        let provides = run.stdout.lines().filter(|l| *l == PROVIDE_LINE).count();
        assert_eq!(provides, usize::from(*provide), "{case}:\n{}", run.stdout);
        assert!(!run.stdout.contains("provide=") || *provide, "{case}:\n{}", run.stdout);
        assert!(run.stdout.lines().any(|l| l == "cargo:rerun-if-env-changed=RUSTC_BOOTSTRAP"), "{case}");
        // The probe's diagnostics are not the user's business.
        assert_eq!(run.stderr, "", "{case}");
        // The probe's source stays for a look at what ran; its output does not.
        assert_eq!(run.left, ["engine0.cpp", "probe_provide.rs"], "{case}");
    }
}

/// The probe's source as the engine's script writes it.
fn probe_source() -> &'static Path {
    static SOURCE: OnceLock<PathBuf> = OnceLock::new();
    SOURCE.get_or_init(|| {
        let run = run_engine("source", false, &[("RUSTC_BOOTSTRAP", OsStr::new("1"))]);
        assert!(run.stdout.lines().any(|l| l == PROVIDE_LINE), "the probe fails with RUSTC_BOOTSTRAP=1");
        scratch().join("engine").join("source").join("probe_provide.rs")
    })
}

/// Whether rustc itself compiles the probe with `flags` (cargo's encoding) and
/// RUSTC_BOOTSTRAP=1: the runtime crate's script must read the flags as rustc does.
fn rustc_accepts(case: &str, flags: &[u8]) -> bool {
    let out = scratch().join(format!("{case}.rmeta"));
    let mut cmd = Command::new(rustc());
    cmd.args(["--edition=2021", "--crate-type=lib", "--crate-name=faultline_probe", "--emit=metadata"]);
    cmd.arg("-o").arg(&out).env("RUSTC_BOOTSTRAP", "1");
    for flag in flags.split(|&b| b == 0x1f).filter(|f| !f.is_empty()) {
        cmd.arg(OsStr::from_bytes(flag));
    }
    let output = cmd.arg(probe_source()).output().expect("running rustc");
    let _ = fs::remove_file(&out);
    output.status.success()
}

#[test]
fn the_runtime_script_follows_the_engines_answer_and_the_crates_flags() {
    let os = OsStr::new;
    let on = os("1");
    let cases: &[(&str, &[Var], bool, bool)] = &[
        // (case, environment besides OUT_DIR and RUSTC, whether the cfg is set, whether
        // rustc is asked too: the flags are ones it takes)
        ("dep-unset", &[], false, false),
        ("dep-one", &[(DEP, on)], true, true),
        ("dep-zero", &[(DEP, os("0"))], false, false),
        ("dep-empty", &[(DEP, os(""))], false, false),
        ("dep-spaced", &[(DEP, os(" 1"))], false, false),
        ("dep-newline", &[(DEP, os("1\n"))], false, false),
        ("dep-eleven", &[(DEP, os("11"))], false, false),
        ("dep-not-unicode", &[(DEP, OsStr::from_bytes(b"1\xff"))], false, false),
        ("dep-unset-allowed", &[(FLAGS, os("-Zallow-features=error_generic_member_access"))], false, false),
        // A list that leaves the feature out forbids it, an empty one too.
        ("forbid", &[(DEP, on), (FLAGS, os("-Zallow-features="))], false, true),
        ("forbid-other", &[(DEP, on), (FLAGS, os("-Zallow-features=never_type"))], false, true),
        // rustc reads `_` for `-` in an option's name.
        ("forbid-underscore", &[(DEP, on), (FLAGS, os("-Zallow_features="))], false, true),
        ("allow", &[(DEP, on), (FLAGS, os("-Zallow-features=error_generic_member_access"))], true, true),
        (
            "allow-among",
            &[(DEP, on), (FLAGS, os("-Zallow-features=never_type,error_generic_member_access,rustc_attrs"))],
            true,
            true,
        ),
        // Only the whole name counts.
        ("allow-longer", &[(DEP, on), (FLAGS, os("-Zallow-features=error_generic_member_access_x"))], false, true),
        ("allow-shorter", &[(DEP, on), (FLAGS, os("-Zallow-features=error_generic_member"))], false, true),
        // Split at the separator, empty pieces dropped.
        (
            "allow-split",
            &[(DEP, on), (FLAGS, os("\x1f-Zallow-features=error_generic_member_access\x1f\x1f--cfg\x1fprobe\x1f"))],
            true,
            true,
        ),
        ("forbid-split", &[(DEP, on), (FLAGS, os("--cfg\x1fprobe\x1f\x1f-Zallow-features=\x1f"))], false, true),
        // `-Z` and its option as two flags, an empty piece between them or not.
        ("two-flags-forbid", &[(DEP, on), (FLAGS, os("-Z\x1fallow-features="))], false, true),
        ("two-flags-gap", &[(DEP, on), (FLAGS, os("-Z\x1f\x1fallow-features="))], false, true),
        ("two-flags-allow", &[(DEP, on), (FLAGS, os("-Z\x1fallow-features=error_generic_member_access"))], true, true),
        // The last one counts.
        (
            "last-forbids",
            &[(DEP, on), (FLAGS, os("-Zallow-features=error_generic_member_access\x1f-Zallow-features="))],
            false,
            true,
        ),
        (
            "last-allows",
            &[(DEP, on), (FLAGS, os("-Zallow-features=\x1f-Z\x1fallow-features=error_generic_member_access"))],
            true,
            true,
        ),
        ("other-z-options", &[(DEP, on), (FLAGS, os("-Zunstable-options\x1f-Z\x1funstable-options"))], true, true),
        // Only a `-Z` option is one.
        ("not-z", &[(DEP, on), (FLAGS, os("-Callow-features="))], true, false),
        // Flags that are not Unicode are left out altogether.
        ("flags-not-unicode", &[(DEP, on), (FLAGS, OsStr::from_bytes(b"-Zallow-features=\xff"))], true, false),
    ];
    for (case, env, cfg, ask_rustc) in cases {
        let run = run(runtime_script(), &scratch().join("runtime").join(case), false, &[], env);
        let expected = if *cfg { format!("{LINES}{CFG_LINE}") } else { LINES.to_owned() };
        assert_eq!(run.stdout, expected, "{case}");
        assert_eq!(run.stderr, "", "{case}");
        // It runs nothing and writes nothing.
        assert!(run.left.is_empty(), "{case}: {:?}", run.left);
        if *ask_rustc {
            let flags = env.iter().find(|(name, _)| *name == FLAGS).map_or(&[][..], |(_, v)| v.as_bytes());
            assert_eq!(rustc_accepts(case, flags), *cfg, "{case}: rustc reads the flags otherwise");
        }
    }
}

/// A crate that depends on faultline by path, built by cargo on the stable toolchain with
/// RUSTC_BOOTSTRAP=1: a backtrace forwarded through a source is found, which takes the cfg
/// in the runtime crate, and so the engine's answer handed over by cargo.
#[test]
fn cargo_hands_the_answer_to_the_runtime_crate() {
    let dir = scratch().join("user-crate");
    fs::create_dir_all(dir.join("src")).unwrap();
    let manifest = format!(
        "[package]\nname = \"faultline-feature-probe\"\nversion = \"0.0.0\"\nedition = \"2021\"\npublish = false\n\n\
         [dependencies]\nfaultline = {{ path = {:?} }}\n\n[workspace]\n",
        root().display().to_string()
    );
    fs::write(dir.join("Cargo.toml"), manifest).unwrap();
    fs::write(
        dir.join("src").join("main.rs"),
        r#"#![feature(error_generic_member_access)]

use std::backtrace::Backtrace;

#[derive(faultline::Error, Debug)]
#[error("inner")]
struct Inner {
    backtrace: Backtrace,
}

#[derive(faultline::Error, Debug)]
#[error("outer")]
struct Outer {
    #[source]
    #[backtrace]
    inner: Inner,
}

fn main() {
    let outer = Outer { inner: Inner { backtrace: Backtrace::capture() } };
    let found = std::error::request_ref::<Backtrace>(&outer).expect("no backtrace through the source");
    assert!(std::ptr::eq(found, &outer.inner.backtrace), "another backtrace");
    println!("forwarded");
}
"#,
    )
    .unwrap();
    let cargo = std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    let output = Command::new(cargo)
        .args(["run", "--quiet", "--color=never", "--offline"])
        .arg("--manifest-path")
        .arg(dir.join("Cargo.toml"))
        .env("CARGO_TARGET_DIR", scratch().join("user-crate-target"))
        .env("RUSTC_BOOTSTRAP", "1")
        .env_remove("RUSTFLAGS")
        .env_remove(FLAGS)
        .output()
        .expect("running cargo");
    assert!(output.status.success(), "{}", String::from_utf8_lossy(&output.stderr));
    assert_eq!(String::from_utf8_lossy(&output.stdout), "forwarded\n");
}

//! The engine's build script as users meet it: `cargo build -p faultline-impl` with a
//! stand-in C++ compiler that records how it was called and then fails, so that every case
//! stops right after the compile step. Checks which commands the script runs (units per
//! job, where `CXX`'s words and `CXXFLAGS` go, the level for the compiler's kind) and the
//! one-sentence errors a user reads when the compiler is missing or fails.
#![cfg(unix)]

use std::fs;
use std::os::unix::fs::PermissionsExt;
use std::path::{Path, PathBuf};
use std::process::Command;

const GCC_VERSION: &str = "c++ (Debian 12.2.0-14) 12.2.0\nCopyright (C) 2022 Free Software Foundation, Inc.";
const CLANG_VERSION: &str = "Debian clang version 14.0.6\nTarget: x86_64-pc-linux-gnu";

/// An environment variable a case sets; `<target>` in its name stands for the host triple.
type Var<'a> = (&'a str, &'a str);

struct Run {
    success: bool,
    stderr: String,
    // One line per call of the stand-in compiler, in the order the calls were made.
    calls: Vec<String>,
}

fn root() -> PathBuf {
    PathBuf::from(env!("CARGO_MANIFEST_DIR"))
}

fn scratch() -> PathBuf {
    let dir = root().join("target").join("build-script");
    fs::create_dir_all(&dir).unwrap();
    dir
}

/// Writes an executable shell script `name` into the scratch directory.
fn script(name: &str, body: &str) -> PathBuf {
    let path = scratch().join(name);
    fs::write(&path, format!("#!/bin/sh\n{body}")).unwrap();
    fs::set_permissions(&path, fs::Permissions::from_mode(0o755)).unwrap();
    path
}

/// A compiler that records its arguments, answers `--version` with `version`, and fails
/// every compile, printing `says` (if any) on stderr.
fn fake_compiler(name: &str, version: &str, says: &str) -> PathBuf {
    let say = if says.is_empty() { String::new() } else { format!("echo '{says}' >&2\n") };
    script(
        name,
        &format!(
            "printf '%s\\n' \"$(basename \"$0\") $*\" >>\"$FAULTLINE_TEST_CALLS\"\n\
             case \" $* \" in *' --version '*) printf '%s\\n' '{version}'; exit 0;; esac\n{say}exit 1\n"
        ),
    )
}

fn host() -> String {
    let rustc = std::env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let output = Command::new(rustc).arg("-vV").output().expect("rustc -vV");
    let text = String::from_utf8(output.stdout).unwrap();
    text.lines().find_map(|l| l.strip_prefix("host: ")).expect("host line").to_owned()
}

fn build(case: &str, jobs: u32, env: &[Var]) -> Run {
    let calls = scratch().join(format!("{case}.calls"));
    let _ = fs::remove_file(&calls);
    let cargo = std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    let mut cmd = Command::new(cargo);
    cmd.args(["build", "-p", "faultline-impl", "--quiet", "--color=never", "--offline"])
        .arg(format!("-j{jobs}"))
        .arg("--manifest-path")
        .arg(root().join("Cargo.toml"))
        .env("CARGO_TARGET_DIR", scratch().join("target"))
        .env("FAULTLINE_TEST_CALLS", &calls);
    // The outer build's settings must not leak in: the cases set these themselves.
    for var in ["RUSTFLAGS", "CARGO_MAKEFLAGS", "MAKEFLAGS", "MFLAGS", "CXX", "CXXFLAGS", "AR", "CXXSTDLIB"] {
        cmd.env_remove(var);
    }
    let target = host().replace('-', "_");
    cmd.env_remove(format!("CXX_{target}")).env_remove(format!("CXXFLAGS_{target}"));
    for (name, value) in env {
        cmd.env(name.replace("<target>", &target), value);
    }
    let output = cmd.output().expect("running cargo");
    let calls = fs::read_to_string(&calls).unwrap_or_default().lines().map(str::to_owned).collect();
    Run { success: output.status.success(), stderr: script_stderr(&String::from_utf8_lossy(&output.stderr)), calls }
}

/// What the build script printed on stderr: cargo shows it indented under `--- stderr`.
fn script_stderr(cargo: &str) -> String {
    let mut out = String::new();
    let mut lines = cargo.lines().skip_while(|l| l.trim() != "--- stderr").skip(1);
    for line in lines.by_ref() {
        let Some(line) = line.strip_prefix("  ").or(if line.is_empty() { Some("") } else { None }) else { break };
        out.push_str(line);
        out.push('\n');
    }
    out
}

/// The compile calls (not the `--version` probe), each without the unit it compiles.
fn compiles(run: &Run) -> Vec<(String, String)> {
    let mut out = Vec::new();
    for call in &run.calls {
        if call.contains("--version") {
            continue;
        }
        let (command, unit) = call.rsplit_once(' ').unwrap();
        out.push((command.to_owned(), unit.to_owned()));
    }
    out
}

fn error_lines(stderr: &str) -> Vec<&str> {
    stderr.lines().filter(|l| l.starts_with("error: ")).collect()
}

#[test]
fn missing_compiler_is_one_sentence_naming_it() {
    let wrapper = script("ccache", "exec \"$@\"\n");
    let wrapped = format!("{} /nonexistent/bin/g++", wrapper.display());
    for (cxx, named) in [("/nonexistent/bin/c++", "/nonexistent/bin/c++"), (wrapped.as_str(), "/nonexistent/bin/g++")] {
        let run = build("missing", 2, &[("CXX", cxx)]);
        assert!(!run.success, "CXX={cxx}: the build succeeded without a compiler");
        let expected = format!(
            "error: faultline needs a C++17 compiler to build its derive, and `{named}` was not found; \
             install g++ or clang++ (MSVC on Windows) or set CXX to the compiler's path"
        );
        assert!(run.stderr.lines().any(|l| l == expected), "CXX={cxx}: no such line in:\n{}", run.stderr);
        assert!(!run.stderr.contains("panicked"), "CXX={cxx}: the build script panicked:\n{}", run.stderr);
    }
}

#[test]
fn failing_compiler_is_reported_with_its_command_and_output() {
    // (what the compiler prints, the end of the line that reports it, a name for the case)
    let cases = [
        ("engine0.cpp:1:1: error: no room", ":", "loud-c++"),
        ("", "and printed nothing", "quiet-c++"),
        // Whitespace alone, Unicode's included, counts as nothing.
        ("\t \u{a0}\u{3000}", "and printed nothing", "blank-c++"),
    ];
    for (says, tail, name) in cases {
        let compiler = fake_compiler(name, GCC_VERSION, says);
        let run = build(name, 1, &[("CXX", compiler.to_str().unwrap())]);
        assert!(!run.success);
        let errors = error_lines(&run.stderr);
        assert_eq!(errors.len(), 2, "one line for the unit, one for the build:\n{}", run.stderr);
        let unit = &compiles(&run)[0].1;
        let failed =
            format!("error: the C++ compiler failed (exit status: 1) running `{} -std=c++17 -Og ", compiler.display());
        assert!(errors[0].starts_with(&failed), "{}", errors[0]);
        assert!(errors[0].ends_with(&format!(" {unit}` {tail}")), "{}", errors[0]);
        if tail == ":" {
            assert!(
                run.stderr.contains(&format!(":\n{says}\n")),
                "the compiler's output is not shown:\n{}",
                run.stderr
            );
        }
        assert_eq!(
            errors[1],
            "error: the faultline C++ engine did not compile (see above); CXX names the compiler to use"
        );
    }
}

#[test]
fn one_unit_per_job_up_to_eight() {
    let compiler = fake_compiler("jobs-c++", GCC_VERSION, "");
    for (jobs, units) in [(1, 1), (2, 2), (3, 3), (4, 4), (8, 8), (11, 8)] {
        let run = build("jobs", jobs, &[("CXX", compiler.to_str().unwrap())]);
        assert!(!run.success);
        let mut compiled: Vec<String> = compiles(&run).into_iter().map(|(_, unit)| unit).collect();
        compiled.sort();
        assert_eq!(compiled.len(), units, "-j{jobs}: {compiled:?}");
        // Every engine source is in exactly one unit.
        let mut included = Vec::new();
        for unit in &compiled {
            for line in fs::read_to_string(unit).unwrap().lines() {
                let source = line.strip_prefix("#include \"").and_then(|l| l.strip_suffix('"')).unwrap();
                included.push(Path::new(source).strip_prefix(root().join("impl/src")).unwrap().to_owned());
            }
        }
        included.sort();
        let before = included.len();
        included.dedup();
        assert_eq!(before, included.len(), "-j{jobs}: a source in two units");
        assert_eq!(included, engine_sources(), "-j{jobs}");
    }
}

fn engine_sources() -> Vec<PathBuf> {
    let src = root().join("impl/src");
    let mut out = Vec::new();
    let mut dirs = vec![src.clone()];
    while let Some(dir) = dirs.pop() {
        for entry in fs::read_dir(dir).unwrap().flatten() {
            let path = entry.path();
            if path.is_dir() {
                dirs.push(path);
            } else if path.extension().is_some_and(|e| e == "cpp") {
                out.push(path.strip_prefix(&src).unwrap().to_owned());
            }
        }
    }
    out.sort();
    out
}

#[test]
fn cxx_words_flags_and_the_compilers_kind_place_the_arguments() {
    let gcc = fake_compiler("gcc-kind", GCC_VERSION, "");
    let clang = fake_compiler("clang-kind", CLANG_VERSION, "");
    let wrapper = script("sccache", "printf '%s\\n' \"sccache $*\" >>\"$FAULTLINE_TEST_CALLS\"\nexec \"$@\"\n");
    let (gcc, clang, wrapper) = (gcc.display().to_string(), clang.display().to_string(), wrapper.display().to_string());
    let engine =
        "-DFAULTLINE_OWN_DECLS -g0 -fno-exceptions -fno-asynchronous-unwind-tables -fPIC -fvisibility=hidden -c -I";
    let cases: &[(&[Var], &str, &str)] = &[
        // (environment, the compile command up to the engine flags, what follows `-o OBJECT`)
        (&[("CXX", &gcc)], "gcc-kind -std=c++17 -Og -fno-forward-propagate -fno-cprop-registers -fno-guess-branch-probability -fno-tree-ccp -fno-ipa-pure-const -fno-reorder-blocks -fno-combine-stack-adjustments -fno-compare-elim -fno-lifetime-dse -fno-tree-copy-prop", ""),
        (&[("CXX", &clang)], "clang-kind -std=c++17 -O0", ""),
        (
            &[("CXX", &format!("{gcc} -m64")), ("CXXFLAGS", "-DONE  -DTWO")],
            "gcc-kind -m64 -std=c++17 -Og -fno-forward-propagate -fno-cprop-registers -fno-guess-branch-probability -fno-tree-ccp -fno-ipa-pure-const -fno-reorder-blocks -fno-combine-stack-adjustments -fno-compare-elim -fno-lifetime-dse -fno-tree-copy-prop",
            " -DONE -DTWO",
        ),
        (
            &[("CXX", &gcc), ("CXX_<target>", &clang), ("CXXFLAGS", "-DPLAIN"), ("CXXFLAGS_<target>", "-DTARGET")],
            "clang-kind -std=c++17 -O0",
            " -DTARGET",
        ),
        // Words end at any whitespace, Unicode's included, but not at a zero-width space.
        (
            &[("CXX", &gcc), ("CXXFLAGS", "-DA\t-DB\u{a0}-DC\u{3000}-DD\u{85}-DE\u{200b}F\n")],
            "gcc-kind -std=c++17 -Og -fno-forward-propagate -fno-cprop-registers -fno-guess-branch-probability -fno-tree-ccp -fno-ipa-pure-const -fno-reorder-blocks -fno-combine-stack-adjustments -fno-compare-elim -fno-lifetime-dse -fno-tree-copy-prop",
            " -DA -DB -DC -DD -DE\u{200b}F",
        ),
        // The wrapper runs the compiler it is given, and the compiler's kind sets the level.
        (&[("CXX", &format!("{wrapper} {clang}"))], "sccache clang-kind -std=c++17 -O0", ""),
    ];
    for (env, head, tail) in cases {
        let run = build("args", 1, env);
        assert!(!run.success);
        let compiles = compiles(&run);
        // A wrapper records its call before it runs the compiler, which records its own.
        let wrapped = head.starts_with("sccache ");
        assert_eq!(compiles.len(), if wrapped { 2 } else { 1 }, "{env:?}: {:?}", run.calls);
        // The kind is asked of the compiler itself, not of the wrapper.
        let probes: Vec<&String> = run.calls.iter().filter(|c| c.contains("--version")).collect();
        assert_eq!(probes.len(), 1, "{env:?}: {probes:?}");
        assert!(!probes[0].starts_with("sccache "), "{env:?}: {probes:?}");
        let command = compiles[0].0.replace(&format!("{}/", scratch().display()), "");
        let src = root().join("impl").join("src");
        let (before, after) = command.split_once(" -o ").unwrap_or_else(|| panic!("{command}"));
        assert_eq!(before, format!("{head} {engine} {}", src.display()), "{env:?}");
        let (object, flags) = after.split_once(' ').unwrap_or((after, ""));
        assert!(object.ends_with("engine0.o"), "{env:?}: {after}");
        assert_eq!(if flags.is_empty() { String::new() } else { format!(" {flags}") }, *tail, "{env:?}");
    }
}

/// Cargo run under an outer jobserver (a named pipe, as make hands out) with `free` slots
/// in it: the build script compiles on its own slot plus the free ones, never more units
/// than its jobs allow, and gives every slot it took back, also when the compile fails.
#[cfg(all(target_os = "linux", any(target_arch = "x86_64", target_arch = "aarch64")))]
#[test]
fn units_take_only_free_job_slots_and_give_them_back() {
    use std::io::{Read, Write};
    use std::os::unix::fs::OpenOptionsExt;
    const O_NONBLOCK: i32 = 0o4000;
    let compiler = fake_compiler("slots-c++", GCC_VERSION, "");
    let fifo = scratch().join("slots.fifo");
    let _ = fs::remove_file(&fifo);
    assert!(Command::new("mkfifo").arg(&fifo).status().expect("mkfifo").success());
    // Held open for reading and writing, so that the slots stay in it between the runs.
    let mut pipe = fs::OpenOptions::new().read(true).write(true).custom_flags(O_NONBLOCK).open(&fifo).unwrap();
    let makeflags = format!("-j --jobserver-auth=fifo:{}", fifo.display());
    for (free, units) in [(0, 1), (1, 2), (2, 3), (6, 4)] {
        pipe.write_all(&b"+".repeat(free)).unwrap();
        let run = build("slots", 4, &[("CXX", compiler.to_str().unwrap()), ("MAKEFLAGS", &makeflags)]);
        assert!(!run.success);
        assert_eq!(compiles(&run).len(), units, "{free} free slots: {:?}", run.calls);
        let mut back = [0u8; 16];
        let returned = pipe.read(&mut back).unwrap_or(0);
        assert_eq!(&back[..returned], &b"+".repeat(free)[..], "{free} free slots: not all came back");
    }
}

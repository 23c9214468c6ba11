//! Compiles the C++ engine into a static library and links it into the proc macro.
//! std only: the derive must not pull any crate into its users' builds.

use std::env;
use std::ffi::OsString;
use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};

fn main() {
    let manifest_dir = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let target = env::var("TARGET").unwrap_or_default();
    let src = manifest_dir.join("src");

    // Found first, so that a missing compiler is the first thing the user reads.
    let msvc = target.contains("msvc");
    let compiler = Compiler::find(&target, msvc);

    let mut sources = Vec::new();
    collect_sources(&src, &mut sources);
    sources.sort();
    let units = unity_units(&sources, &out_dir, jobs());

    let mut objects = Vec::new();
    let mut running = Vec::new();
    for (i, unit) in units.iter().enumerate() {
        let object = out_dir.join(format!("engine{i}.{}", if msvc { "obj" } else { "o" }));
        let mut cmd = compiler.command(unit, &object, &src, msvc);
        let child =
            cmd.spawn().unwrap_or_else(|e| fail(&format!("could not run the C++ compiler `{}`: {e}", shown(&cmd))));
        running.push((cmd, child));
        objects.push(object);
    }
    let mut failed = false;
    for (cmd, child) in running {
        let output = child.wait_with_output().unwrap_or_else(|e| fail(&format!("waiting for `{}`: {e}", shown(&cmd))));
        if !output.status.success() {
            failed = true;
            let stderr = String::from_utf8_lossy(&output.stderr);
            let said = if stderr.trim().is_empty() { "and printed nothing".to_owned() } else { format!(":\n{stderr}") };
            eprintln!("error: the C++ compiler failed ({}) running `{}` {said}", output.status, shown(&cmd));
        }
    }
    if failed {
        fail("the faultline C++ engine did not compile (see above); CXX names the compiler to use");
    }

    let library = if msvc { out_dir.join("faultline_engine.lib") } else { out_dir.join("libfaultline_engine.a") };
    archive(&library, &objects, msvc);
    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=faultline_engine");
    if let Some(stdlib) = cxx_stdlib(&target) {
        println!("cargo:rustc-link-lib=dylib={stdlib}");
    }

    // Cargo reruns a failed build script anyway, so these only matter after success.
    println!("cargo:rerun-if-changed=src");
    for source in &sources {
        println!("cargo:rerun-if-changed={}", source.display());
    }
    for var in ["CXX", "CXXFLAGS"] {
        println!("cargo:rerun-if-env-changed={var}");
        println!("cargo:rerun-if-env-changed={var}_{}", target.replace('-', "_"));
    }
    println!("cargo:rerun-if-env-changed=AR");
    println!("cargo:rerun-if-env-changed=CXXSTDLIB");
}

/// Reports a problem with the user's setup: one plain sentence, no panic and backtrace.
fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    std::process::exit(1);
}

fn shown(cmd: &Command) -> String {
    let mut text = cmd.get_program().to_string_lossy().into_owned();
    for arg in cmd.get_args() {
        text.push(' ');
        text.push_str(&arg.to_string_lossy());
    }
    text
}

fn collect_sources(dir: &Path, out: &mut Vec<PathBuf>) {
    let entries = fs::read_dir(dir).unwrap_or_else(|e| panic!("reading {}: {e}", dir.display()));
    for entry in entries.flatten() {
        let path = entry.path();
        if path.is_dir() {
            collect_sources(&path, out);
        } else if path.extension().is_some_and(|e| e == "cpp") {
            out.push(path);
        }
    }
}

fn jobs() -> usize {
    env::var("NUM_JOBS").ok().and_then(|j| j.parse().ok()).unwrap_or(1).max(1)
}

// The engine compiles fastest as a few large units rather than one per file: most of a
// small unit's time goes to the standard headers it shares with every other unit. One
// unit per available job, each a run of neighbouring sources (in path order) of about
// the same total size: neighbours share the most headers and inline code, which a unit
// compiles once for all of its files, so a directory's files stay together.
fn unity_units(sources: &[PathBuf], out_dir: &Path, jobs: usize) -> Vec<PathBuf> {
    let count = jobs.min(UNITS_MAX).min(sources.len()).max(1);
    let sizes: Vec<u64> = sources.iter().map(|s| fs::metadata(s).map_or(0, |m| m.len())).collect();
    let total = sizes.iter().sum::<u64>().max(1);
    let mut buckets: Vec<Vec<&PathBuf>> = vec![Vec::new(); count];
    let mut before = 0u64;
    for (source, size) in sources.iter().zip(&sizes) {
        // The unit whose share holds the middle of this file.
        let middle = u128::from(before) + u128::from(*size) / 2;
        let unit = ((middle * count as u128) / u128::from(total)) as usize;
        buckets[unit.min(count - 1)].push(source);
        before += size;
    }
    buckets.retain(|b| !b.is_empty());
    let mut units = Vec::new();
    for (i, files) in buckets.into_iter().enumerate() {
        let mut text = String::new();
        for file in files {
            let _ = writeln!(text, "#include \"{}\"", file.display().to_string().replace('\\', "/"));
        }
        let unit = out_dir.join(format!("engine{i}.cpp"));
        // Only rewrite when changed, so the compiler's dependency tracking stays quiet.
        if fs::read_to_string(&unit).ok().as_deref() != Some(text.as_str()) {
            fs::write(&unit, text).expect("writing a unity source");
        }
        units.push(unit);
    }
    units
}

// Past four units the wall time stops falling (each unit parses the same headers and
// emits the same inline code again) while the CPU time keeps rising: measured with all
// 15 cores of one machine, 2 units 2.7 s, 3 units 2.4 s, 4 units 2.1 s, 6 units 2.1 s
// for a clean build of a small user crate. With `-j2` the two jobs get two units.
const UNITS_MAX: usize = 4;

// Compile-cache and distribution wrappers: `CXX="ccache g++"` runs the wrapper with the
// compiler as its first argument, and the compiler is the one to ask what kind it is.
const WRAPPERS: &[&str] = &["ccache", "sccache", "distcc", "icecc"];

struct Compiler {
    // The first word of `CXX`, and the rest of it, which goes before the engine's flags;
    // `CXXFLAGS` goes after them, so that the user's flags win.
    program: OsString,
    leading: Vec<OsString>,
    flags: Vec<OsString>,
    opt_level: &'static str,
}

impl Compiler {
    fn find(target: &str, msvc: bool) -> Compiler {
        let var =
            |name: &str| env::var_os(format!("{name}_{}", target.replace('-', "_"))).or_else(|| env::var_os(name));
        let mut words: Vec<OsString> = match var("CXX") {
            Some(cxx) if !cxx.is_empty() => split(&cxx),
            _ => vec![OsString::from(if msvc { "cl.exe" } else { "c++" })],
        };
        let program = words.remove(0);
        let flags = var("CXXFLAGS").map(|f| split(&f)).unwrap_or_default();
        let wrapped = Path::new(&program).file_stem().is_some_and(|stem| WRAPPERS.iter().any(|w| stem == *w));
        let real = if wrapped && !words.is_empty() { &words[..] } else { std::slice::from_ref(&program) };
        let probe = Command::new(&real[0])
            .args(&real[1..])
            .arg(if msvc { "/?" } else { "--version" })
            .stdin(Stdio::null())
            .stderr(Stdio::null())
            .output();
        let Ok(probe) = probe else {
            fail(&format!(
                "faultline needs a C++17 compiler to build its derive, and `{}` was not found; install g++ or clang++ (MSVC on Windows) or set CXX to the compiler's path",
                real[0].to_string_lossy()
            ));
        };
        // A probe that fails says nothing about the kind; the compile itself reports the fault.
        let opt_level = opt_level(msvc, &String::from_utf8_lossy(&probe.stdout));
        Compiler { program, leading: words, flags, opt_level }
    }

    fn command(&self, unit: &Path, object: &Path, include: &Path, msvc: bool) -> Command {
        let mut cmd = Command::new(&self.program);
        cmd.args(&self.leading);
        if msvc {
            cmd.args(["/nologo", "/std:c++17", "/EHsc", self.opt_level, "/c"]).arg(format!("/I{}", include.display()));
            cmd.arg(format!("/Fo{}", object.display()));
        } else {
            cmd.args(["-std=c++17", self.opt_level, "-g0", "-fPIC", "-fvisibility=hidden", "-c"]);
            cmd.arg("-I").arg(include).arg("-o").arg(object);
        }
        cmd.args(&self.flags).arg(unit);
        cmd.stdin(Stdio::null()).stdout(Stdio::null()).stderr(Stdio::piped());
        cmd
    }
}

// The level that compiles fastest, which matters more than expansion speed: a user pays
// for this compile on every clean build. GCC's -Og compiles as fast as -O0 and expands
// four times faster; clang's -Og is its -O1 and compiles four times slower than -O0.
fn opt_level(msvc: bool, version: &str) -> &'static str {
    if msvc {
        "/Od"
    } else if version.contains("clang") || !version.contains("Free Software Foundation") {
        "-O0"
    } else {
        "-Og"
    }
}

fn split(value: &std::ffi::OsStr) -> Vec<OsString> {
    value.to_string_lossy().split_whitespace().map(OsString::from).collect()
}

fn archive(library: &Path, objects: &[PathBuf], msvc: bool) {
    let _ = fs::remove_file(library);
    let status = if msvc {
        Command::new("lib.exe").arg("/nologo").arg(format!("/OUT:{}", library.display())).args(objects).status()
    } else {
        let ar = env::var_os("AR").filter(|a| !a.is_empty()).unwrap_or_else(|| OsString::from("ar"));
        Command::new(ar).arg("crs").arg(library).args(objects).status()
    };
    match status {
        Ok(s) if s.success() => {}
        Ok(s) => fail(&format!("archiving the C++ engine failed ({s}); AR names the archiver to use")),
        Err(e) => fail(&format!("could not run the archiver for the C++ engine: {e}; AR names the archiver to use")),
    }
}

fn cxx_stdlib(target: &str) -> Option<String> {
    if let Ok(lib) = env::var("CXXSTDLIB") {
        return if lib.is_empty() { None } else { Some(lib) };
    }
    if target.contains("msvc") {
        None
    } else if target.contains("apple")
        || target.contains("freebsd")
        || target.contains("openbsd")
        || target.contains("android")
    {
        Some("c++".to_string())
    } else {
        Some("stdc++".to_string())
    }
}

//! Compiles the C++ engine into a static library and links it into the proc macro.
//! std only: the derive must not pull any crate into its users' builds.

use std::env;
use std::ffi::OsString;
use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Child, Command, Stdio};

// The lexer serves the engine's tests and tools; inside the compiler the tokens arrive
// already lexed.
const EXCLUDED: &[&str] = &["lexer.cpp"];

fn main() {
    let manifest_dir = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let target = env::var("TARGET").unwrap_or_default();
    let src = manifest_dir.join("src");

    let mut sources = Vec::new();
    collect_sources(&src, &mut sources);
    sources.sort();
    println!("cargo:rerun-if-changed=src");
    for source in &sources {
        println!("cargo:rerun-if-changed={}", source.display());
    }
    println!("cargo:rerun-if-env-changed=CXX");
    println!("cargo:rerun-if-env-changed=CXXFLAGS");
    println!("cargo:rerun-if-env-changed=CXX_{}", target.replace('-', "_"));
    println!("cargo:rerun-if-env-changed=CXXFLAGS_{}", target.replace('-', "_"));
    println!("cargo:rerun-if-env-changed=AR");
    println!("cargo:rerun-if-env-changed=CXXSTDLIB");

    let msvc = target.contains("msvc");
    let compiler = Compiler::find(&target, msvc);
    let units = unity_units(&sources, &out_dir, jobs());

    let mut objects = Vec::new();
    let mut running: Vec<(PathBuf, Child)> = Vec::new();
    for (i, unit) in units.iter().enumerate() {
        let object = out_dir.join(format!("engine{i}.{}", if msvc { "obj" } else { "o" }));
        let child = compiler.compile(unit, &object, &src, msvc);
        running.push((unit.clone(), child));
        objects.push(object);
    }
    let mut failed = false;
    for (unit, child) in running {
        let output = child.wait_with_output().expect("waiting for the C++ compiler");
        if !output.status.success() {
            failed = true;
            eprintln!("C++ compilation of {} failed:\n{}", unit.display(), String::from_utf8_lossy(&output.stderr));
        }
    }
    assert!(!failed, "the faultline C++ engine failed to compile (see the compiler output above)");

    let library = if msvc { out_dir.join("faultline_engine.lib") } else { out_dir.join("libfaultline_engine.a") };
    archive(&library, &objects, msvc);
    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=faultline_engine");
    if let Some(stdlib) = cxx_stdlib(&target) {
        println!("cargo:rustc-link-lib=dylib={stdlib}");
    }
}

fn collect_sources(dir: &Path, out: &mut Vec<PathBuf>) {
    let entries = fs::read_dir(dir).unwrap_or_else(|e| panic!("reading {}: {e}", dir.display()));
    for entry in entries.flatten() {
        let path = entry.path();
        if path.is_dir() {
            collect_sources(&path, out);
        } else if path.extension().is_some_and(|e| e == "cpp")
            && !EXCLUDED.iter().any(|x| path.file_name().is_some_and(|n| n == *x))
        {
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

const UNITS_MAX: usize = 2;

struct Compiler {
    program: OsString,
    args: Vec<OsString>,
    opt_level: &'static str,
}

impl Compiler {
    fn find(target: &str, msvc: bool) -> Compiler {
        let var = |name: &str| env::var_os(format!("{name}_{}", target.replace('-', "_"))).or_else(|| env::var_os(name));
        let mut words: Vec<OsString> = match var("CXX") {
            Some(cxx) if !cxx.is_empty() => split(&cxx),
            _ => vec![OsString::from(if msvc { "cl.exe" } else { "c++" })],
        };
        let program = words.remove(0);
        let mut args = words;
        if let Some(flags) = var("CXXFLAGS") {
            args.extend(split(&flags));
        }
        let probe = Command::new(&program).arg(if msvc { "/?" } else { "--version" }).stderr(Stdio::null()).output();
        let Ok(probe) = probe else {
            // One plain sentence, not a panic with a backtrace: this is the user's setup.
            eprintln!(
                "error: faultline needs a C++17 compiler to build its derive, and `{}` was not found; install g++ or clang++ (MSVC on Windows) or set CXX to the compiler's path",
                program.to_string_lossy()
            );
            std::process::exit(1);
        };
        let opt_level = opt_level(msvc, &String::from_utf8_lossy(&probe.stdout));
        Compiler { program, args, opt_level }
    }

    fn compile(&self, unit: &Path, object: &Path, include: &Path, msvc: bool) -> Child {
        let mut cmd = Command::new(&self.program);
        if msvc {
            cmd.args(["/nologo", "/std:c++17", "/EHsc", self.opt_level, "/c"]).arg(format!("/I{}", include.display()));
            cmd.arg(format!("/Fo{}", object.display()));
        } else {
            cmd.args(["-std=c++17", self.opt_level, "-g0", "-fPIC", "-fvisibility=hidden", "-c"]);
            cmd.arg("-I").arg(include).arg("-o").arg(object);
        }
        cmd.args(&self.args).arg(unit);
        cmd.stdout(Stdio::null()).stderr(Stdio::piped());
        cmd.spawn().unwrap_or_else(|e| panic!("running the C++ compiler `{}`: {e}", self.program.to_string_lossy()))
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
        Ok(s) => panic!("archiving the C++ engine failed with {s}"),
        Err(e) => panic!("running the archiver for the C++ engine: {e}"),
    }
}

fn cxx_stdlib(target: &str) -> Option<String> {
    if let Ok(lib) = env::var("CXXSTDLIB") {
        return if lib.is_empty() { None } else { Some(lib) };
    }
    if target.contains("msvc") {
        None
    } else if target.contains("apple") || target.contains("freebsd") || target.contains("openbsd") || target.contains("android") {
        Some("c++".to_string())
    } else {
        Some("stdc++".to_string())
    }
}

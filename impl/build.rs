//! Compiles the C++ engine and links its objects into the proc macro (through a static
//! library with MSVC). Meanwhile it probes, for the runtime crate's build script, whether
//! the toolchain accepts `error_generic_member_access` (see `PROBE`).
//! std only: the derive must not pull any crate into its users' builds.
//!
//! Every clean build of a user's crate compiles this file at opt-level 0 before the C++
//! compile can start, so it is written to compile quickly: every command and the sources
//! are lists of `OsString`s, given to `Command` one `OsStr` at a time; the compile command
//! is built once and a unit's words set in place; strings are pushed rather than
//! formatted, and every error goes out through one `eprintln!`; text is scanned as bytes
//! (whitespace too, as `char::is_whitespace` sees it), cut with `split_at`; loops stand in
//! for closures, iterator adaptors, `?` and `Option`'s combinators; the few sources are
//! put in order by insertion. Each generic use of std costs this file compile time.

// What these lints suggest instead is more generic code to compile: `String::push`,
// `Enumerate`, `Try` for each `Option`.
#![allow(
    clippy::single_char_add_str,
    clippy::needless_range_loop,
    clippy::explicit_counter_loop,
    clippy::question_mark
)]

use std::env;
use std::ffi::{OsStr, OsString};
use std::fmt::Display;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Child, Command, Stdio};

fn main() {
    let Some(manifest_dir) = env::var_os("CARGO_MANIFEST_DIR") else { fail("CARGO_MANIFEST_DIR is not set", &"", "") };
    let Some(out_dir) = env::var_os("OUT_DIR") else { fail("OUT_DIR is not set", &"", "") };
    let out_dir = PathBuf::from(out_dir);
    let target = match env::var_os("TARGET") {
        Some(t) => t.to_string_lossy().into_owned(),
        None => String::new(),
    };
    // `CXX_x86_64_unknown_linux_gnu` and the like.
    let mut suffix = String::with_capacity(target.len() + 1);
    suffix.push_str("_");
    push_replacing(&mut suffix, &target, b'-', "_");
    let mut src = PathBuf::from(manifest_dir);
    src.push("src");

    // Found first, so that a missing compiler is the first thing the user reads.
    let msvc = has(target.as_bytes(), "msvc");
    let mut compiler = Compiler::find(&suffix, msvc, &src);

    let mut sources = Vec::with_capacity(SOURCES.len());
    for i in 0..SOURCES.len() {
        let mut path = src.clone();
        path.push(SOURCES[i]);
        sources.push(path.into_os_string());
    }
    // One unit per free job slot, this script's own among them.
    let jobs = jobs();
    let mut wanted = if jobs < UNITS_MAX { jobs } else { UNITS_MAX };
    if wanted > sources.len() {
        wanted = sources.len();
    }
    let mut slots = Slots::take(wanted.saturating_sub(1));
    let units = unity_units(&sources, &out_dir, 1 + slots.count);

    let mut running: Vec<Child> = Vec::with_capacity(units);
    for i in 0..units {
        let argv = compiler.unit(&out_dir, i, msvc);
        let mut cmd = command(argv);
        cmd.stdin(Stdio::null()).stdout(Stdio::null()).stderr(Stdio::piped());
        match cmd.spawn() {
            Ok(child) => running.push(child),
            Err(e) => {
                // The compiles already started hold the slots: they end (their output read,
                // so that none blocks on a full pipe) before the slots go back.
                while !running.is_empty() {
                    let _ = running.remove(0).wait_with_output();
                }
                slots.give_back();
                fail(&quoted("could not run the C++ compiler `", argv, "`: "), &e, "")
            }
        }
    }
    // While the engine compiles, which takes far longer: the probe holds no job slot of
    // its own, but it is short (about 50 ms of rustc's).
    let provide = probe_compiles(&out_dir);
    let mut failed = false;
    for i in 0..units {
        // The command is only needed to report it, so it is rebuilt then.
        let output = match running.remove(0).wait_with_output() {
            Ok(output) => output,
            Err(e) => {
                let argv = compiler.unit(&out_dir, i, msvc);
                slots.give_back();
                fail(&quoted("waiting for `", argv, "`: "), &e, "")
            }
        };
        if !output.status.success() {
            let argv = compiler.unit(&out_dir, i, msvc);
            failed = true;
            let stderr = String::from_utf8_lossy(&output.stderr);
            let mut end = quoted(") running `", argv, "` ");
            if blank(&stderr) {
                end.push_str("and printed nothing");
            } else {
                end.push_str(":\n");
                end.push_str(&stderr);
            }
            say("the C++ compiler failed (", &output.status, &end);
        }
    }
    slots.give_back();
    if failed {
        fail("the faultline C++ engine did not compile (see above); CXX names the compiler to use", &"", "");
    }

    let mut out = String::with_capacity(4096);
    if msvc {
        archive(&out_dir, units);
        push(&mut out, "cargo:rustc-link-search=native=", out_dir.as_os_str(), "\n");
        out.push_str("cargo:rustc-link-lib=static=faultline_engine\n");
    } else {
        // The objects go to the linker as they are: `ar` spends 30 ms of every clean build
        // loading the toolchain's LTO plugins to index two members, and the proc macro
        // needs every object anyway. Link arguments come after the crate's own, so the
        // C++ runtime follows them as one too (as a library it would come first, and the
        // linker's --as-needed would drop it before anything needs it).
        for i in 0..units {
            push(&mut out, "cargo:rustc-link-arg=", numbered(&out_dir, i, ".o").as_os_str(), "\n");
        }
    }
    cxx_stdlib(&target, &mut out);
    // The proc macro is built without debug info, but std's would be copied in: 5.7 MB the
    // linker writes on every clean build (0.85 MB without), for a fifth of its time.
    if has(target.as_bytes(), "-linux-") {
        out.push_str("cargo:rustc-link-arg=-Wl,--strip-debug\n");
    }
    // Cargo reruns a failed build script anyway, so these only matter after success.
    out.push_str("cargo:rerun-if-changed=src\n");
    for source in &sources {
        push(&mut out, "cargo:rerun-if-changed=", source.as_os_str(), "\n");
    }
    let suffix = OsStr::new(&suffix);
    push(&mut out, "cargo:rerun-if-env-changed=CXX\ncargo:rerun-if-env-changed=CXX", suffix, "\n");
    push(&mut out, "cargo:rerun-if-env-changed=CXXFLAGS\ncargo:rerun-if-env-changed=CXXFLAGS", suffix, "\n");
    out.push_str("cargo:rerun-if-env-changed=CXXSTDLIB\n");
    // RUSTC_BOOTSTRAP lets a stable compiler accept the feature gate, so a change to it can
    // flip the probe's answer.
    out.push_str("cargo:rerun-if-env-changed=RUSTC_BOOTSTRAP\n");
    if provide {
        // The runtime crate's build script reads it as DEP_FAULTLINE_IMPL_0_1_PROVIDE.
        out.push_str("cargo:provide=1\n");
    }
    print!("{out}");
}

// The runtime crate offers `provide` forwarding only where the compiler accepts
// `error_generic_member_access`. Rather than guess from the version string, this compiles
// a tiny crate that uses exactly the items the runtime crate and the generated code need;
// emitting metadata only skips code generation. The probe lives here, not in the runtime
// crate's build script, because this file has `Command` and `fs` compiled in anyway: there
// they were most of that script's compile, on every clean build. Its answer reaches that
// script through `links` (impl/Cargo.toml).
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

// A warning in the probe must not count as failure under -D warnings. No `--target`: the
// question is whether this toolchain accepts the feature, which does not depend on the
// target (this script's TARGET is the host anyway). No CARGO_ENCODED_RUSTFLAGS either:
// here they are the host's; the runtime crate's script weighs its own.
const PROBE_ARGS: [&str; 6] = [
    "--edition=2021",
    "--crate-type=lib",
    "--crate-name=faultline_probe",
    "--emit=metadata",
    "--cap-lints=allow",
    "-o",
];

/// Whether `PROBE` compiles. A probe that cannot run at all says no; it never fails the
/// build, and what it prints is not the user's business. Its source stays in `OUT_DIR`
/// for a look at what ran; its output does not.
fn probe_compiles(out_dir: &Path) -> bool {
    let mut path = out_dir.to_path_buf();
    path.push("probe_provide.rs");
    if let Err(_e) = fs::write(&path, PROBE) {
        return false;
    }
    let rustc = env::var_os("RUSTC");
    let mut cmd = Command::new(match &rustc {
        Some(rustc) => rustc.as_os_str(),
        None => OsStr::new("rustc"),
    });
    for i in 0..PROBE_ARGS.len() {
        cmd.arg(OsStr::new(PROBE_ARGS[i]));
    }
    // Full paths rather than `current_dir`: a relative RUSTC would then name another file.
    // One path for both files, renamed as needed.
    path.pop();
    path.push("faultline_probe.rmeta");
    cmd.arg(path.as_os_str());
    path.pop();
    path.push("probe_provide.rs");
    cmd.arg(path.as_os_str()).stdin(Stdio::null()).stdout(Stdio::null()).stderr(Stdio::null());
    let compiled = match cmd.status() {
        Ok(status) => status.success(),
        Err(_e) => false,
    };
    path.pop();
    path.push("faultline_probe.rmeta");
    let _ = fs::remove_file(&path);
    compiled
}

/// Reports a problem with the user's setup: one plain sentence, no panic and backtrace.
fn fail(message: &str, detail: &dyn Display, end: &str) -> ! {
    say(message, detail, end);
    std::process::exit(1);
}

/// `error: ` and the sentence, on stderr.
fn say(message: &str, detail: &dyn Display, end: &str) {
    eprintln!("error: {message}{detail}{end}");
}

/// `text` in `s`: `str::contains` would bring in the two-way searcher's generic code.
fn has(s: &[u8], text: &str) -> bool {
    let mut i = 0;
    while i < s.len() {
        if starts(&s[i..], text.as_bytes()) {
            return true;
        }
        i += 1;
    }
    text.is_empty()
}

fn starts(s: &[u8], prefix: &[u8]) -> bool {
    s.len() >= prefix.len() && s[..prefix.len()] == *prefix
}

/// Nothing but whitespace, as `str::trim` sees it.
fn blank(s: &str) -> bool {
    let s = s.as_bytes();
    let mut i = 0;
    while i < s.len() {
        let n = space(&s[i..]);
        if n == 0 {
            return false;
        }
        i += n;
    }
    true
}

/// The length of the whitespace character (as `char::is_whitespace` sees it) that `s`
/// starts with, or 0. Matched on the UTF-8 bytes: decoding chars and asking the Unicode
/// table costs more to compile.
fn space(s: &[u8]) -> usize {
    match s {
        [b'\t'..=b'\r' | b' ', ..] => 1,
        [0xC2, 0x85 | 0xA0, ..] => 2,
        [0xE1, 0x9A, 0x80, ..]
        | [0xE2, 0x80, 0x80..=0x8A | 0xA8 | 0xA9 | 0xAF, ..]
        | [0xE2, 0x81, 0x9F, ..]
        | [0xE3, 0x80, 0x80, ..] => 3,
        _ => 0,
    }
}

/// Appends `text` with every `from` (an ASCII byte) replaced by `to`.
fn push_replacing(out: &mut String, mut text: &str, from: u8, to: &str) {
    loop {
        let bytes = text.as_bytes();
        let mut n = 0;
        while n < bytes.len() && bytes[n] != from {
            n += 1;
        }
        let (head, tail) = text.split_at(n);
        out.push_str(head);
        if tail.is_empty() {
            return;
        }
        out.push_str(to);
        text = tail.split_at(1).1;
    }
}

/// Appends `before`, `value` (as the console shows it) and `after`.
fn push(out: &mut String, before: &str, value: &OsStr, after: &str) {
    out.push_str(before);
    out.push_str(&value.to_string_lossy());
    out.push_str(after);
}

/// `engine<i><extension>` in `dir`: the units, their objects.
fn numbered(dir: &Path, i: usize, extension: &str) -> PathBuf {
    let mut path = dir.to_path_buf();
    path.push("engine");
    let name = path.as_mut_os_string();
    name.push(OsStr::new(["0", "1", "2", "3", "4", "5", "6", "7", "8", "9"][i]));
    name.push(OsStr::new(extension));
    path
}

fn command(argv: &[OsString]) -> Command {
    let mut cmd = Command::new(argv[0].as_os_str());
    for arg in &argv[1..] {
        cmd.arg(arg.as_os_str());
    }
    cmd
}

/// `before`, the command's words (none of them empty) between spaces, and `after`.
fn quoted(before: &str, argv: &[OsString], after: &str) -> String {
    let mut text = String::from(before);
    let mut gap = "";
    for arg in argv {
        push(&mut text, gap, arg, "");
        gap = " ";
    }
    text.push_str(after);
    text
}

// The engine's sources, in path order (neighbours share a unit). Listed rather than found
// by walking `src`: the walk and the ordering cost this script 25 M instructions to compile
// in every clean build. `tests/build_script.rs` checks the list against the directory.
const SOURCES: [&str; 31] = [
    "ast.cpp",
    "attr.cpp",
    "attr_capture.cpp",
    "bridge.cpp",
    "expand.cpp",
    "expand_enum.cpp",
    "expand_helpers.cpp",
    "expand_struct.cpp",
    "flat_set.cpp",
    "fmt.cpp",
    "fmt_args.cpp",
    "fmt_xid.cpp",
    "generics.cpp",
    "lib.cpp",
    "prop.cpp",
    "scan_expr.cpp",
    "syntax/cursor.cpp",
    "syntax/generics_split.cpp",
    "syntax/literal.cpp",
    "syntax/parse_generics.cpp",
    "syntax/parse_internal.cpp",
    "syntax/parse_item.cpp",
    "syntax/parse_type.cpp",
    "syntax/quote.cpp",
    "syntax/result.cpp",
    "syntax/str.cpp",
    "syntax/token.cpp",
    "syntax/token_slice.cpp",
    "syntax/tree.cpp",
    "syntax/vec.cpp",
    "valid.cpp",
];

/// `NUM_JOBS` as `usize::from_str` reads it, else 1; at least 1.
fn jobs() -> usize {
    let Some(value) = env::var_os("NUM_JOBS") else { return 1 };
    // Not Unicode, it has a byte that is no digit: 1, as for any value that is no number.
    match value.to_str() {
        Some(value) => match decimal(value.as_bytes()) {
            Some(jobs) if jobs > 0 => jobs,
            _ => 1,
        },
        None => 1,
    }
}

/// `text` as `usize::from_str` reads it: decimal digits after an optional `+`.
fn decimal(text: &[u8]) -> Option<usize> {
    let digits = match text {
        [b'+', rest @ ..] => rest,
        _ => text,
    };
    if digits.is_empty() {
        return None;
    }
    let mut value = 0usize;
    for &d in digits {
        // Not a digit, or a value past `usize::MAX`.
        if !d.is_ascii_digit() || value > (usize::MAX - usize::from(d - b'0')) / 10 {
            return None;
        }
        value = value * 10 + usize::from(d - b'0');
    }
    Some(value)
}

// The engine compiles fastest as a few large units rather than one per file: most of a
// small unit's time goes to the standard headers it shares with every other unit. One
// unit per available job, each a run of neighbouring sources (in path order) of about
// the same total weight: neighbours share the most headers and inline code, which a unit
// compiles once for all of its files, so a directory's files stay together.
// Returns how many units it wrote.
fn unity_units(sources: &[OsString], out_dir: &Path, count: usize) -> usize {
    let mut total = 0u64;
    for source in sources {
        total += weight(Path::new(source.as_os_str()));
    }
    if total == 0 {
        total = 1;
    }
    let mut units = 0;
    let mut text = String::new();
    let mut current = 0;
    let mut before = 0u64;
    for source in sources {
        let size = weight(Path::new(source.as_os_str()));
        // The unit whose share holds the middle of this file. Units only grow along the
        // path order, and one that no file falls in is left out.
        let middle = before + size / 2;
        let mut unit = (middle * count as u64 / total) as usize;
        if unit >= count {
            unit = count - 1;
        }
        if unit != current && !text.is_empty() {
            write_unit(out_dir, units, &text);
            units += 1;
            text.clear();
        }
        current = unit;
        text.push_str("#include \"");
        push_replacing(&mut text, &source.to_string_lossy(), b'\\', "/");
        text.push_str("\"\n");
        before += size;
    }
    if !text.is_empty() {
        write_unit(out_dir, units, &text);
        units += 1;
    }
    units
}

// What a source costs to compile, roughly: its opening parentheses (calls, conditions,
// declarations) follow the code generated far better than its size, which a data table
// inflates. With two units the longer one compiles 8 % faster than when split by size.
fn weight(path: &Path) -> u64 {
    let Ok(text) = fs::read(path) else { return 0 };
    let mut n = 0u64;
    for &b in &text {
        if b == b'(' {
            n += 1;
        }
    }
    n
}

fn write_unit(out_dir: &Path, i: usize, text: &str) {
    let unit = numbered(out_dir, i, ".cpp");
    // Only rewrite when changed, so the compiler's dependency tracking stays quiet.
    let same = match fs::read(unit.as_path()) {
        Ok(old) => old[..] == *text.as_bytes(),
        Err(_) => false,
    };
    if !same {
        if let Err(e) = fs::write(&unit, text) {
            let mut message = String::new();
            push(&mut message, "writing ", unit.as_os_str(), ": ");
            fail(&message, &e, "");
        }
    }
}

// Each unit parses the engine's headers and emits the inline code it uses again, so more
// units cost more CPU; they only run on slots nothing else wants (see `Slots`), where
// they buy wall time. The engine compiled on free cores of one machine, wall: 2 units
// 1.4 s, 4 units 0.9 s, 6 units 0.9 s (one unit holds a large file), 8 units 0.7 s.
const UNITS_MAX: usize = 8;

// Cargo runs this script in one of its job slots; the slots free at this moment are bytes
// in its jobserver pipe (`CARGO_MAKEFLAGS`). Each unit past the first takes one without
// waiting, so the compile spreads over cores nothing else wants: alone in a build it gets
// the jobs it was given, beside other crates' compiles it stays on fewer units and costs
// less CPU. Where the pipe cannot be reached that way, `NUM_JOBS` decides as before.
struct Slots {
    // The bytes read from the pipe, the first `count` of them; `count` is what `NUM_JOBS`
    // allows where there is no pipe.
    taken: [u8; UNITS_MAX],
    count: usize,
    pipe: Option<fs::File>,
}

impl Slots {
    fn take(wanted: usize) -> Slots {
        let mut slots = Slots { taken: [0; UNITS_MAX], count: wanted, pipe: None };
        if wanted > 0 {
            slots.pipe = jobserver(&mut slots.taken[..wanted], &mut slots.count);
        }
        slots
    }

    // As soon as the compiles end, before anything can exit the process: a slot not
    // given back is lost to the rest of the user's build.
    fn give_back(&mut self) {
        if let Some(pipe) = &mut self.pipe {
            use std::io::Write;
            // At most eight bytes: a pipe takes them in one write or none.
            let _ = pipe.write(&self.taken[..self.count]);
        }
        self.count = 0;
    }
}

// A build script that wins the race against another job that is about to end (a small
// build script's run, say) would otherwise compile alone: with no slot free at first, look
// again for a short while before settling for one unit.
fn read_slots(reader: &mut fs::File, taken: &mut [u8]) -> usize {
    use std::io::Read;
    for _ in 0..SLOT_TRIES {
        if let Ok(n) = reader.read(taken) {
            if n > 0 {
                return n;
            }
        }
        std::thread::sleep(std::time::Duration::from_millis(5));
    }
    0
}

// 20 tries 5 ms apart: a small build script takes about 50 ms to run.
const SLOT_TRIES: usize = 20;

// The pipe's two ends, reopened through /proc so that only this script's reads are
// non-blocking (the flag belongs to an open file, which cargo shares with every job).
#[cfg(target_os = "linux")]
// Reads the slots into `taken`, sets `count` to how many came, and returns the pipe's
// end to give them back to.
fn jobserver(taken: &mut [u8], count: &mut usize) -> Option<fs::File> {
    use std::os::unix::ffi::OsStrExt;
    let Some(flags) = env::var_os("CARGO_MAKEFLAGS") else { return None };
    let mut words = Vec::new();
    split(&flags, &mut words);
    // The value of the last of the two spellings, as make reads them.
    let mut auth: &[u8] = &[];
    for word in &words {
        value_after(word.as_bytes(), b"--jobserver-fds=", &mut auth);
        value_after(word.as_bytes(), b"--jobserver-auth=", &mut auth);
    }
    let mut comma = 0;
    while comma < auth.len() && auth[comma] != b',' {
        comma += 1;
    }
    let (read, write, fds) = if auth.len() > 5 && starts(auth, b"fifo:") {
        (&auth[5..], &auth[5..], false)
    } else if comma < auth.len() {
        (&auth[..comma], &auth[comma + 1..], true)
    } else {
        return None;
    };
    if fds && (decimal(read).is_none() || decimal(write).is_none()) {
        return None;
    }
    let Some(mut reader) = open_pipe(read, fds, false) else { return None };
    let Some(writer) = open_pipe(write, fds, true) else { return None };
    *count = read_slots(&mut reader, taken);
    Some(writer)
}

/// Sets `value` to what follows `prefix` in `word`, if it starts with it and more follows.
#[cfg(target_os = "linux")]
fn value_after<'a>(word: &'a [u8], prefix: &[u8], value: &mut &'a [u8]) {
    if word.len() > prefix.len() && starts(word, prefix) {
        *value = &word[prefix.len()..];
    }
}

/// Opens the named pipe `name`, or the file descriptor `name` as `/proc/self/fd/<name>`.
#[cfg(target_os = "linux")]
fn open_pipe(name: &[u8], fd: bool, write: bool) -> Option<fs::File> {
    use std::os::unix::ffi::OsStrExt;
    use std::os::unix::fs::{FileTypeExt, OpenOptionsExt};
    #[cfg(any(target_arch = "mips", target_arch = "mips64"))]
    const O_NONBLOCK: i32 = 0o200;
    #[cfg(any(target_arch = "sparc", target_arch = "sparc64"))]
    const O_NONBLOCK: i32 = 0x4000;
    #[cfg(not(any(target_arch = "mips", target_arch = "mips64", target_arch = "sparc", target_arch = "sparc64")))]
    const O_NONBLOCK: i32 = 0o4000;
    let mut path = OsString::from(if fd { "/proc/self/fd/" } else { "" });
    path.push(OsStr::from_bytes(name));
    let Ok(file) =
        fs::OpenOptions::new().read(!write).write(write).custom_flags(O_NONBLOCK).open(Path::new(path.as_os_str()))
    else {
        return None;
    };
    // Only a pipe can be the jobserver: a stale variable must not make this write a file.
    match file.metadata() {
        Ok(metadata) if metadata.file_type().is_fifo() => Some(file),
        _ => None,
    }
}

#[cfg(not(target_os = "linux"))]
fn jobserver(_: &mut [u8], _: &mut usize) -> Option<fs::File> {
    None
}

// Unit files are numbered with one digit.
const _: () = assert!(UNITS_MAX <= 10);

// Compile-cache and distribution wrappers: `CXX="ccache g++"` runs the wrapper with the
// compiler as its first argument, and the compiler is the one to ask what kind it is.
const WRAPPERS: [&str; 4] = ["ccache", "sccache", "distcc", "icecc"];

struct Compiler {
    // The compile command: `CXX` word by word (the program and the rest of it), the
    // engine's flags, the object at `object`, `CXXFLAGS` (after the engine's flags, so
    // that the user's flags win) and the unit last; a unit's own words are set in place.
    argv: Vec<OsString>,
    object: usize,
}

impl Compiler {
    fn find(suffix: &str, msvc: bool, include: &Path) -> Compiler {
        let mut argv = Vec::new();
        target_words("CXX", suffix, &mut argv);
        if argv.is_empty() {
            argv.push(OsString::from(if msvc { "cl.exe" } else { "c++" }));
        }
        let mut wrapped = false;
        if let Some(stem) = Path::new(&argv[0]).file_stem() {
            for i in 0..WRAPPERS.len() {
                wrapped |= stem == WRAPPERS[i];
            }
        }
        let real = if wrapped && argv.len() > 1 { &argv[1..] } else { &argv[..1] };
        let mut cmd = command(real);
        cmd.arg(OsStr::new(if msvc { "/?" } else { "--version" }));
        cmd.stdin(Stdio::null()).stderr(Stdio::null());
        let version = match cmd.output() {
            Ok(output) => output.stdout,
            Err(_) => fail(
                "faultline needs a C++17 compiler to build its derive, and `",
                &&*real[0].to_string_lossy(),
                "` was not found; install g++ or clang++ (MSVC on Windows) or set CXX to the compiler's path",
            ),
        };
        // A probe that fails says nothing about the kind; the compile itself reports the fault.
        // Searched as bytes: what is not UTF-8 cannot hide or make up an ASCII word.
        let flags = flags(msvc, &version);
        for i in 0..flags.len() {
            argv.push(OsString::from(flags[i]));
        }
        if msvc {
            let mut arg = OsString::from("/I");
            arg.push(include.as_os_str());
            argv.push(arg);
        } else {
            argv.push(include.as_os_str().to_owned());
            argv.push(OsString::from("-o"));
        }
        let object = argv.len();
        argv.push(OsString::new());
        target_words("CXXFLAGS", suffix, &mut argv);
        argv.push(OsString::new());
        Compiler { argv, object }
    }

    /// The command that compiles unit `i`.
    fn unit(&mut self, out_dir: &Path, i: usize, msvc: bool) -> &[OsString] {
        let object = numbered(out_dir, i, if msvc { ".obj" } else { ".o" });
        self.argv[self.object] = if msvc {
            let mut arg = OsString::from("/Fo");
            arg.push(object.as_os_str());
            arg
        } else {
            object.into_os_string()
        };
        let last = self.argv.len() - 1;
        self.argv[last] = numbered(out_dir, i, ".cpp").into_os_string();
        &self.argv
    }
}

/// The words of `name_<target>` (dashes as underscores) when set, else of `name`, if set,
/// appended to `out`.
fn target_words(name: &str, suffix: &str, out: &mut Vec<OsString>) {
    let mut specific = String::from(name);
    specific.push_str(suffix);
    let value = match env::var_os(&*specific) {
        Some(value) => value,
        None => match env::var_os(name) {
            Some(value) => value,
            None => return,
        },
    };
    split(&value, out);
}

// A user pays for this compile on every clean build, and for the engine's speed in every
// build after it. GCC's -O0 compiles the engine with a fifth fewer instructions than -Og,
// but the engine then runs 2.3 times slower; clang's -Og is its -O1 and compiles four
// times slower than its -O0. Four of -Og's passes cost GCC 8.8 % of the engine's compile
// and the engine only 1.3 % more instructions (no change in cycles to measure); six more
// cost it 3.3 % for 0.5 % more instructions (cycles the same).
// The level does not follow the opt-level a profile sets for this package (OPT_LEVEL):
// GCC's -O2 compiles the engine in 3.7 times the instructions of this -Og, for a derive
// some 18,000 instructions faster, which a crate's clean build would not get back.
// The language standard comes first, then the level, then the engine's own flags.
// No exceptions: the engine's faults leave by longjmp (syntax/fault.hpp), and unwinding
// code would be a tenth of this compile. Nothing unwinds through the engine either, so it
// needs no unwind tables (1.5 % of the compile). FAULTLINE_OWN_DECLS: the C library's few
// declarations from the compiler itself rather than its headers (syntax/cstd.hpp).
fn flags(msvc: bool, version: &[u8]) -> &'static [&'static str] {
    if msvc {
        &["/std:c++17", "/Od", "/nologo", "/c"]
    } else if has(version, "clang") || !has(version, "Free Software Foundation") {
        &[
            "-std=c++17",
            "-O0",
            "-DFAULTLINE_OWN_DECLS",
            "-g0",
            "-fno-exceptions",
            "-fno-asynchronous-unwind-tables",
            "-fPIC",
            "-fvisibility=hidden",
            "-c",
            "-I",
        ]
    } else {
        &[
            "-std=c++17",
            "-Og",
            "-fno-forward-propagate",
            "-fno-cprop-registers",
            "-fno-guess-branch-probability",
            "-fno-tree-ccp",
            "-fno-ipa-pure-const",
            "-fno-reorder-blocks",
            "-fno-combine-stack-adjustments",
            "-fno-compare-elim",
            "-fno-lifetime-dse",
            "-fno-tree-copy-prop",
            "-DFAULTLINE_OWN_DECLS",
            "-g0",
            "-fno-exceptions",
            "-fno-asynchronous-unwind-tables",
            "-fPIC",
            "-fvisibility=hidden",
            "-c",
            "-I",
        ]
    }
}

/// Whitespace-separated words, appended to `out`.
fn split(value: &OsStr, out: &mut Vec<OsString>) {
    let text = value.to_string_lossy();
    let mut rest: &str = &text;
    while !rest.is_empty() {
        let bytes = rest.as_bytes();
        let mut n = 0;
        while n < bytes.len() && space(&bytes[n..]) == 0 {
            n += 1;
        }
        let (word, after) = rest.split_at(n);
        if n > 0 {
            out.push(OsString::from(word));
        }
        rest = after.split_at(space(after.as_bytes())).1;
    }
}

fn archive(out_dir: &Path, units: usize) {
    let mut library = out_dir.to_path_buf();
    library.push("faultline_engine.lib");
    let _ = fs::remove_file(&library);
    let mut cmd = Command::new(OsStr::new("lib.exe"));
    cmd.arg(OsStr::new("/nologo"));
    let mut out = OsString::from("/OUT:");
    out.push(library.as_os_str());
    cmd.arg(out.as_os_str());
    for i in 0..units {
        cmd.arg(numbered(out_dir, i, ".obj").as_os_str());
    }
    match cmd.status() {
        Ok(s) if s.success() => {}
        Ok(s) => fail("archiving the C++ engine failed (", &s, ""),
        Err(e) => fail("could not run the archiver for the C++ engine: ", &e, ""),
    }
}

/// The cargo line that links the C++ runtime, if one is to be linked, after the engine's
/// objects.
fn cxx_stdlib(target: &str, out: &mut String) {
    // Set but not Unicode counts as unset, as with `env::var`.
    if let Some(lib) = env::var_os("CXXSTDLIB") {
        if let Some(lib) = lib.to_str() {
            if !lib.is_empty() {
                push(out, "cargo:rustc-link-arg=-l", OsStr::new(lib), "\n");
            }
            return;
        }
    }
    let target = target.as_bytes();
    if has(target, "msvc") {
        return;
    }
    let lib = if has(target, "apple") || has(target, "freebsd") || has(target, "openbsd") || has(target, "android") {
        "c++"
    } else {
        "stdc++"
    };
    push(out, "cargo:rustc-link-arg=-l", OsStr::new(lib), "\n");
}

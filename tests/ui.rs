//! Compile-fail cases: every `tests/ui/NAME.rs` is built as a binary of one scratch crate
//! that depends on faultline, in a single cargo invocation, and the compiler's diagnostics
//! for it are compared with `tests/ui/NAME.stderr`. A case without a `.stderr` file must
//! compile without any diagnostic at all.
//!
//! `FAULTLINE_UI=overwrite cargo test --test ui` rewrites the expected files, and records
//! the compiler's version beside them in `tests/ui/rustc-version`: the compiler's own
//! diagnostics change wording and layout between releases, so a failure on another
//! version says so.

use std::collections::BTreeMap;
use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

#[path = "support/json.rs"]
mod json;

fn main() {
    let root = PathBuf::from(env!("CARGO_MANIFEST_DIR"));
    let ui_dir = root.join("tests").join("ui");
    let mut cases: Vec<String> = fs::read_dir(&ui_dir)
        .expect("tests/ui")
        .flatten()
        .filter_map(|e| {
            let name = e.file_name().into_string().ok()?;
            name.strip_suffix(".rs").map(str::to_owned)
        })
        .collect();
    cases.sort();
    let filter: Vec<String> = std::env::args().skip(1).filter(|a| !a.starts_with('-')).collect();
    cases.retain(|c| filter.is_empty() || filter.iter().any(|f| c.contains(f.as_str())));
    if cases.is_empty() {
        println!("0 passed, 0 failed");
        return;
    }

    let crate_dir = root.join("target").join("ui-crate");
    fs::create_dir_all(&crate_dir).unwrap();
    let mut manifest = format!(
        "[package]\nname = \"faultline-ui\"\nversion = \"0.0.0\"\nedition = \"2021\"\npublish = false\n\n\
         [dependencies]\nfaultline = {{ path = {:?} }}\n\n[workspace]\n",
        root.display().to_string()
    );
    for case in &cases {
        let _ = write!(
            manifest,
            "\n[[bin]]\nname = {case:?}\npath = {:?}\n",
            ui_dir.join(format!("{case}.rs")).display().to_string()
        );
    }
    write_if_changed(&crate_dir.join("Cargo.toml"), &manifest);

    let cargo = std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    let output = Command::new(cargo)
        .args(["build", "--bins", "--keep-going", "--quiet", "--message-format=json", "--color=never"])
        .arg("--manifest-path")
        .arg(crate_dir.join("Cargo.toml"))
        .env("CARGO_TARGET_DIR", root.join("target").join("ui"))
        .env_remove("RUSTFLAGS")
        .output()
        .expect("running cargo for the ui cases");

    let mut diagnostics: BTreeMap<String, String> = BTreeMap::new();
    for line in String::from_utf8_lossy(&output.stdout).lines() {
        let Some(value) = json::parse(line) else { continue };
        if value.get("reason").and_then(json::Value::as_str) != Some("compiler-message") {
            continue;
        }
        let Some(target) = value.get("target").and_then(|t| t.get("name")).and_then(json::Value::as_str) else {
            continue;
        };
        let Some(rendered) = value.get("message").and_then(|m| m.get("rendered")).and_then(json::Value::as_str) else {
            continue;
        };
        diagnostics.entry(target.to_owned()).or_default().push_str(&normalize(rendered, &ui_dir, &root));
    }

    let overwrite = std::env::var("FAULTLINE_UI").is_ok_and(|v| v == "overwrite");
    let version_path = ui_dir.join("rustc-version");
    let version = rustc_version();
    if overwrite {
        fs::write(&version_path, format!("{version}\n")).unwrap();
    }
    let (mut passed, mut failed) = (0, 0);
    for case in &cases {
        let actual = diagnostics.get(case).map_or("", String::as_str).trim_end().to_owned();
        let expected_path = ui_dir.join(format!("{case}.stderr"));
        let expected = fs::read_to_string(&expected_path).map(|s| s.replace("\r\n", "\n").trim_end().to_owned());
        if overwrite {
            if actual.is_empty() {
                let _ = fs::remove_file(&expected_path);
            } else {
                fs::write(&expected_path, format!("{actual}\n")).unwrap();
            }
            println!("test ui::{case} ... overwritten");
            passed += 1;
            continue;
        }
        let expected = expected.unwrap_or_default();
        if actual == expected {
            println!("test ui::{case} ... ok");
            passed += 1;
        } else {
            println!("test ui::{case} ... FAILED");
            println!("--- expected ({})\n{expected}\n--- actual\n{actual}\n---", expected_path.display());
            failed += 1;
        }
    }
    if !output.status.success() && !cases.iter().any(|c| diagnostics.contains_key(c)) {
        // Cargo failed before compiling any case (a broken dependency): show why.
        for (target, rendered) in diagnostics.iter().filter(|(t, _)| !cases.contains(t)) {
            eprintln!("--- {target}\n{rendered}");
        }
        eprintln!("{}", String::from_utf8_lossy(&output.stderr));
    }
    println!("\ntest result: {}. {passed} passed; {failed} failed", if failed == 0 { "ok" } else { "FAILED" });
    let recorded = fs::read_to_string(&version_path).unwrap_or_default();
    if failed > 0 && recorded.trim() != version {
        println!(
            "\nnote: the expected files were written with rustc {}, and this is rustc {version}; \
             the compiler words and lays out its diagnostics differently between versions, which is \
             the likely cause of the differences above. Check them, and rewrite the files with \
             `FAULTLINE_UI=overwrite cargo test --test ui` if only the compiler's text changed.",
            if recorded.trim().is_empty() { "of an unknown version" } else { recorded.trim() }
        );
    }
    if failed > 0 {
        std::process::exit(1);
    }
}

/// The version of the compiler that cargo runs, as `rustc --version` gives it ("1.95.0",
/// "1.97.0-nightly"): the release, not the commit, decides the diagnostics' text.
fn rustc_version() -> String {
    let rustc = std::env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let output = Command::new(rustc).arg("--version").output().map(|o| o.stdout).unwrap_or_default();
    let text = String::from_utf8_lossy(&output);
    text.split_whitespace().nth(1).unwrap_or("of an unknown version").to_owned()
}

/// Makes the rendered diagnostics independent of where the checkout and the toolchain live:
/// the case directory becomes `$DIR`, the rest of the checkout `$WORKSPACE`, and the standard
/// library's sources (`/rustc/<commit>/library/` or an installed `rust-src`) `$RUST`.
fn normalize(rendered: &str, ui_dir: &Path, root: &Path) -> String {
    let mut text = rendered.replace("\r\n", "\n");
    if cfg!(windows) {
        text = text.replace('\\', "/");
    }
    let text = text.replace(&slashed(ui_dir), "$DIR").replace(&slashed(root), "$WORKSPACE");
    let mut out = String::with_capacity(text.len());
    for line in text.split_inclusive('\n') {
        out.push_str(&normalize_std_path(line));
    }
    out
}

fn slashed(path: &Path) -> String {
    let text = path.display().to_string();
    if cfg!(windows) {
        text.replace('\\', "/")
    } else {
        text
    }
}

fn normalize_std_path(line: &str) -> String {
    for marker in ["/lib/rustlib/src/rust/library/", "/library/"] {
        let Some(at) = line.find(marker) else { continue };
        // The path starts after the last blank before the marker.
        let start = line[..at].rfind(' ').map_or(0, |i| i + 1);
        let prefix = &line[start..at];
        let from_rustc = prefix
            .strip_prefix("/rustc/")
            .is_some_and(|hash| !hash.is_empty() && hash.bytes().all(|b| b.is_ascii_hexdigit()));
        if from_rustc || marker.starts_with("/lib/rustlib") {
            return format!("{}$RUST/{}", &line[..start], &line[at + marker.len()..]);
        }
    }
    line.to_owned()
}

fn write_if_changed(path: &Path, text: &str) {
    if fs::read_to_string(path).ok().as_deref() != Some(text) {
        fs::write(path, text).unwrap();
    }
}

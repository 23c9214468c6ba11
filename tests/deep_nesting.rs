//! Through real rustc: a derive input that another macro nested 20,000 groups deep inside
//! a helper attribute (the compiler itself gives out near 25,000) ends as the derive's
//! compile error, not as a compiler killed by a stack overflow in the derive.

use std::fs;
use std::path::PathBuf;
use std::process::Command;

#[test]
fn nesting_in_a_helper_attribute_is_a_compile_error() {
    let root = PathBuf::from(env!("CARGO_MANIFEST_DIR"));
    let crate_dir = root.join("target").join("deep-nesting-crate");
    fs::create_dir_all(crate_dir.join("src")).unwrap();
    let manifest = format!(
        "[package]\nname = \"faultline-deep-nesting\"\nversion = \"0.0.0\"\nedition = \"2021\"\npublish = false\n\n\
         [dependencies]\nfaultline = {{ path = {:?} }}\nfaultline-testing-nest = {{ path = {:?} }}\n\n[workspace]\n",
        root.display().to_string(),
        root.join("testing").join("nest").display().to_string()
    );
    fs::write(crate_dir.join("Cargo.toml"), manifest).unwrap();
    fs::write(
        crate_dir.join("src").join("main.rs"),
        "faultline_testing_nest::nested_helper!(Parens, source, paren, 20000);\n\
         faultline_testing_nest::nested_helper!(Invisible, backtrace, none, 20000);\n\
         fn main() {}\n",
    )
    .unwrap();

    let cargo = std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    let output = Command::new(cargo)
        .args(["build", "--quiet", "--color=never"])
        .arg("--manifest-path")
        .arg(crate_dir.join("Cargo.toml"))
        // The ui cases' target directory: faultline is built there already.
        .env("CARGO_TARGET_DIR", root.join("target").join("ui"))
        .env_remove("RUSTFLAGS")
        .output()
        .expect("running cargo");
    let stderr = String::from_utf8_lossy(&output.stderr);

    assert!(!output.status.success(), "the nested helper attributes compiled:\n{stderr}");
    for crash in ["SIGSEGV", "overflowed its stack", "panicked", "internal error", "signal"] {
        assert!(!stderr.contains(crash), "the compiler crashed ({crash}):\n{stderr}");
    }
    let errors: Vec<&str> = stderr.lines().filter(|l| l.starts_with("error")).collect();
    assert_eq!(
        errors,
        [
            "error: unexpected token in attribute",
            "error: unexpected token in attribute",
            "error: could not compile `faultline-deep-nesting` (bin \"faultline-deep-nesting\") due to 2 previous errors",
        ],
        "{stderr}"
    );
}

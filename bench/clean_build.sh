#!/usr/bin/env bash
# Wall time of a clean `cargo build -j2` of a tiny crate that depends on faultline, pinned
# to two cores as on the smallest machine users build on. Prints one line per run.
#   bench/clean_build.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
cat >"$work/Cargo.toml" <<TOML
[package]
name = "tiny-user"
version = "0.0.0"
edition = "2021"
[dependencies]
faultline = { path = "$root" }
[workspace]
TOML
cat >"$work/src/main.rs" <<'RS'
#[derive(Debug, faultline::Error)]
#[error("failed to read {path}")]
struct ReadError {
    path: String,
    #[source]
    cause: std::io::Error,
}

fn main() {
    let e = ReadError { path: "x".into(), cause: std::io::Error::other("gone") };
    println!("{e}");
}
RS
pin=()
command -v taskset >/dev/null && pin=(taskset -c 0,1)
(cd "$work" && cargo generate-lockfile -q --offline 2>/dev/null || true)
for i in $(seq "$runs"); do
  rm -rf "$work/target"
  start=$(date +%s.%N)
  (cd "$work" && "${pin[@]}" cargo build -q -j2)
  end=$(date +%s.%N)
  printf 'clean build %d: %.2f s\n' "$i" "$(echo "$end - $start" | bc)"
done

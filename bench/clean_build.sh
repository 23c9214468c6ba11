#!/usr/bin/env bash
# What a clean build of a small user crate costs with faultline, against a yardstick
# derive built on the usual parsing libraries (derive_more 0.99 from Debian's packages)
# and against the same crate with hand-written impls. Rounds are interleaved (one build
# of each crate per round) because this machine's speed drifts between batches; the
# medians, the ratio to the yardstick and the CPU seconds (user+sys of the whole build)
# are printed for `-j2`, for all cores, and for crates that already build serde's derive.
#
#   bench/clean_build.sh [rounds]        (default 5; BENCH_CPUS picks the two cores, default 0,1)
#
# BENCH_AGAINST=<git revision> adds that revision's faultline, alone and beside serde's
# derive, as two more crates in the same rounds ("faultline@rev"), so that a change is
# measured against what it replaces under the same machine drift.
#
# Needs: apt-get install librust-derive-more-dev librust-serde-derive-dev librust-serde-dev
# (Debian installs crate sources as a cargo directory source, so the yardstick builds
# offline). faultline reaches the scratch crates the way crates.io would deliver it: as
# its packaged tarballs in a directory source beside Debian's crates, so it is built like
# any registry dependency (not incrementally, lints capped), not as a path dependency.
# CXX and CXXFLAGS pass through.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
registry=/usr/share/cargo/registry
for crate in derive_more serde_derive serde; do
  if ! compgen -G "$registry/$crate-[0-9]*" >/dev/null; then
    echo "missing $crate in $registry: apt-get install librust-derive-more-dev librust-serde-derive-dev librust-serde-dev" >&2
    exit 1
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A directory source: Debian's crates plus faultline's own packages, unpacked.
# $1 the registry directory, $2 the faultline tree to package.
make_registry() {
  local registry_dir=$1 tree=$2 tarball name
  mkdir -p "$registry_dir"
  for crate in "$registry"/*/; do ln -s "${crate%/}" "$registry_dir/"; done
  (cd "$tree" && cargo package --workspace --offline --no-verify -q --target-dir "$registry_dir.package")
  for tarball in "$registry_dir".package/package/*.crate; do
    tar -xzf "$tarball" -C "$registry_dir"
    name=$(basename "$tarball" .crate)
    printf '{"files":{},"package":"%s"}' "$(sha256sum "$tarball" | cut -d' ' -f1)" \
      >"$registry_dir/$name/.cargo-checksum.json"
  done
}
make_registry "$work/registry" "$root"
if [ -n "${BENCH_AGAINST:-}" ]; then
  mkdir -p "$work/against-tree"
  git -C "$root" archive "$BENCH_AGAINST" | tar -x -C "$work/against-tree"
  make_registry "$work/registry-against" "$work/against-tree"
fi

# One crate: $1 name, $2 dependency lines, $3 Rust source; $4 "serde" adds serde's derive;
# $5 the registry (default: the one with this tree's faultline).
make_crate() {
  local dir="$work/$1"
  mkdir -p "$dir/src" "$dir/.cargo"
  cat >"$dir/.cargo/config.toml" <<TOML
[source.crates-io]
replace-with = "debian"
[source.debian]
directory = "${5:-$work/registry}"
TOML
  {
    printf '[package]\nname = "%s"\nversion = "0.0.0"\nedition = "2021"\n[workspace]\n[dependencies]\n' "$1"
    printf '%s\n' "$2"
    if [ "${4:-}" = serde ]; then printf 'serde = { version = "1", features = ["derive"] }\n'; fi
  } >"$dir/Cargo.toml"
  printf '%s\n' "$3" >"$dir/src/main.rs"
  if [ "${4:-}" = serde ]; then
    cat >>"$dir/src/main.rs" <<'RS'

#[derive(serde::Serialize)]
pub struct Settings {
    pub name: String,
    pub retries: u32,
}
RS
  fi
  (cd "$dir" && cargo generate-lockfile -q --offline)
}

main_rs='fn main() {
    let e = ReadError { path: "x".into(), cause: std::io::Error::other("gone") };
    println!("{e} / {:?}", std::error::Error::source(&e).map(|s| s.to_string()));
    let k = KeyError::Unknown { line: 3, key: "k".into() };
    println!("{k}");
    let p: KeyError = "7".parse::<u32>().map(|_| ()).unwrap_err().into();
    println!("{p}");
}'

faultline_rs="#[derive(Debug, faultline::Error)]
#[error(\"failed to read {path}\")]
pub struct ReadError {
    pub path: String,
    #[source]
    pub cause: std::io::Error,
}

#[derive(Debug, faultline::Error)]
pub enum KeyError {
    #[error(\"line {line}: unknown key \`{key}\`\")]
    Unknown { line: usize, key: String },
    #[error(\"bad number\")]
    Parse(#[from] std::num::ParseIntError),
}

$main_rs"

derive_more_rs="#[derive(Debug, derive_more::Display, derive_more::Error)]
#[display(fmt = \"failed to read {}\", path)]
pub struct ReadError {
    pub path: String,
    #[error(source)]
    pub cause: std::io::Error,
}

#[derive(Debug, derive_more::Display, derive_more::Error, derive_more::From)]
pub enum KeyError {
    #[display(fmt = \"line {}: unknown key \`{}\`\", line, key)]
    #[from(ignore)]
    Unknown { line: usize, key: String },
    #[display(fmt = \"bad number\")]
    Parse(std::num::ParseIntError),
}

$main_rs"

hand_rs="#[derive(Debug)]
pub struct ReadError {
    pub path: String,
    pub cause: std::io::Error,
}
impl std::fmt::Display for ReadError {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        write!(f, \"failed to read {}\", self.path)
    }
}
impl std::error::Error for ReadError {
    fn source(&self) -> Option<&(dyn std::error::Error + 'static)> {
        Some(&self.cause)
    }
}

#[derive(Debug)]
pub enum KeyError {
    Unknown { line: usize, key: String },
    Parse(std::num::ParseIntError),
}
impl std::fmt::Display for KeyError {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        match self {
            KeyError::Unknown { line, key } => write!(f, \"line {line}: unknown key \`{key}\`\"),
            KeyError::Parse(_) => f.write_str(\"bad number\"),
        }
    }
}
impl std::error::Error for KeyError {
    fn source(&self) -> Option<&(dyn std::error::Error + 'static)> {
        match self {
            KeyError::Unknown { .. } => None,
            KeyError::Parse(e) => Some(e),
        }
    }
}
impl From<std::num::ParseIntError> for KeyError {
    fn from(e: std::num::ParseIntError) -> Self {
        KeyError::Parse(e)
    }
}

$main_rs"

fl_dep='faultline = "0.1"'
dm_dep='derive_more = { version = "0.99", default-features = false, features = ["display", "error", "from"] }'
crates="faultline derive_more hand faultlineserde derive_moreserde handserde"
for serde in "" serde; do
  make_crate "faultline$serde" "$fl_dep" "$faultline_rs" "$serde"
  make_crate "derive_more$serde" "$dm_dep" "$derive_more_rs" "$serde"
  make_crate "hand$serde" "" "$hand_rs" "$serde"
done
if [ -n "${BENCH_AGAINST:-}" ]; then
  make_crate against "$fl_dep" "$faultline_rs" "" "$work/registry-against"
  make_crate againstserde "$fl_dep" "$faultline_rs" serde "$work/registry-against"
  crates="$crates against againstserde"
fi

pin=()
command -v taskset >/dev/null && pin=(taskset -c "${BENCH_CPUS:-0,1}")
results="$work/results"
: >"$results"
# One clean build: prints "wall cpu" (cpu = user+sys of cargo and everything it ran).
clean_build() {
  local dir="$work/$1" jobs=$2
  rm -rf "$dir/target"
  local t
  t=$( (cd "$dir" && /usr/bin/time -f '%e %U %S' "${pin[@]}" cargo build -q --offline $jobs 2>&1 >/dev/null) | tail -1)
  awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%.3f %.3f\n", a[1], a[2] + a[3] }'
}

# Warm the yardstick's registry index and cargo's own caches once, outside the figures.
for c in $crates; do clean_build "$c" -j2 >/dev/null; done

for round in $(seq "$rounds"); do
  for mode in j2 all; do
    jobs=-j2
    [ "$mode" = all ] && jobs=""
    for c in $crates; do
      # "all cores" means the machine's, not the two the pinned runs use.
      if [ "$mode" = all ]; then pin_save=("${pin[@]}"); pin=(); fi
      read -r wall cpu < <(clean_build "$c" "$jobs")
      if [ "$mode" = all ]; then pin=("${pin_save[@]}"); fi
      echo "$mode $c $wall $cpu" >>"$results"
    done
  done
  echo "round $round of $rounds done" >&2
done

python3 - "$results" "$(nproc)" "${BENCH_AGAINST:-}" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1])]
against = sys.argv[3]
crates = ["faultline", "derive_more", "hand", "faultlineserde", "derive_moreserde", "handserde"]
if against:
    crates += ["against", "againstserde"]
med = {}
for mode in ("j2", "all"):
    for c in crates:
        walls = [float(r[2]) for r in rows if r[0] == mode and r[1] == c]
        cpus = [float(r[3]) for r in rows if r[0] == mode and r[1] == c]
        med[mode, c] = (statistics.median(walls), statistics.median(cpus))
print(f"medians of {len(rows) // (2 * len(crates))} interleaved rounds; 'all' = {sys.argv[2]} cores")
print(f"{'build':<34}{'wall s':>8}{'cpu s':>8}{'wall vs derive_more':>22}")
names = [("faultline", "faultline"), ("derive_more", "derive_more"), ("hand", "hand-written")]
if against:
    names.insert(1, ("against", "faultline@" + against))
for mode, label in (("j2", "cargo build -j2"), ("all", "cargo build")):
    for c, name in names:
        w, u = med[mode, c]
        ratio = w / med[mode, "derive_more"][0]
        print(f"{label + ', ' + name:<34}{w:>8.2f}{u:>8.2f}{ratio:>21.2f}x")
print("with serde's derive already in the build (what the error derive adds over hand-written):")
for mode, label in (("j2", "-j2"), ("all", "all cores")):
    hw, hu = med[mode, "handserde"]
    serde_names = [("faultlineserde", "faultline"), ("derive_moreserde", "derive_more")]
    if against:
        serde_names.insert(1, ("againstserde", "faultline@" + against))
    for c, name in serde_names:
        w, u = med[mode, c]
        print(f"  {label:<10} {name:<20} {w - hw:+.2f} s wall  {u - hu:+.2f} s cpu")
PY

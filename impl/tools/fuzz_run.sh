#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a fixed time from seeds made of the tests.
#   impl/tools/fuzz_run.sh [seconds per target] [build dir]
# Findings are left as crash-* files in the build dir, and the run fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
build=${2:-$root/build/fuzz}
mkdir -p "$build" && build=$(cd "$build" && pwd)
CXX=clang++ cmake -S "$root/impl" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFAULTLINE_FUZZ=ON >/dev/null
ninja -C "$build" fuzz_derive fuzz_entry fuzz_lexer fuzz_seeds
seeds=$build/seeds
rm -rf "$seeds" && mkdir -p "$seeds/derive" "$seeds/lexer"
"$build/fuzz_seeds" "$seeds" "$root"/tests/ui/*.rs "$root"/tests/behaviour/*.rs "$root"/tests/backtrace.rs \
  "$root"/examples/*.rs "$root"/impl/tests/viewer/*.rs
cp "$root"/impl/tests/fuzz/* "$seeds/derive/"
for target in fuzz_entry fuzz_derive fuzz_lexer; do
  corpus=$build/corpus-${target#fuzz_}
  mkdir -p "$corpus"
  case $target in fuzz_lexer) from=$seeds/lexer ;; *) from=$seeds/derive ;; esac
  echo "== $target, ${seconds}s"
  # The regression inputs run first as well: they are part of the seeds.
  (cd "$build" && ASAN_OPTIONS=detect_leaks=1 "./$target" -max_total_time="$seconds" -max_len=8192 \
    -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 "$corpus" "$from" 2>&1 | grep -v '^#[0-9]*.*\(NEW\|REDUCE\)')
done

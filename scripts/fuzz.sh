#!/usr/bin/env bash
# fuzz.sh [SECONDS] : builds the libFuzzer targets with clang into build-fuzz/
# (build-ci-fuzz/ under CI) and runs each for SECONDS (default 60) on a copy
# of its seed corpus. Fails on a crash, a sanitizer report or a failed check
# inside a target.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

bash scripts/setup.sh --fuzz
source scripts/lib.sh

# Under CI warnings are errors, in a folder of its own (see lib.sh).
dir=build-fuzz
werror=OFF
if pj_is_ci; then
  dir=build-ci-fuzz
  werror=ON
fi
echo "== configuring $dir (clang, libFuzzer, ASan, UBSan)"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DPJCONFIG_FUZZ=ON -DPJCONFIG_BUILD_TESTS=OFF \
  -DPJCONFIG_WERROR=$werror
targets=$(sed -n 's/^pj_add_fuzzer(\([A-Za-z0-9_]*\).*/\1/p' fuzz/CMakeLists.txt)
echo "== building: $targets"
# shellcheck disable=SC2086
cmake --build "$dir" -j "$(nproc)" --target $targets

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
# fuzz_record makes FIFOs and links in a temporary folder: kept in the build
# folder, where a crashed run leaves nothing in the system's.
export TMPDIR="$PWD/$dir/tmp"
mkdir -p "$TMPDIR"
for t in $targets; do
  work="$dir/corpus-$t"
  rm -rf "$work"
  mkdir -p "$work"
  cp fuzz/corpus/"$t"/* "$work"/
  echo "== fuzzing $t for ${seconds}s (log: $dir/$t.log)"
  "$dir/bin/$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$dir/$t-" "$work" 2>"$dir/$t.log" || {
    tail -n 60 "$dir/$t.log"
    echo "fuzz.sh: $t failed; the input is saved as $dir/$t-*" >&2
    exit 1
  }
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/$t.log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/$t.log")
  echo "$t: ${runs:-?} inputs in ${seconds}s, ${rate:-?} inputs/s, no failure"
done

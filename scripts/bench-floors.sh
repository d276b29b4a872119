#!/usr/bin/env bash
# bench-floors.sh : builds the benchmarks and runs those that hold a figure
# against its floor, one after the other, then prints the machine's load and
# every "floor:" line together: the probe against the sum of its waits,
# pjconfig-cli read against 7 x 100 ms, start-up and memory at rest against
# an empty window built in the same tree, CPU per paced frame against a bare
# reader of the same feed. Each benchmark's whole output stays in the log
# whose name is printed. Figures only: nothing passes or fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
dir=$(pj_build_dir)
bash scripts/build.sh pjconfig pjconfig-cli pjconfig-devsim pjconfig-bench pjconfig-bench-probe \
  pjconfig-bench-startup pjconfig-bench-emptywindow pjconfig-bench-chatty
log=$(mktemp -t pjconfig-floors.XXXXXX)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
run() { # run NAME ARGS...
  echo "== $*" | tee -a "$log"
  QT_QPA_PLATFORM=offscreen "$dir/bin/$@" 2>&1 | tee -a "$log" | grep '^floor:' || true
}
run pjconfig-bench-probe
run pjconfig-bench
run pjconfig-bench-startup
run pjconfig-bench-chatty --only=5
echo
echo "load average $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after; $(nproc) cores"
grep '^floor:' "$log"
echo "(every figure in $log)"

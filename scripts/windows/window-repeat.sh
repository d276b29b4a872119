#!/usr/bin/env bash
# window-repeat.sh [BUILD-WIN-DIR] [--runs N] [--reads M] : window.sh N times
# in a row (default 100), the two styles taking turns (windows11,
# windowsvista), each run reading M times in its window (default 1). Prints
# each run's result and the counts at the end: runs whose every read ended,
# runs with a read that stalled (window.sh exit status 3) and other
# failures. Exit status 0 only when every read ended.
set -uo pipefail
cd "$(dirname "$0")/../.."
win=build-win
runs=100
reads=1
while [ $# -gt 0 ]; do
  case $1 in
    --runs)
      runs=${2:?window-repeat.sh: --runs needs a number}
      shift 2
      ;;
    --reads)
      reads=${2:?window-repeat.sh: --reads needs a number}
      shift 2
      ;;
    -*)
      echo "window-repeat.sh: unknown option $1" >&2
      exit 2
      ;;
    *)
      win=$1
      shift
      ;;
  esac
done
case $runs in
  '' | *[!0-9]*)
    echo "window-repeat.sh: --runs wants a whole number" >&2
    exit 2
    ;;
esac
passed=0
stalled=0
failed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for i in $(seq "$runs"); do
  style=windows11
  [ $((i % 2)) = 0 ] && style=windowsvista
  status=0
  bash scripts/windows/window.sh "$win" --style "$style" --reads "$reads" >"$log" 2>&1 ||
    status=$?
  case $status in
    0) passed=$((passed + 1)) what=ended ;;
    3) stalled=$((stalled + 1)) what=STALLED ;;
    *) failed=$((failed + 1)) what="FAILED ($status)" ;;
  esac
  echo "run $i of $runs ($style): $what"
  [ "$status" = 0 ] || sed 's/^/  /' "$log"
done
echo "window-repeat.sh: $runs runs of $reads key-press reads: $passed ended whole," \
  "$stalled with a read that stalled, $failed failed otherwise"
[ "$passed" = "$runs" ]

#!/usr/bin/env bash
# run.sh [ARGS...] : installs what is missing, builds, starts a simulated
# device on a port path of your own, then the program with ARGS. The simulated
# device stops when the program ends.
set -euo pipefail
# Without a display Qt can only abort: say so before installing or building.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: pjconfig needs a desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set);" \
    "to try it without one: xvfb-run -a bash scripts/run.sh (package xvfb)" >&2
  exit 1
fi
cd "$(dirname "$0")/.."
source scripts/lib.sh
# shellcheck disable=SC2119 # the arguments are the program's
dir=$(pj_build_dir)
bash scripts/setup.sh
# Only what it starts: the tests and benchmarks wait for test.sh.
bash scripts/build.sh pjconfig pjconfig-devsim

# The port link lives in a folder only this user can enter, so no other user
# of the machine can take its name or point it elsewhere; the path stays the
# same from run to run.
if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -d "$XDG_RUNTIME_DIR" ] && [ -O "$XDG_RUNTIME_DIR" ]; then
  rundir=$XDG_RUNTIME_DIR/pjconfig
else
  rundir=${TMPDIR:-/tmp}/pjconfig-$(id -u)
fi
[ -d "$rundir" ] || mkdir -m 700 "$rundir"
if [ -L "$rundir" ] || [ ! -d "$rundir" ] || [ ! -O "$rundir" ]; then
  echo "run.sh: $rundir is not a folder of yours; remove it and try again" >&2
  exit 1
fi
chmod 700 "$rundir"
link=$rundir/devsim
out=$rundir/devsim.out

# A second run.sh would take the link over from the first one's device.
exec 9<"$rundir"
if ! flock -n 9; then
  echo "run.sh: another run.sh of yours is running; its simulated device is on $link" >&2
  exit 1
fi

sim=
stop_sim() {
  if [ -n "$sim" ]; then
    # SIGTERM: the simulator removes its link on the way out.
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
  fi
  rm -f "$out"
}
trap stop_sim EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

echo "== starting the simulated device"
"$dir/bin/pjconfig-devsim" --link "$link" >"$out" 9<&- &
sim=$!

# It prints its port path once the link is in place.
for _ in $(seq 100); do
  grep -q "device on" "$out" && break
  if ! kill -0 "$sim" 2>/dev/null; then
    status=0
    wait "$sim" || status=$?
    echo "run.sh: the simulated device did not start (pjconfig-devsim exit code $status," \
      "see its message above)" >&2
    if [ -e "$link" ] && [ ! -L "$link" ]; then
      echo "run.sh: $link is in the way; remove it and try again" >&2
    fi
    exit 1
  fi
  sleep 0.1
done
if ! grep -q "device on" "$out"; then
  echo "run.sh: the simulated device did not report its port within 10 s" >&2
  exit 1
fi
cat "$out"

echo "== starting $dir/bin/pjconfig"
# The main window offers the names in PJCONFIG_EXTRA_PORTS after the
# system's ports: the simulated device is the last entry.
PJCONFIG_EXTRA_PORTS=$link "$dir/bin/pjconfig" "$@" 9<&-

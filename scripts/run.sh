#!/usr/bin/env bash
# run.sh : installs what is missing, builds, starts a simulated device and
# then the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=$(bash scripts/build.sh | tail -n 1)

link="${TMPDIR:-/tmp}/pjconfig-devsim"
"$dir/sim/pjconfig-devsim" --link "$link" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
sleep 0.5
PJCONFIG_EXTRA_PORTS="$link" "$dir/app/pjconfig" "$@"

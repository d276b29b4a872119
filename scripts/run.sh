#!/usr/bin/env bash
# run.sh : installs what is missing, builds, starts a simulated device and
# then the program.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
# shellcheck disable=SC2119 # the arguments are the program's
dir=$(pj_build_dir)
bash scripts/setup.sh
bash scripts/build.sh

link="${TMPDIR:-/tmp}/pjconfig-devsim"
"$dir/sim/pjconfig-devsim" --link "$link" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
sleep 0.5
PJCONFIG_EXTRA_PORTS="$link" "$dir/app/pjconfig" "$@"

#!/usr/bin/env bash
# test.sh [--sanitize] : installs what is missing, builds, runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=$(bash scripts/build.sh "$@" | tail -n 1)
cd "$dir"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j 2

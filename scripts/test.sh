#!/usr/bin/env bash
# test.sh [--sanitize] : installs what is missing, builds (see build.sh) and
# runs every test; with --sanitize under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
dir=$(pj_build_dir "$@")
bash scripts/setup.sh
bash scripts/build.sh "$@"
echo "== testing $dir"
cd "$dir"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j 2

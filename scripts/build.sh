#!/usr/bin/env bash
# build.sh [--sanitize] : configures and builds into the folder that
# pj_build_dir (scripts/lib.sh) gives, showing the compiler's progress and
# every error. With --sanitize: a Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer. Under CI warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
dir=$(pj_build_dir "$@")

args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPJCONFIG_SANITIZE=OFF)
if [ "${1:-}" = --sanitize ]; then
  args=(-DCMAKE_BUILD_TYPE=Debug -DPJCONFIG_SANITIZE=ON)
fi
werror=OFF
pj_is_ci && werror=ON
args+=("-DPJCONFIG_WERROR=$werror")

first=
[ -f "$dir/build.ninja" ] || first=" (the first build takes a few minutes)"
echo "== configuring $dir (${args[*]})"
cmake -S . -B "$dir" -G Ninja "${args[@]}"
echo "== building $dir$first"
cmake --build "$dir" -j "$(nproc)"

#!/usr/bin/env bash
# build.sh [--sanitize] [TARGET...] : configures and builds into the folder
# that pj_build_dir (scripts/lib.sh) gives, showing the compiler's progress
# and every error; only the TARGETs (for example pjconfig) when given, else
# everything with the tests. With --sanitize: a Debug build with
# AddressSanitizer and UndefinedBehaviorSanitizer. Under CI warnings are
# errors.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
sanitize=()
if [ "${1:-}" = --sanitize ]; then
  sanitize=(--sanitize)
  shift
fi
for target in "$@"; do
  case "$target" in
    -*)
      echo "build.sh: unknown option $target (only --sanitize, first)" >&2
      exit 2
      ;;
  esac
done
dir=$(pj_build_dir "${sanitize[@]}")

args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPJCONFIG_SANITIZE=OFF)
if [ ${#sanitize[@]} -gt 0 ]; then
  args=(-DCMAKE_BUILD_TYPE=Debug -DPJCONFIG_SANITIZE=ON)
fi
werror=OFF
pj_is_ci && werror=ON
args+=("-DPJCONFIG_WERROR=$werror")

first=
[ -f "$dir/build.ninja" ] || first=" (the first build takes a few minutes)"
echo "== configuring $dir (${args[*]})"
cmake -S . -B "$dir" -G Ninja "${args[@]}"
targets=()
what=
if [ $# -gt 0 ]; then
  targets=(--target "$@")
  what=": $*"
fi
echo "== building $dir$what$first"
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"

#!/usr/bin/env bash
# build.sh : cross-builds pjconfig for Windows into build-win/ (build-ci-win/
# under CI, warnings as errors) with the Qt that toolchain.sh builds (run
# first when it is not built yet: about an hour), then puts beside the
# programs in bin/ what they load: the Qt DLLs, the platform and style
# plugins, the MinGW runtime and Qt's Japanese texts, as windeployqt would.
# The folder then runs on a Windows machine with nothing installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
source scripts/windows/qt.sh

dir=build-win
werror=OFF
if pj_is_ci; then
  dir=build-ci-win
  werror=ON
fi
bash scripts/setup.sh
bash scripts/setup.sh --windows
bash scripts/windows/toolchain.sh
qt=$(pj_win_qt_cache "$(pj_win_qt_key "$(pj_win_qt_src)")")
[ -f "$qt/complete" ] || {
  echo "build.sh: no Qt for Windows in $qt" >&2
  exit 1
}

first=
[ -f "$dir/build.ninja" ] || first=" (the first build takes a few minutes)"
echo "== configuring $dir (Windows x86_64, Qt from $qt)"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$qt/mingw/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_HOST_PATH="$qt/host" -DPJCONFIG_WERROR=$werror \
  "-DCMAKE_C_STANDARD_LIBRARIES=$PJ_WIN_STD_LIBS" "-DCMAKE_CXX_STANDARD_LIBRARIES=$PJ_WIN_STD_LIBS" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/windows/wine-run.sh"
echo "== building $dir$first"
cmake --build "$dir" -j "$(nproc)"

echo "== deploying the libraries into $dir/bin"
bash scripts/windows/deploy.sh "$qt/mingw" "$dir/bin" --test
echo "build.sh: built $dir/bin/pjconfig.exe and $dir/bin/pjconfig-cli.exe with:"
(cd "$dir/bin" && ls -- *.dll platforms styles translations | sed 's/^/  /')

#!/usr/bin/env bash
# toolchain.sh : builds Qt 6.1.2 for Windows (x86_64-w64-mingw32, shared
# libraries) with the serial port module, from the sources in shared/qt-src
# (or PJCONFIG_QT_SRC), into $XDG_CACHE_HOME/pjconfig/ (else ~/.cache/pjconfig/),
# keyed by the sources' checksums and the configuration: a second run finds it
# and does nothing. Steps: host tools (a Qt cross build runs moc, rcc and uic of
# its own version), then qtbase for Windows, then qtserialport. About an hour on
# two cores. Prints the cache folder on its last line.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/windows/qt.sh
source scripts/windows/qt-fixes.sh

started=$SECONDS
elapsed() {
  local s=$((SECONDS - ${1:-$started}))
  printf '%dm%02ds' $((s / 60)) $((s % 60))
}
step() { echo "== toolchain: $*"; }
trap 'rc=$?; [ $rc -eq 0 ] || echo "== toolchain: FAILED after $(elapsed) (exit $rc); the last lines above say why" >&2' EXIT

bash scripts/setup.sh --windows

if ! src=$(pj_win_qt_src); then
  echo "toolchain.sh: no Qt sources: set PJCONFIG_QT_SRC to the folder with" \
    "qtbase-$PJ_WIN_QT_VERSION-mingw-w64.tar.xz and qtserialport-6.2.0.tar.xz" >&2
  exit 1
fi
key=$(pj_win_qt_key "$src")
cache=$(pj_win_qt_cache "$key")
if [ -f "$cache/complete" ]; then
  step "Qt $PJ_WIN_QT_VERSION for Windows is built already"
  echo "$cache"
  exit 0
fi

step "building Qt $PJ_WIN_QT_VERSION for Windows from $src into $cache"
rm -rf "$cache"
mkdir -p "$cache"
work="$cache/work"
mkdir -p "$work"
jobs=$(nproc)

step "unpacking the sources"
tar -C "$work" -xJf "$src/qtbase-$PJ_WIN_QT_VERSION-mingw-w64.tar.xz"
tar -C "$work" -xJf "$src/qtserialport-6.2.0.tar.xz"
pj_fix_qtbase "$work/qtbase"
pj_fix_qtserialport "$work/qtserialport"
pj_win_toolchain_text > "$cache/mingw-w64.cmake"

t=$SECONDS
step "[1/3] host tools: configuring"
cmake -G Ninja -S "$work/qtbase" -B "$work/b-host" \
  -DCMAKE_INSTALL_PREFIX="$cache/host" "${PJ_WIN_QT_HOST_ARGS[@]}"
step "[1/3] host tools: building"
cmake --build "$work/b-host" -j "$jobs"
cmake --install "$work/b-host" >/dev/null
step "[1/3] host tools done in $(elapsed "$t")"

t=$SECONDS
step "[2/3] qtbase for Windows: configuring"
cmake -G Ninja -S "$work/qtbase" -B "$work/b-mingw" \
  -DCMAKE_TOOLCHAIN_FILE="$cache/mingw-w64.cmake" -DQT_HOST_PATH="$cache/host" \
  -DCMAKE_INSTALL_PREFIX="$cache/mingw" "${PJ_WIN_QT_TARGET_ARGS[@]}"
step "[2/3] qtbase for Windows: building"
cmake --build "$work/b-mingw" -j "$jobs"
cmake --install "$work/b-mingw" --strip >/dev/null
step "[2/3] qtbase for Windows done in $(elapsed "$t")"

t=$SECONDS
step "[3/3] qtserialport for Windows: configuring"
cmake -G Ninja -S "$work/qtserialport" -B "$work/b-serialport" \
  -DCMAKE_TOOLCHAIN_FILE="$cache/mingw/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DCMAKE_INSTALL_PREFIX="$cache/mingw" -DCMAKE_BUILD_TYPE=Release \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
step "[3/3] qtserialport for Windows: building"
cmake --build "$work/b-serialport" -j "$jobs"
cmake --install "$work/b-serialport" --strip >/dev/null
step "[3/3] qtserialport for Windows done in $(elapsed "$t")"

rm -rf "$work"
date -u +%FT%TZ > "$cache/complete"
step "done in $(elapsed)"
echo "$cache"

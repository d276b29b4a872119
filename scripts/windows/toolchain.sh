#!/usr/bin/env bash
# toolchain.sh [--pack FILE] : builds Qt 6.8.2 for Windows (x86_64-w64-mingw32,
# shared libraries) with the serial port module, from the sources in
# shared/qt-src (or PJCONFIG_QT_SRC), into $XDG_CACHE_HOME/pjconfig/ (else
# ~/.cache/pjconfig/), keyed by the sources' checksums and the configuration: a
# second run finds it and does nothing. Steps: host tools (a Qt cross build runs
# moc, rcc and uic of its own version), then qtbase for Windows with the
# upstream fixes Debian applies, then qtserialport. About 45 minutes on two
# cores.
#
# Before building it looks for a toolchain archive of the same key, made by
# --pack: in PJCONFIG_QT_ARCHIVE (the archive, or a folder holding it), else in
# shared/qt-win/ beside the sources; unpacking one takes seconds.
# --pack FILE then writes the built toolchain (host tools and Windows Qt,
# stripped) to FILE, a folder or a name ending in .tar.xz; the archive's
# name holds its key. Prints the cache folder on its last line.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/windows/qt.sh
source scripts/windows/qt-fixes.sh

pack=
case "${1:-}" in
  "") ;;
  --pack)
    pack=${2:?toolchain.sh: --pack needs a file or folder}
    ;;
  *)
    echo "toolchain.sh: unknown option $1 (only --pack FILE)" >&2
    exit 2
    ;;
esac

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
    "${PJ_WIN_QT_SOURCES[*]}" >&2
  exit 1
fi
key=$(pj_win_qt_key "$src")
cache=$(pj_win_qt_cache "$key")

# --pack: the built toolchain as one archive whose name holds its key.
pack_toolchain() {
  local out=$1
  [ -n "$out" ] || return 0
  if [ -d "$out" ] || [[ $out == */ ]]; then
    mkdir -p "$out"
    out=$out/$(pj_win_qt_archive_name "$key")
  fi
  case $out in *-"$key".tar.xz) ;; *)
    echo "toolchain.sh: --pack: the archive's name must end in -$key.tar.xz (or name a folder)" >&2
    return 2 ;;
  esac
  step "packing $cache into $out"
  local tmp="$out.part"
  tar -C "$cache" -cf - complete prefix PJCONFIG-PATCHES mingw-w64.cmake host mingw |
    xz -T0 -6 > "$tmp"
  mv -f "$tmp" "$out"
  step "packed: $(du -h "$out" | cut -f1) in $out"
}

if [ -f "$cache/complete" ]; then
  step "Qt $PJ_WIN_QT_VERSION for Windows is built already"
  pack_toolchain "$pack"
  echo "$cache"
  exit 0
fi

if archive=$(pj_win_qt_archive "$src" "$key"); then
  t=$SECONDS
  step "unpacking the toolchain archive $archive"
  rm -rf "$cache" "$cache.part"
  mkdir -p "$cache.part"
  tar -C "$cache.part" -xJf "$archive"
  # The archive's CMake files name the folder it was built in; here it is
  # unpacked into this machine's cache folder.
  old=$(cat "$cache.part/prefix")
  if [ "$old" != "$cache" ]; then
    grep -rlIF -- "$old" "$cache.part" | while read -r f; do
      sed -i "s|$old|$cache|g" "$f"
    done
    echo "$cache" > "$cache.part/prefix"
  fi
  mv "$cache.part" "$cache"
  [ -f "$cache/complete" ]
  step "unpacked in $(elapsed "$t")"
  pack_toolchain "$pack"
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
tar -C "$work" -xJf "$src/qt6-base_$PJ_WIN_QT_VERSION+dfsg.orig.tar.xz"
mv "$work/qtbase-everywhere-src-$PJ_WIN_QT_VERSION" "$work/qtbase"
tar -C "$work" -xJf "$src/qt6-base_$PJ_WIN_QT_VERSION+dfsg-9+deb13u2.debian.tar.xz"
tar -C "$work" -xJf "$src/qtserialport-6.8-693293d.tar.xz"
dpkg-deb -x "$src/qt6-translations-l10n_6.8.2-2_all.deb" "$work/l10n"
step "fetching Debian 13's MinGW-w64 UI Automation headers"
pj_win_uia_headers "$work/uia"
pj_fix_qtbase "$work/qtbase" "$work/debian" "$work/uia"
pj_fix_qtserialport "$work/qtserialport"
cp "$work/qtbase/PJCONFIG-PATCHES" "$cache/"
echo "$cache" > "$cache/prefix"
pj_win_toolchain_text > "$cache/mingw-w64.cmake"

t=$SECONDS
step "[1/3] host tools: configuring"
cmake -G Ninja -S "$work/qtbase" -B "$work/b-host" \
  -DCMAKE_INSTALL_PREFIX="$cache/host" "${PJ_WIN_QT_HOST_ARGS[@]}"
step "[1/3] host tools: building"
cmake --build "$work/b-host" -j "$jobs"
cmake --install "$work/b-host" --strip >/dev/null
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
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  "-DCMAKE_C_STANDARD_LIBRARIES=$PJ_WIN_STD_LIBS" "-DCMAKE_CXX_STANDARD_LIBRARIES=$PJ_WIN_STD_LIBS"
step "[3/3] qtserialport for Windows: building"
cmake --build "$work/b-serialport" -j "$jobs"
cmake --install "$work/b-serialport" --strip >/dev/null
step "[3/3] qtserialport for Windows done in $(elapsed "$t")"

# Qt's Japanese texts for the standard buttons, where Qt looks for them.
mkdir -p "$cache/mingw/translations"
cp "$work/l10n/usr/share/qt6/translations/qtbase_ja.qm" "$cache/mingw/translations/"

rm -rf "$work"
date -u +%FT%TZ > "$cache/complete"
step "done in $(elapsed)"
pack_toolchain "$pack"
echo "$cache"

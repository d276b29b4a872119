# shellcheck shell=bash
# Sourced by the scripts of scripts/windows/: where the Qt for Windows sources
# are, how Qt is configured, and the cache folder that the toolchain script
# fills and the build uses.

PJ_WIN_TRIPLE=x86_64-w64-mingw32
PJ_WIN_QT_VERSION=6.8.2
# The sources in shared/qt-src: Debian 13's Qt Base with its packaging (the
# upstream fixes Debian applies), the serial port module of the 6.8 branch,
# and Debian's Qt translations (qtbase_ja.qm).
PJ_WIN_QT_SOURCES=(
  qt6-base_6.8.2+dfsg.orig.tar.xz
  qt6-base_6.8.2+dfsg-9+deb13u2.debian.tar.xz
  qtserialport-6.8-693293d.tar.xz
  qt6-translations-l10n_6.8.2-2_all.deb
)

# Host tools: only what the cross build runs (moc, rcc, uic, syncqt, the
# bootstrap library, which needs Xml).
PJ_WIN_QT_HOST_ARGS=(
  -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DFEATURE_gui=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_dbus=OFF -DFEATURE_testlib=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF
)

PJ_WIN_STD_LIBS="-lkernel32 -luser32 -lgdi32 -lwinspool -lshell32 -lole32 -loleaut32 -luuid -lcomdlg32 -ladvapi32 -lssp"

# The Windows libraries: shared (LGPL), what the program uses, third-party
# code bundled. OpenGL (dynamic), Direct2D and DirectWrite keep Qt's Windows
# defaults: the platform plugin does not build without them. The +dfsg sources
# leave out wintab (tablets only). Debian's MinGW GCC 12 stops with an internal
# compiler error on -fstack-clash-protection, and CET is not for this target;
# Qt's -fstack-protector-strong needs GCC's libssp after Windows' own libraries
# (the list is CMake's default for MinGW, plus -lssp).
PJ_WIN_QT_TARGET_ARGS=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DFEATURE_sql=OFF -DFEATURE_concurrent=OFF -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_openssl=OFF -DFEATURE_icu=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_jpeg=OFF
  -DFEATURE_gif=OFF -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_fontconfig=OFF
  -DFEATURE_glib=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_stack_clash_protection=OFF -DFEATURE_intelcet=OFF
  "-DCMAKE_C_STANDARD_LIBRARIES=$PJ_WIN_STD_LIBS"
  "-DCMAKE_CXX_STANDARD_LIBRARIES=$PJ_WIN_STD_LIBS"
)

# The folder with the sources above: PJCONFIG_QT_SRC, else shared/qt-src
# beside the work tree.
pj_win_qt_src() {
  local root d f
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  for d in "${PJCONFIG_QT_SRC:-}" "$root/../shared/qt-src"; do
    [ -n "$d" ] && [ -d "$d" ] || continue
    for f in "${PJ_WIN_QT_SOURCES[@]}"; do
      [ -f "$d/$f" ] || continue 2
    done
    (cd "$d" && pwd)
    return 0
  done
  return 1
}

# The toolchain file for the MinGW-w64 compilers (also given to Qt).
pj_win_toolchain_text() {
  cat <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $PJ_WIN_TRIPLE-gcc-posix)
set(CMAKE_CXX_COMPILER $PJ_WIN_TRIPLE-g++-posix)
set(CMAKE_RC_COMPILER $PJ_WIN_TRIPLE-windres)
set(CMAKE_STRIP /usr/bin/$PJ_WIN_TRIPLE-strip)
set(CMAKE_FIND_ROOT_PATH /usr/$PJ_WIN_TRIPLE)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

# The cache key: the sources' checksums and every option that shapes the
# build, so a change of either builds anew and nothing else does.
pj_win_qt_key() {
  local src=$1
  {
    (cd "$src" && sha256sum "${PJ_WIN_QT_SOURCES[@]}")
    printf '%s\n' "${PJ_WIN_QT_HOST_ARGS[@]}" -- "${PJ_WIN_QT_TARGET_ARGS[@]}"
    pj_win_toolchain_text
    cat "$(dirname "${BASH_SOURCE[0]}")/qt-fixes.sh"
  } | sha256sum | cut -c1-16
}

# The folder that holds one built toolchain: host/ and mingw/ Qt prefixes.
pj_win_qt_cache() {
  local base=${XDG_CACHE_HOME:-}
  [ -n "$base" ] || base=${HOME:?HOME is not set}/.cache
  echo "$base/pjconfig/qt-$PJ_WIN_QT_VERSION-mingw-$1"
}

# The file name of a toolchain archive (toolchain.sh --pack) for a key.
pj_win_qt_archive_name() {
  echo "pjconfig-qt-$PJ_WIN_QT_VERSION-mingw-$1.tar.xz"
}

# A toolchain archive of this key: PJCONFIG_QT_ARCHIVE (the archive itself,
# or a folder holding it), else shared/qt-win/ beside the sources.
pj_win_qt_archive() {
  local src=$1 key=$2 name d
  name=$(pj_win_qt_archive_name "$key")
  if [ -n "${PJCONFIG_QT_ARCHIVE:-}" ] && [ -f "$PJCONFIG_QT_ARCHIVE" ]; then
    case $PJCONFIG_QT_ARCHIVE in */"$name" | "$name")
      echo "$PJCONFIG_QT_ARCHIVE"
      return 0 ;;
    esac
    echo "toolchain.sh: PJCONFIG_QT_ARCHIVE is not the archive of this toolchain ($name); not used" >&2
    return 1
  fi
  for d in "${PJCONFIG_QT_ARCHIVE:-}" "$src/../qt-win"; do
    if [ -n "$d" ] && [ -f "$d/$name" ]; then
      echo "$d/$name"
      return 0
    fi
  done
  return 1
}

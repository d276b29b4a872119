# shellcheck shell=bash
# Sourced by the scripts of scripts/windows/: where the Qt for Windows sources
# are, how Qt is configured, and the cache folder that the toolchain script
# fills and the build uses.

PJ_WIN_TRIPLE=x86_64-w64-mingw32
PJ_WIN_QT_VERSION=6.1.2

# Host tools: only what the cross build runs (moc, rcc, uic, syncqt, the
# bootstrap library, which needs Xml).
PJ_WIN_QT_HOST_ARGS=(
  -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DFEATURE_gui=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_dbus=OFF -DFEATURE_testlib=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF
)

# The Windows libraries: shared (LGPL), what the program uses, third-party
# code bundled. OpenGL (dynamic), Direct2D and DirectWrite keep Qt's Windows
# defaults: the platform plugin does not build without them.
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
  -DFEATURE_glib=OFF
)

# The folder with qtbase-*.tar.xz and qtserialport-*.tar.xz: PJCONFIG_QT_SRC,
# else shared/qt-src beside the work tree.
pj_win_qt_src() {
  local root d
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  for d in "${PJCONFIG_QT_SRC:-}" "$root/../shared/qt-src" /work/shared/qt-src; do
    if [ -n "$d" ] && [ -f "$d/qtbase-$PJ_WIN_QT_VERSION-mingw-w64.tar.xz" ] &&
       [ -f "$d/qtserialport-6.2.0.tar.xz" ]; then
      (cd "$d" && pwd)
      return 0
    fi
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
    (cd "$src" && sha256sum "qtbase-$PJ_WIN_QT_VERSION-mingw-w64.tar.xz" qtserialport-6.2.0.tar.xz)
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

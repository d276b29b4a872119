# shellcheck shell=bash
# Sourced by toolchain.sh: the changes the unpacked sources need before they
# build here. Part of the toolchain's cache key (qt.sh).

# qtbase: the source archive leaves out doc/, which the top-level build still
# adds; an empty folder build stands in for it (no documentation is built).
pj_fix_qtbase() {
  mkdir -p "$1/doc"
  [ -f "$1/doc/CMakeLists.txt" ] || : > "$1/doc/CMakeLists.txt"
}

# qtserialport 6.2.0 onto qtbase 6.1.2: its sources need nothing newer; only
# its build asks for Qt 6.2.0 (find_package with the module's own version), so
# the module takes the version of the qtbase it is built against.
pj_fix_qtserialport() {
  sed -i -e 's/^set(QT_REPO_MODULE_VERSION "6\.2\.0")/set(QT_REPO_MODULE_VERSION "6.1.2")/' \
    -e 's/^set(QT_REPO_MODULE_PRERELEASE_VERSION_SEGMENT .*/set(QT_REPO_MODULE_PRERELEASE_VERSION_SEGMENT "")/' \
    "$1/.cmake.conf"
  grep -q '"6.1.2"' "$1/.cmake.conf"
}

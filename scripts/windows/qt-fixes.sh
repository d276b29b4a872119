# shellcheck shell=bash
# Sourced by toolchain.sh: the changes the unpacked sources need before they
# build here. Part of the toolchain's cache key (qt.sh).

# qtbase: the upstream fixes Debian applies to 6.8.2 (among them the ones for
# CVE-2025-3512, CVE-2025-5455 and CVE-2025-5992), in the order of Debian's
# series; Debian's own patches (build paths, ARM, rpath) are left out. Each
# applied patch is listed in $1/PJCONFIG-PATCHES for the record.
#   $1: the unpacked qtbase, $2: the unpacked debian/ folder of the packaging
pj_fix_qtbase() {
  local tree=$1 debian=$2 p n=0
  : > "$tree/PJCONFIG-PATCHES"
  while read -r p; do
    case $p in upstream_*) ;; *) continue ;; esac
    echo "== toolchain: applying $p"
    patch -d "$tree" -p1 --forward --batch --quiet < "$debian/patches/$p"
    echo "$p" >> "$tree/PJCONFIG-PATCHES"
    n=$((n + 1))
  done < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$debian/patches/series")
  grep -q cve-2025-3512 "$tree/PJCONFIG-PATCHES"
  grep -q cve-2025-5455 "$tree/PJCONFIG-PATCHES"
  grep -q cve-2025-5992 "$tree/PJCONFIG-PATCHES"
  echo "== toolchain: $n upstream fixes applied"

  # Debian 12's MinGW-w64 headers name a parameter `new` in
  # uiautomationcoreapi.h, which C++ refuses; the UI Automation code of the
  # platform plugin (screen readers) includes it. A corrected copy in the
  # plugin's own include folder goes ahead of the system's.
  local h=/usr/$PJ_WIN_TRIPLE/include/uiautomationcoreapi.h
  if grep -q 'VARIANT new)' "$h"; then
    sed 's/VARIANT old, VARIANT new)/VARIANT oldValue, VARIANT newValue)/' "$h" \
      > "$tree/src/plugins/platforms/windows/uiautomationcoreapi.h"
  fi
}

# qtserialport of the 6.8 branch onto qtbase 6.8.2: its .cmake.conf says
# 6.8.1 alpha1 and the build asks for that version of qtbase; the module takes
# the version of the qtbase it is built against. Nothing else changes.
pj_fix_qtserialport() {
  sed -i -e 's/^set(QT_REPO_MODULE_VERSION "6\.8\.[0-9]*")/set(QT_REPO_MODULE_VERSION "6.8.2")/' \
    -e 's/^set(QT_REPO_MODULE_PRERELEASE_VERSION_SEGMENT .*/set(QT_REPO_MODULE_PRERELEASE_VERSION_SEGMENT "")/' \
    "$1/.cmake.conf"
  grep -q '"6.8.2"' "$1/.cmake.conf"
}

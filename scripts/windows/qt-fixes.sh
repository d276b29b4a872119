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

  # Qt 6.8's UI Automation code (what screen readers use) needs the UI
  # Automation headers of MinGW-w64 11 or later; Debian 12's (10) lack most of
  # the provider interfaces and name a parameter `new`, which C++ refuses.
  # Debian 13's headers of the same name go into the platform plugin's own
  # include folder, ahead of the system's, for that plugin alone: the rest of
  # Qt keeps the compiler's own headers and libraries.
  #   $3: a folder with Debian 13's uiautomation*.h (pj_win_uia_headers)
  cp "$3"/uiautomation.h "$3"/uiautomationclient.h "$3"/uiautomationcore.h \
    "$3"/uiautomationcoreapi.h "$tree/src/plugins/platforms/windows/"
  echo "UI Automation headers of $(cat "$3/VERSION")" >> "$tree/PJCONFIG-PATCHES"
}

# Fetches Debian 13's MinGW-w64 UI Automation headers (package
# mingw-w64-common) into $1, with apt's state in $1 too: the machine's own
# package sources stay as they are.
pj_win_uia_headers() {
  local dir=$1 apt deb
  mkdir -p "$dir/apt/lists/partial" "$dir/apt/archives/partial"
  echo "deb http://deb.debian.org/debian trixie main" > "$dir/apt/sources.list"
  apt=(-o Dir::Etc::sourcelist="$dir/apt/sources.list" -o Dir::Etc::sourceparts=-
    -o Dir::State::Lists="$dir/apt/lists" -o Dir::Cache::archives="$dir/apt/archives"
    -o APT::Get::List-Cleanup=0 -o APT::Sandbox::User=root)
  apt-get "${apt[@]}" update
  (cd "$dir/apt" && apt-get "${apt[@]}" download mingw-w64-common)
  deb=$(ls "$dir"/apt/mingw-w64-common_*_all.deb)
  dpkg-deb -x "$deb" "$dir/deb"
  cp "$dir"/deb/usr/share/mingw-w64/include/uiautomation*.h "$dir/"
  basename "$deb" .deb > "$dir/VERSION"
  grep -q __ISelectionProvider_INTERFACE_DEFINED__ "$dir/uiautomationcore.h"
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

#!/usr/bin/env bash
# setup.sh [--fuzz|--windows] : installs the Debian packages pjconfig needs to
# build, test and show its windows; --fuzz adds clang and its libFuzzer runtime
# for scripts/fuzz.sh; --windows adds the MinGW-w64 cross compiler, Wine, NSIS
# and zip for scripts/windows/. Installs only what is missing: as root directly, otherwise
# with sudo; without sudo it prints the command to run as root and fails.
set -euo pipefail

packages=(cmake ninja-build g++ qt6-base-dev qt6-serialport-dev fonts-noto-cjk qt6-translations-l10n poppler-utils)
# The handover report's font (a TrueType Japanese font whose text a search
# finds in the PDF), and poppler's tools that read the report back in tests.
packages+=(fonts-ipafont-gothic)
# The program's icons in PNG, made from the SVG at build time.
packages+=(librsvg2-bin)
# For scripts/package.sh: dpkg-shlibdeps, desktop-file-validate,
# appstreamcli (the AppStream metainfo) and file (the icons' sizes).
packages+=(dpkg-dev desktop-file-utils appstream file)
case "${1:-}" in
  "") ;;
  --fuzz) packages+=(clang libclang-rt-14-dev) ;;
  --windows)
    packages+=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 nsis zip xz-utils patch)
    # Wine as on a Japanese Windows: the locale is made from the locale sources.
    packages+=(locales)
    # The window under Wine on a virtual display, driven by key presses.
    packages+=(xvfb xauth xdotool imagemagick)
    # The icon: the PNG files to ICO.
    packages+=(icoutils)
    ;;
  *)
    echo "setup.sh: unknown option $1 (only --fuzz or --windows)" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

install="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
if ! command -v apt-get >/dev/null 2>&1; then
  echo "setup.sh: these Debian packages are missing and there is no apt-get: ${missing[*]}" >&2
  exit 1
fi
sudo_=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup.sh: packages are missing and there is no sudo to install them." >&2
    echo "run as root: $install" >&2
    exit 1
  fi
  sudo_=(sudo)
fi
echo "== installing: ${missing[*]}"
"${sudo_[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${sudo_[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --no-install-recommends "${missing[@]}"

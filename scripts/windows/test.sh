#!/usr/bin/env bash
# test.sh : builds pjconfig for Windows (build.sh), runs every unit test under
# Wine (ctest, the windows on the offscreen platform), then the command line
# end to end against the simulated device (e2e.sh), then the window on a
# virtual display reading RS port 1 (window.sh), then makes the zip and the
# installer and installs and uninstalls it under Wine (package.sh --check).
#
# Qt for Windows takes about 45 minutes to build (toolchain.sh), or seconds to
# unpack from a toolchain archive of the same key (toolchain.sh --pack). Under
# CI, with neither the built toolchain in the cache nor such an archive, this
# prints one line saying the Windows tests were skipped and why, and succeeds:
# CI's time is for the tests.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
source scripts/windows/qt.sh

started=$SECONDS
if pj_is_ci; then
  src=$(pj_win_qt_src || true)
  if [ -z "$src" ]; then
    echo "== Windows tests SKIPPED: no Qt for Windows sources (shared/qt-src or PJCONFIG_QT_SRC)"
    exit 0
  fi
  key=$(pj_win_qt_key "$src")
  cache=$(pj_win_qt_cache "$key")
  if [ ! -f "$cache/complete" ] && ! pj_win_qt_archive "$src" "$key" >/dev/null; then
    echo "== Windows tests SKIPPED: Qt for Windows is not built in $cache and there is" \
      "no archive $(pj_win_qt_archive_name "$key") in $src/../qt-win or PJCONFIG_QT_ARCHIVE" \
      "(bash scripts/windows/toolchain.sh builds it, about 45 minutes)"
    exit 0
  fi
fi

bash scripts/windows/build.sh
dir=build-win
pj_is_ci && dir=build-ci-win

echo "== testing $dir under Wine"
export WINEPREFIX=$PWD/$dir/wine
# The prefix is made once, before tests run side by side.
bash scripts/windows/wine-run.sh cmd /c exit >/dev/null
(cd "$dir" && ctest --output-on-failure -j 2)

bash scripts/windows/e2e.sh "$dir"
# Both styles Windows picks from: 11 on Windows 11, Vista (Qt's default)
# on Windows 10. A read that stalls fails (window.sh exit status 3).
bash scripts/windows/window.sh "$dir" --style windows11
bash scripts/windows/window.sh "$dir" --style windowsvista
bash scripts/windows/package.sh --check
s=$((SECONDS - started))
echo "scripts/windows/test.sh: passed in $((s / 60))m$((s % 60))s"

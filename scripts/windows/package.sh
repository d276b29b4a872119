#!/usr/bin/env bash
# package.sh [--check] : from the Windows build (build.sh), makes in
# build-win/package/ (build-ci-win/ under CI) the portable
# pjconfig-<version>-win64.zip (the programs and what they load, a short
# Japanese readme, Qt's licence texts) and the installer
# pjconfig-<version>-setup.exe (NSIS: per user, no administrator rights,
# Start menu entry, an uninstaller that leaves the settings file; /S silent).
# With --check it installs the installer silently under Wine in a prefix of
# its own, runs the installed pjconfig-cli.exe, uninstalls, and checks what
# each step leaves.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
source scripts/windows/qt.sh

check=
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *)
    echo "package.sh: unknown option $1 (only --check)" >&2
    exit 2
    ;;
esac
dir=build-win
pj_is_ci && dir=build-ci-win
[ -f "$dir/bin/pjconfig.exe" ] || bash scripts/windows/build.sh
qt=$(pj_win_qt_cache "$(pj_win_qt_key "$(pj_win_qt_src)")")

version=$(sed -n 's/^project(pjconfig VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
out=$dir/package
name=pjconfig-$version-win64
stage=$out/$name
rm -rf "$out"
mkdir -p "$stage/licenses"

echo "== staging $stage"
cp "$dir/bin/pjconfig.exe" "$dir/bin/pjconfig-cli.exe" "$stage/"
bash scripts/windows/deploy.sh "$qt/mingw" "$stage"
# Qt's licence texts, from the sources the DLLs were built from, and the list
# of the upstream fixes applied to them (toolchain.sh).
licences=(LGPL-3.0-only GPL-3.0-only GPL-2.0-only Qt-GPL-exception-1.0)
members=()
for f in "${licences[@]}"; do
  members+=("qtbase-everywhere-src-$PJ_WIN_QT_VERSION/LICENSES/$f.txt")
done
tar -C "$out" -xJf "$(pj_win_qt_src)/qt6-base_$PJ_WIN_QT_VERSION+dfsg.orig.tar.xz" "${members[@]}"
for f in "${licences[@]}"; do
  cp "$out/qtbase-everywhere-src-$PJ_WIN_QT_VERSION/LICENSES/$f.txt" "$stage/licenses/Qt-$f.txt"
done
rm -rf "$out/qtbase-everywhere-src-$PJ_WIN_QT_VERSION"
sed 's/$/\r/' "$qt/PJCONFIG-PATCHES" >"$stage/licenses/Qt-patches.txt"
# The programs as shipped: no debug sections (deploy.sh strips the DLLs).
$PJ_WIN_TRIPLE-strip --strip-debug "$stage"/*.exe
# Notepad of any Windows version reads UTF-8 with a mark and CR LF.
{
  printf '\xEF\xBB\xBF'
  sed -e "s/@VERSION@/$version/" -e "s/@QT_VERSION@/$PJ_WIN_QT_VERSION/" \
    packaging/windows/README-ja.txt | sed 's/$/\r/'
} >"$stage/README-ja.txt"

echo "== zip $out/$name.zip"
# Fixed times and order: the same build gives the same zip.
find "$stage" -exec touch -h -d "@$(git log -1 --format=%ct 2>/dev/null || echo 0)" {} +
(cd "$out" && find "$name" -print | LC_ALL=C sort | zip -q -X -D "$name.zip" -@)

echo "== installer $out/pjconfig-$version-setup.exe"
files=$out/files.nsh
{
  echo '!ifdef PJ_INSTALL'
  (cd "$stage" && find . -type d ! -name . | LC_ALL=C sort) | while read -r d; do
    d=${d#./}
    echo "  CreateDirectory \"\$INSTDIR\\${d//\//\\}\""
  done
  (cd "$stage" && find . -type f | LC_ALL=C sort) | while read -r f; do
    f=${f#./}
    echo "  SetOutPath \"\$INSTDIR\\$(dirname "${f//\//\\}" | sed 's/^\.$//')\""
    echo "  File \"/oname=${f//\//\\}\" \"$PWD/$stage/$f\""
  done
  echo "  SetOutPath \"\$INSTDIR\""
  echo '!endif'
  echo '!ifdef PJ_UNINSTALL'
  (cd "$stage" && find . -type f | LC_ALL=C sort) | while read -r f; do
    f=${f#./}
    echo "  Delete \"\$INSTDIR\\${f//\//\\}\""
  done
  echo '!endif'
} >"$files"
makensis -V2 -DVERSION="$version" -DSTAGE="$PWD/$stage" -DFILES="$PWD/$files" \
  -DICON="$PWD/$dir/icons/pjconfig.ico" -DOUTFILE="$PWD/$out/pjconfig-$version-setup.exe" \
  packaging/windows/installer.nsi
echo "package.sh: made $out/$name.zip and $out/pjconfig-$version-setup.exe"
ls -l "$out"/*.zip "$out"/*.exe
[ -n "$check" ] || exit 0

fail() {
  echo "package.sh: check failed: $*" >&2
  exit 1
}
echo "== checking what the package ships"
while read -r f; do
  if $PJ_WIN_TRIPLE-objdump -h "$f" | grep -q '\.debug_'; then
    fail "$f still has debug sections"
  fi
done < <(find "$stage" -name '*.exe' -o -name '*.dll')
for exe in pjconfig.exe pjconfig-cli.exe; do
  manifest=$(wrestool -x --raw -t 24 "$stage/$exe" 2>/dev/null | tr -d '\r') ||
    fail "$exe carries no application manifest"
  for want in PerMonitorV2 Microsoft.Windows.Common-Controls \
    '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' asInvoker; do
    grep -qF -- "$want" <<<"$manifest" || fail "$exe: the manifest lacks $want"
  done
  ! grep -q activeCodePage <<<"$manifest" || fail "$exe: the manifest sets a code page"
done
echo "  no debug sections; both programs carry the manifest (DPI per monitor v2, Common Controls 6)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine_run() { bash scripts/windows/wine-run.sh "$@"; }
echo "== installing silently under Wine (a new prefix in $work)"
wine_run "$out/pjconfig-$version-setup.exe" /S
wineserver -w
user=$(whoami)
inst=$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/pjconfig
appdata=$WINEPREFIX/drive_c/users/$user/AppData/Roaming
for f in pjconfig.exe pjconfig-cli.exe pjconfig.installed uninstall.exe Qt6Core.dll \
  platforms/qwindows.dll styles/qmodernwindowsstyle.dll; do
  [ -f "$inst/$f" ] || fail "the installer left no $f in $inst"
done
[ -f "$appdata/Microsoft/Windows/Start Menu/Programs/pjconfig.lnk" ] ||
  fail "no Start menu shortcut"
echo "  installed in $inst, with a Start menu shortcut"
list=$(wine_run "$inst/pjconfig-cli.exe" list | tr -d '\r')
[ "$(wc -l <<<"$list")" = 5 ] || fail "the installed pjconfig-cli.exe list printed: $list"
[ -f "$appdata/pjconfig/pjconfig.ini" ] || fail "no settings file in %APPDATA%\\pjconfig"
[ ! -e "$inst/pjconfig.ini" ] || fail "the installed copy made its settings file beside itself"
echo "  the installed pjconfig-cli.exe keeps its settings in %APPDATA%\\pjconfig"
echo "== uninstalling silently"
wine_run "$inst/uninstall.exe" /S
wineserver -w
[ ! -e "$inst" ] || fail "the uninstaller left $(cd "$inst" && find . | head)"
[ ! -e "$appdata/Microsoft/Windows/Start Menu/Programs/pjconfig.lnk" ] ||
  fail "the uninstaller left the shortcut"
[ -f "$appdata/pjconfig/pjconfig.ini" ] || fail "the uninstaller removed the settings file"
echo "  removed the programs and the shortcut, kept %APPDATA%\\pjconfig\\pjconfig.ini"
echo "package.sh: the installer checked"

#!/usr/bin/env bash
# package.sh [--check] : installs what is missing, then builds the Debian
# package pjconfig_<version>_<arch>.deb with CPack into build-package/
# (build-ci-package/ under CI, warnings as errors), building only what the
# package ships. That build keeps the settings file in the user's
# configuration folder. The files' times and every date in the package are
# the last commit's (SOURCE_DATE_EPOCH), so that two builds of one commit
# give the same bytes. With --check it then checks the package without
# installing it: its contents, the desktop entry, the AppStream metainfo,
# pjconfig-cli run from the unpacked package in a throw-away home, lintian
# when it is installed, and that a second build (in <folder>-again/) gives a
# byte-identical package. Needs no display; runs as root or not.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

check=
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *)
    echo "package.sh: unknown option $1 (only --check)" >&2
    exit 2
    ;;
esac

dir=build-package
werror=OFF
if pj_is_ci; then
  dir=build-ci-package
  werror=ON
fi

bash scripts/setup.sh

version=$(sed -n 's/^project(pjconfig VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
debname=pjconfig_${version}_${arch}.deb
deb=$dir/$debname

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  echo "== file times and dates from SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH (given)"
elif epoch=$(git log -1 --format=%ct 2>/dev/null) && [ -n "$epoch" ]; then
  export SOURCE_DATE_EPOCH=$epoch
  echo "== file times and dates from the last commit: $(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S UTC')"
  if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
    echo "   (the work tree has changes not committed: the package holds them, with that commit's times)"
  fi
else
  echo "package.sh: no git history here and no SOURCE_DATE_EPOCH: the package takes the" \
    "build's times and two builds will differ" >&2
fi

# Debian's hardening flags, as a package build of the distribution gets them,
# all of them (bindnow too).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# build_package DIR : configures and builds what the package ships in DIR and
# makes the package there. The build folder's own path is mapped to one name
# in the debugging data, so that two folders give the same programs.
build_package() {
  local dir=$1
  echo "== configuring $dir (installed build, Debian build flags)"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DPJCONFIG_INSTALLED=ON \
    -DPJCONFIG_BUILD_TESTS=OFF -DPJCONFIG_WERROR=$werror -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
    "-DCMAKE_CXX_FLAGS=$cxxflags -ffile-prefix-map=$PWD/$dir=/build/pjconfig" \
    "-DCMAKE_EXE_LINKER_FLAGS=$ldflags"
  echo "== building what the package ships in $dir"
  cmake --build "$dir" -j "$(nproc)" --target pj_package_contents
  echo "== packaging $dir/$debname"
  rm -f "$dir/$debname"
  (cd "$dir" && cpack -G DEB)
  [ -f "$dir/$debname" ] || {
    echo "package.sh: cpack did not make $dir/$debname" >&2
    exit 1
  }
}

build_package "$dir"
echo "package.sh: built $deb"
[ -n "$check" ] || exit 0

fail() {
  echo "package.sh: check failed: $*" >&2
  exit 1
}

echo "== checking the contents of $deb"
contents=$(dpkg-deb --contents "$deb")
icons=
for size in 16 32 48 64 128 256; do
  icons+=" usr/share/icons/hicolor/${size}x${size}/apps/pjconfig.png"
done
# shellcheck disable=SC2086 # the icons' paths, one word each
for path in usr/bin/pjconfig usr/bin/pjconfig-cli usr/bin/pjconfig-devsim \
  usr/share/applications/pjconfig.desktop usr/share/icons/hicolor/scalable/apps/pjconfig.svg \
  $icons usr/share/metainfo/com.example.pjconfig.metainfo.xml \
  usr/share/man/man1/pjconfig-cli.1.gz usr/share/doc/pjconfig/copyright; do
  grep -q " \./$path\$" <<<"$contents" || fail "$path is not in the package"
  echo "  has /$path"
done
depends=$(dpkg-deb --field "$deb" Depends)
echo "  Depends: $depends"
grep -q 'fonts-noto-cjk' <<<"$depends" || fail "it does not depend on fonts-noto-cjk"
grep -q 'libqt6widgets6' <<<"$depends" || fail "no dependencies from dpkg-shlibdeps"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "== unpacking into $work/root (not installed)"
dpkg-deb -x "$deb" "$work/root"

echo "== desktop-file-validate"
desktop-file-validate "$work/root/usr/share/applications/pjconfig.desktop" ||
  fail "the desktop entry is not valid"
for key in Name GenericName Comment; do
  grep -q "^$key\[ja\]=" "$work/root/usr/share/applications/pjconfig.desktop" ||
    fail "the desktop entry has no $key[ja]"
done
for size in 16 32 48 64 128 256; do
  png=$work/root/usr/share/icons/hicolor/${size}x${size}/apps/pjconfig.png
  file -b "$png" | grep -q "PNG image data, $size x $size" ||
    fail "$png is not a $size x $size PNG: $(file -b "$png")"
done
echo "  Name, GenericName and Comment in Japanese too; PNG icons at 16 to 256 px"

if command -v appstreamcli >/dev/null 2>&1; then
  echo "== appstreamcli validate --no-net"
  appstreamcli validate --no-net "$work/root/usr/share/metainfo/com.example.pjconfig.metainfo.xml" ||
    fail "the AppStream metainfo is not valid"
else
  echo "== appstreamcli is not installed: the metainfo is not validated (apt-get install appstream)"
fi

# The five presets as a fresh settings file holds them.
expected=$(printf '%s\n' "1	preset	Sony" "2	preset	EPSON" "3	preset	RICOH" "4	preset	NEC" \
  "5	preset	Panasonic")
run_list() { # run_list INI : pjconfig-cli list in a fresh home; checks INI
  local ini=$1 out
  shift
  echo "  $* pjconfig-cli list"
  out=$(env -u PJCONFIG_INI "$@" "$work/root/usr/bin/pjconfig-cli" list) ||
    fail "pjconfig-cli list ended with an error"
  [ "$out" = "$expected" ] || fail "pjconfig-cli list printed:
$out"
  [ -f "$ini" ] || fail "it made no settings file at $ini"
  [ "$(stat -c %a "$(dirname "$ini")")" = 700 ] || fail "$(dirname "$ini") is not private (700)"
  echo "  made $ini, printed the five presets"
}
echo "== pjconfig-cli from the unpacked package"
mkdir -m 700 "$work/home"
run_list "$work/config/pjconfig/pjconfig.ini" HOME="$work/home" XDG_CONFIG_HOME="$work/config"
run_list "$work/home/.config/pjconfig/pjconfig.ini" -u XDG_CONFIG_HOME HOME="$work/home"

# A settings folder that others may write is refused, and nothing is read or
# written in it.
echo "  pjconfig-cli list with a settings folder of mode 777"
mkdir -p "$work/shared/pjconfig"
chmod 777 "$work/shared/pjconfig"
if out=$(env -u PJCONFIG_INI HOME="$work/home" XDG_CONFIG_HOME="$work/shared" \
  "$work/root/usr/bin/pjconfig-cli" list 2>&1); then
  fail "pjconfig-cli list used a folder of mode 777:
$out"
fi
grep -q "$work/shared/pjconfig" <<<"$out" || fail "the refusal does not name the folder:
$out"
[ -z "$(ls -A "$work/shared/pjconfig")" ] || fail "a file was made in the refused folder"
echo "  refused: $(tail -n 1 <<<"$out")"

if command -v lintian >/dev/null 2>&1; then
  echo "== lintian (errors fail, warnings are listed)"
  lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian found errors"
else
  echo "== lintian is not installed: skipped (apt-get install lintian)"
fi
echo "== building again in $dir-again: the same commit must give the same package"
build_package "$dir-again"
if cmp -s "$deb" "$dir-again/$debname"; then
  echo "  $deb and $dir-again/$debname are byte-identical ($(sha256sum <"$deb" | cut -c1-16)...)"
else
  # Which members differ, for a start.
  mkdir "$work/again"
  dpkg-deb -x "$dir-again/$debname" "$work/again"
  diff -r "$work/root" "$work/again" >&2 || true
  diff <(dpkg-deb --contents "$deb") <(dpkg-deb --contents "$dir-again/$debname") >&2 || true
  fail "two builds of the same sources gave different packages"
fi

echo "package.sh: $deb checked"

#!/usr/bin/env bash
# package.sh [--check] : installs what is missing, then builds the Debian
# package pjconfig_<version>_<arch>.deb with CPack into build-package/
# (build-ci-package/ under CI, warnings as errors). That build keeps the
# settings file in the user's configuration folder. With --check it then
# checks the package without installing it: its contents, the desktop entry,
# and pjconfig-cli run from the unpacked package in a throw-away home; and
# lintian when it is installed. Needs no display; runs as root or not.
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
deb=$dir/pjconfig_${version}_${arch}.deb

# Debian's hardening flags, as a package build of the distribution gets them,
# all of them (bindnow too).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
echo "== configuring $dir (installed build, Debian build flags)"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DPJCONFIG_INSTALLED=ON \
  -DPJCONFIG_BUILD_TESTS=OFF -DPJCONFIG_WERROR=$werror \
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
echo "== building $dir"
cmake --build "$dir" -j "$(nproc)"
echo "== packaging $deb"
rm -f "$deb"
(cd "$dir" && cpack -G DEB)
[ -f "$deb" ] || {
  echo "package.sh: cpack did not make $deb" >&2
  exit 1
}
echo "package.sh: built $deb"
[ -n "$check" ] || exit 0

fail() {
  echo "package.sh: check failed: $*" >&2
  exit 1
}

echo "== checking the contents of $deb"
contents=$(dpkg-deb --contents "$deb")
for path in usr/bin/pjconfig usr/bin/pjconfig-cli usr/bin/pjconfig-devsim \
  usr/share/applications/pjconfig.desktop usr/share/icons/hicolor/scalable/apps/pjconfig.svg \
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
echo "package.sh: $deb checked"

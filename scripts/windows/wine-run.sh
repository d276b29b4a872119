#!/usr/bin/env bash
# wine-run.sh PROGRAM.exe [ARGS...] : runs a Windows program of a build under
# Wine, in a prefix of the build's own (<build>/wine beside <build>/bin, made
# on first use) unless WINEPREFIX names one, so nothing touches ~/.wine. CTest
# runs the test programs through it (CMAKE_CROSSCOMPILING_EMULATOR).
set -euo pipefail
exe=$1
if [ -z "${WINEPREFIX:-}" ]; then
  bin=$(cd "$(dirname "$exe")" && pwd)
  WINEPREFIX=$(dirname "$bin")/wine
  export WINEPREFIX
fi
# Wine's own chatter off (its "fixme" lines would mix with the program's
# output); no offer to install Mono or Gecko, which nothing here needs; no menu
# builder, which would write menu entries and icons into the home folder.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
case ",$WINEDLLOVERRIDES;" in
  *winemenubuilder*) ;;
  *) WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d" ;;
esac
# Wine keeps the Unix QT_ variables (Linux Qt settings) from Windows programs,
# but passes WINEQT_X on as QT_X: the tests' QT_QPA_PLATFORM goes that way.
# Qt Test writes its results to standard output only where Qt logs there.
export QT_FORCE_STDERR_LOGGING=1
while IFS='=' read -r name _; do
  case $name in QT_*) export "WINE$name=${!name}" ;; esac
done < <(env)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  # Two tests starting at once must not both make the prefix.
  flock "$WINEPREFIX/.made" sh -c '[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1'
fi
# As on the installers' laptops: a Japanese Windows, whose code page (932,
# Shift_JIS) is what a settings file without a mark is read in. Wine takes the
# system locale from LC_ALL; the locale itself is made once into the prefix's
# own folder (LOCPATH), so that Wine also converts file names with Japanese
# characters to and from UTF-8, as Windows keeps them, whatever locales the
# machine has installed.
locale=${PJCONFIG_WINE_LOCALE:-ja_JP.UTF-8}
export LOCPATH=$WINEPREFIX/locale
if [ ! -f "$LOCPATH/$locale/LC_CTYPE" ]; then
  mkdir -p "$LOCPATH"
  flock "$LOCPATH/.made" sh -c '[ -f "$1/$2/LC_CTYPE" ] ||
    localedef -c -i "${2%%.*}" -f "${2#*.}" "$1/$2" >/dev/null 2>&1 || [ -f "$1/$2/LC_CTYPE" ]' \
    sh "$LOCPATH" "$locale"
fi
exec env LC_ALL="$locale" wine "$@"

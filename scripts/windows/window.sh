#!/usr/bin/env bash
# window.sh [BUILD-WIN-DIR] [--shot PNG] [--style NAME] [--reads N] : pjconfig.exe under Wine on a
# virtual display (Xvfb), driven with real key presses as a user would (after
# one click that activates the window, see below): in the port list type COM5 (the simulated device's pseudo-terminal), Tab to "Open",
# Space; Tab twice to "対象機器から設定を読み込む", Space, "Y" to
# confirm. Checks that the device heard the read of RS port 1 and answered it
# to the end; with --shot saves the window as it then looks (the values read
# and the message that the read is done); --style starts it with Qt's -style
# NAME (windows11, windowsvista), as the style Windows would pick; --look only
# shows the window (no keys, no read) for --shot; --reads N reads N times in
# the same window (Return closes the message, Space and "Y" read again), each
# heard to its end. Prints how
# long the window took to show. Japanese text needs a font Wine can use: Noto
# Sans CJK JP (fonts-noto-cjk) stands in for the Windows UI fonts in the prefix.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
win=build-win
shot=
style=()
drive=1
reads=1
while [ $# -gt 0 ]; do
  case $1 in
    --shot)
      shot=${2:?window.sh: --shot needs a file name}
      shift 2
      ;;
    --look)
      drive=
      shift
      ;;
    --reads)
      reads=${2:?window.sh: --reads needs a number}
      shift 2
      ;;
    --style)
      style=(-style "${2:?window.sh: --style needs a style name}")
      shift 2
      ;;
    -*)
      echo "window.sh: unknown option $1" >&2
      exit 2
      ;;
    *)
      win=$1
      shift
      ;;
  esac
done
case $reads in
  '' | *[!0-9]* | 0)
    echo "window.sh: --reads wants a whole number of at least 1" >&2
    exit 2
    ;;
esac
linux=$(pj_build_dir)
[ -x "$linux/bin/pjconfig-cli" ] && [ -x "$linux/bin/pjconfig-devsim" ] ||
  bash scripts/build.sh pjconfig-cli pjconfig-devsim
[ -f "$win/bin/pjconfig.exe" ] || {
  echo "window.sh: no $win/bin/pjconfig.exe (run scripts/windows/build.sh)" >&2
  exit 1
}
for tool in Xvfb xdotool import; do
  command -v $tool >/dev/null || {
    echo "window.sh: $tool is missing (bash scripts/setup.sh --windows installs it)" >&2
    exit 1
  }
done

work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -z "${WINEPREFIX:-}" ] || wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { # fail [--stalled] WHAT
  local status=1
  if [ "$1" = --stalled ]; then
    status=3
    shift
  fi
  echo "window.sh: FAILED: $*" >&2
  [ ! -s "$work/pjconfig.out" ] || sed 's/^/  pjconfig: /' "$work/pjconfig.out" >&2
  exit $status
}

# A prefix of its own, its COM5 mapped to the device.
export WINEPREFIX=$PWD/$win/wine-window
wineserver -k 2>/dev/null || true
bash scripts/windows/wine-run.sh cmd /c exit >/dev/null
fonts='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
for face in "MS UI Gothic" "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "Segoe UI" "Meiryo UI" "Yu Gothic UI"; do
  bash scripts/windows/wine-run.sh reg add "$fonts" /v "$face" /d "Noto Sans CJK JP" /f >/dev/null
done
# Wine lists the COM ports it finds when it starts: it starts again below.
wineserver -w

echo "== the simulated device on a pty, as COM5, with EPSON on RS port 1"
port=$work/device
# Appended to, so that emptying the file below starts it afresh.
"$linux/bin/pjconfig-devsim" --link "$port" --verbose >>"$work/devsim.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -e "$port" ] && break
  sleep 0.05
done
[ -e "$port" ] || fail "the simulated device did not start: $(cat "$work/devsim.out")"
"$linux/bin/pjconfig-cli" --ini "$work/setup.ini" write --port "$port" 1 --setting EPSON \
  >/dev/null || fail "could not put EPSON on the device's RS port 1"
find "$WINEPREFIX/dosdevices" -maxdepth 1 -iname 'com*' -exec rm -f {} +
ln -sfn "$(readlink -f "$port")" "$WINEPREFIX/dosdevices/com5"
: >"$work/devsim.out"
# The Wine server's own messages in a file, not among the program's.
wineserver -p 2>"$work/wineserver.log"

echo "== pjconfig.exe under Wine on a virtual display"
exec 8> >(cat >"$work/display")
Xvfb -displayfd 8 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
exec 8>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$work/display")
# Wine lists only the COM ports of serial devices it found (/dev/ttyS*), not
# one mapped to a pseudo-terminal: the program's own list of extra ports
# names it, as scripts/run.sh does for the simulated device on Linux.
started=$(date +%s%N)
PJCONFIG_INI="Z:$work/pjconfig.ini" PJCONFIG_INSTANCE_KEY="pjconfig-window-$$" \
  PJCONFIG_EXTRA_PORTS=COM5 \
  bash scripts/windows/wine-run.sh "$win/bin/pjconfig.exe" "${style[@]}" \
  >"$work/pjconfig.out" 2>&1 &
pids+=($!)
# Asked again until it shows: a search that meets a window Wine is just
# destroying fails with an X error instead of waiting on.
window=
for _ in $(seq 240); do
  window=$(xdotool search --onlyvisible --name '^pjconfig' 2>/dev/null | head -1) || true
  [ -z "$window" ] || break
  sleep 0.25
done
[ -n "$window" ] || fail "no window within 60 s"
echo "  the window showed $((($(date +%s%N) - started) / 1000000)) ms after the start${style[*]:+ (${style[*]})}"
xdotool windowfocus --sync "$window"
sleep 1

if [ -z "$drive" ]; then
  sleep 2
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shot"
  echo "  saved $shot (the window as it opens)"
  exit 0
fi

keys() { # keys KEY... : one key at a time, as a user types them
  local k
  for k in "$@"; do
    xdotool key "$k"
    sleep 0.5
  done
}
# Under Wine without a window manager, X's focus alone does not activate the
# window in the Vista style (likely because of the second top-level window
# that style makes, its tree views' theme helper), and no key reaches the
# window. One click on an empty spot (the "COMポート" box, right of CTS)
# activates it, as Windows does for a program it starts; the focus stays in
# the port list.
xdotool mousemove --window "$window" 600 69 click 1
sleep 0.5
# The port list has the focus; typing a name picks it, as in any list.
xdotool type --delay 50 COM5
sleep 0.5
keys Tab space
keys Tab Tab space
sleep 1
xdotool key y
# A read takes about a second; a loaded machine may take many times that.
for _ in $(seq 240); do
  grep -q -- '-> @RUN =MOD RUN' "$work/devsim.out" && break
  sleep 0.25
done
# Time for the message that the read is done.
sleep 2

grep -q -- '<- @PJC:1 ?COM' "$work/devsim.out" || fail "the device heard no read of RS port 1:
$(cat "$work/devsim.out")"
# Exit status 3: the read began and did not end (window-repeat.sh counts
# these apart from other failures).
grep -q -- '-> @RUN =MOD RUN' "$work/devsim.out" || fail --stalled "the read did not end:
$(cat "$work/devsim.out")"
echo "  the device heard the read of RS port 1 from the window under Wine"
# More reads in the same window: Return closes the message that the read is
# done, the focus is back on the read button.
for n in $(seq 2 "$reads"); do
  keys Return
  sleep 0.5
  keys space
  sleep 1
  xdotool key y
  ended=
  for _ in $(seq 240); do
    if [ "$(grep -c -- '-> @RUN =MOD RUN' "$work/devsim.out")" -ge "$n" ]; then
      ended=1
      break
    fi
    sleep 0.25
  done
  [ -n "$ended" ] || fail --stalled "read $n of $reads did not end:
$(tail -n 20 "$work/devsim.out")"
  sleep 1
done
[ "$reads" = 1 ] || echo "  $reads reads one after the other, each heard to its end"
if [ -n "$shot" ]; then
  # The screen where the window is: the message over it is a window of its own.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shot"
  echo "  saved $shot"
fi
echo "window.sh: passed"

#!/usr/bin/env bash
# window.sh [BUILD-WIN-DIR] [--shot PNG] : pjconfig.exe under Wine on a
# virtual display (Xvfb), driven with real key presses as a user would: the
# port list shows COM5 (the simulated device's pseudo-terminal), Tab to
# "Open", Space; Tab twice to "対象機器から設定を読み込む", Space, "Y" to
# confirm, Enter to close the message. Checks that the device heard the read of
# RS port 1 and answered it to the end; with --shot saves the window as it
# then looks. Japanese text needs a font Wine can use: Noto Sans
# CJK JP (fonts-noto-cjk) stands in for the Windows UI fonts in the prefix.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
win=build-win
shot=
while [ $# -gt 0 ]; do
  case $1 in
    --shot)
      shot=${2:?window.sh: --shot needs a file name}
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
fail() {
  echo "window.sh: FAILED: $*" >&2
  [ ! -s "$work/pjconfig.out" ] || sed 's/^/  pjconfig: /' "$work/pjconfig.out" >&2
  exit 1
}

# A prefix of its own: the only COM port in it is the device's.
export WINEPREFIX=$PWD/$win/wine-window
bash scripts/windows/wine-run.sh cmd /c exit >/dev/null
find "$WINEPREFIX/dosdevices" -maxdepth 1 -iname 'com*' -exec rm -f {} +
fonts='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
for face in "MS UI Gothic" "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "Segoe UI" "Meiryo UI" "Yu Gothic UI"; do
  bash scripts/windows/wine-run.sh reg add "$fonts" /v "$face" /d "Noto Sans CJK JP" /f >/dev/null
done

echo "== the simulated device on a pty, as COM5, with EPSON on RS port 1"
port=$work/device
"$linux/bin/pjconfig-devsim" --link "$port" --verbose >"$work/devsim.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -e "$port" ] && break
  sleep 0.05
done
[ -e "$port" ] || fail "the simulated device did not start: $(cat "$work/devsim.out")"
"$linux/bin/pjconfig-cli" --ini "$work/setup.ini" write --port "$port" 1 --setting EPSON \
  >/dev/null || fail "could not put EPSON on the device's RS port 1"
ln -sfn "$(readlink -f "$port")" "$WINEPREFIX/dosdevices/com5"
: >"$work/devsim.out"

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
PJCONFIG_INI="Z:$work/pjconfig.ini" bash scripts/windows/wine-run.sh "$win/bin/pjconfig.exe" \
  >"$work/pjconfig.out" 2>&1 &
pids+=($!)
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^pjconfig' | head -1) ||
  fail "no window within 60 s"
xdotool windowfocus --sync "$window"
sleep 1

keys() { # keys KEY... : one key at a time, as a user types them
  local k
  for k in "$@"; do
    xdotool key "$k"
    sleep 0.5
  done
}
keys Tab space
keys Tab Tab space
sleep 1
xdotool key y
for _ in $(seq 60); do
  grep -q -- '-> @RUN =MOD RUN' "$work/devsim.out" && break
  sleep 0.25
done
sleep 1
xdotool key Return
sleep 1

grep -q -- '<- @PJC:1 ?COM' "$work/devsim.out" || fail "the device heard no read of RS port 1:
$(cat "$work/devsim.out")"
grep -q -- '-> @RUN =MOD RUN' "$work/devsim.out" || fail "the read did not end:
$(cat "$work/devsim.out")"
echo "  the device heard the read of RS port 1 from the window under Wine"
if [ -n "$shot" ]; then
  import -window "$window" "$shot"
  echo "  saved $shot"
fi
echo "window.sh: passed"

#!/usr/bin/env bash
# e2e.sh [BUILD-WIN-DIR] : pjconfig-cli.exe under Wine against the Linux
# simulated device, beside the Linux pjconfig-cli against the same device:
# for each case of the table, both start from the same settings file and a
# fresh device, and must give the same standard output and error (after the
# line ends), the same exit status and the same settings file, byte for byte.
# The Wine prefix maps COM5 to the device's pseudo-terminal. A case that runs
# over two minutes is stopped (exit 124) and so differs. Also: in a new
# prefix, `pjconfig-cli.exe list` prints the five presets and makes its file
# beside the exe; and the work record's exports from the same record file:
# the CSV byte for byte the golden file on both sides, the JSON the same, and
# the PDF report's text (Japanese included) read back by pdftotext, with
# every font embedded (pdffonts).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
win=${1:-build-win}
linux=$(pj_build_dir)
[ -x "$linux/bin/pjconfig-cli" ] && [ -x "$linux/bin/pjconfig-devsim" ] || bash scripts/build.sh
[ -f "$win/bin/pjconfig-cli.exe" ] || {
  echo "e2e.sh: no $win/bin/pjconfig-cli.exe (run scripts/windows/build.sh)" >&2
  exit 1
}

work=$(mktemp -d)
devsim_pid=
cleanup() {
  [ -z "$devsim_pid" ] || kill "$devsim_pid" 2>/dev/null || true
  [ -z "${WINEPREFIX:-}" ] || wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine_run() { bash scripts/windows/wine-run.sh "$@"; }

fail() {
  echo "e2e.sh: FAILED: $*" >&2
  exit 1
}

echo "== a new Wine prefix: pjconfig-cli.exe list beside the exe"
mkdir -p "$work/portable"
cp -r "$win/bin/." "$work/portable/"
rm -f "$work/portable/pjconfig.ini"
out=$(WINEPREFIX=$work/prefix-new wine_run "$work/portable/pjconfig-cli.exe" list | tr -d '\r')
expected=$(printf '%s\n' "1	preset	Sony" "2	preset	EPSON" "3	preset	RICOH" "4	preset	NEC" \
  "5	preset	Panasonic")
[ "$out" = "$expected" ] || fail "list printed:
$out"
[ -f "$work/portable/pjconfig.ini" ] || fail "no pjconfig.ini beside the exe"
cmp -s "$work/portable/pjconfig.ini" <("$linux/bin/pjconfig-cli" --ini "$work/linux-new.ini" list \
  >/dev/null && cat "$work/linux-new.ini") || fail "the new settings file differs from Linux's"
echo "  printed the five presets; pjconfig.ini beside the exe, the same bytes as on Linux"

prefix=$PWD/$win/wine
export WINEPREFIX=$prefix
# One Wine server for all cases, its own messages in a file: one started by a
# case would write into that case's standard error.
wineserver -k 2>/dev/null || true
mkdir -p "$prefix"
wineserver -p 2>"$work/wineserver.log"
wine_run cmd /c exit >/dev/null
port=$work/device

start_device() { # start_device [DEVSIM OPTIONS...]
  rm -f "$port"
  "$linux/bin/pjconfig-devsim" --link "$port" "$@" >"$work/devsim.out" 2>&1 &
  devsim_pid=$!
  for _ in $(seq 100); do
    [ -e "$port" ] && break
    sleep 0.05
  done
  [ -e "$port" ] || fail "the simulated device did not start: $(cat "$work/devsim.out")"
  ln -sfn "$(readlink -f "$port")" "$prefix/dosdevices/com5"
}
stop_device() {
  kill "$devsim_pid" 2>/dev/null || true
  wait "$devsim_pid" 2>/dev/null || true
  devsim_pid=
}

# One case: the same command on both sides. PORT in the arguments becomes the
# pty on Linux and COM5 under Wine.
cases=0
run_case() { # run_case NAME "DEVSIM OPTIONS" ARGS...
  local name=$1 sim=$2
  shift 2
  local side args a
  for side in linux win; do
    mkdir -p "$work/$side"
    cp "$work/start.ini" "$work/$side/pjconfig.ini"
    args=()
    for a in "$@"; do
      if [ "$a" = PORT ]; then
        if [ $side = linux ]; then a=$port; else a=COM5; fi
      fi
      args+=("$a")
    done
    # shellcheck disable=SC2086
    start_device $sim
    set +e
    if [ $side = linux ]; then
      (cd "$work/$side" && timeout 120 "$OLDPWD/$linux/bin/pjconfig-cli" --ini pjconfig.ini \
        "${args[@]}" >out 2>err)
    else
      (cd "$work/$side" && timeout 120 bash "$OLDPWD/scripts/windows/wine-run.sh" \
        "$OLDPWD/$win/bin/pjconfig-cli.exe" --ini pjconfig.ini "${args[@]}" >out 2>err)
    fi
    echo $? >"$work/$side/rc"
    set -e
    stop_device
    tr -d '\r' <"$work/$side/out" >"$work/$side/out.lf"
    tr -d '\r' <"$work/$side/err" >"$work/$side/err.lf"
  done
  for f in rc out.lf err.lf pjconfig.ini; do
    cmp -s "$work/linux/$f" "$work/win/$f" || {
      echo "--- Linux $f:"
      cat "$work/linux/$f"
      echo "--- Windows $f:"
      cat "$work/win/$f"
      fail "$name: $f differs"
    }
  done
  cases=$((cases + 1))
  echo "  same on both: $name (exit $(cat "$work/linux/rc"))"
}

echo "== pjconfig-cli under Wine and on Linux against the simulated device (COM5 -> pty)"
"$linux/bin/pjconfig-cli" --ini "$work/start.ini" list >/dev/null
run_case "list" "" list
run_case "list --json" "" --json list
run_case "read RS port 1" "" read --port PORT 1
run_case "read RS port 2, --json" "" --json read --port PORT 2
run_case "read and add" "" read --port PORT 1 --add siteA
run_case "read --compare" "" read --port PORT 1 --compare EPSON
run_case "write EPSON" "" write --port PORT 1 --setting EPSON
run_case "write NEC --verify" "" write --port PORT 2 --setting NEC --verify
run_case "write without a setting" "" write --port PORT 1
run_case "status" "" status --port PORT
run_case "status, --json" "" --json status --port PORT
run_case "send" "" send --port PORT "@RUN ?MOD" --wait 300
run_case "read, device silent" "--silent >PJC" read --port PORT 1
run_case "bad usage" "" read --port PORT 3

# Under Wine received bytes are polled for; a poll's read that finds nothing
# (another reader took the bytes) must not end the port (see the README).
echo "== a read of the port that finds nothing leaves the port to QSerialPort (COM5 -> pty)"
start_device
out=$(timeout 120 bash scripts/windows/wine-run.sh "$win/bin/serial_readatonce.exe" COM5 |
  tr -d '\r') || fail "serial_readatonce.exe: $out"
stop_device
echo "  $out"

echo "== the work record's exports under Wine and on Linux, from tests/record's record file"
golden=tests/record
for side in linux win; do
  mkdir -p "$work/record-$side"
  cp "$work/start.ini" "$work/record-$side/pjconfig.ini"
  cp "$golden/pjconfig-record-2026.jsonl" "$work/record-$side/"
done
cli_on() { # cli_on SIDE ARGS... : pjconfig-cli on that side, in its record folder
  local side=$1
  shift
  if [ "$side" = linux ]; then
    (cd "$work/record-$side" && timeout 120 "$OLDPWD/$linux/bin/pjconfig-cli" --ini pjconfig.ini "$@")
  else
    (cd "$work/record-$side" && timeout 120 bash "$OLDPWD/scripts/windows/wine-run.sh" \
      "$OLDPWD/$win/bin/pjconfig-cli.exe" --ini pjconfig.ini "$@")
  fi
}
for side in linux win; do
  cli_on $side record --csv record.csv || fail "record --csv failed ($side)"
  cmp "$golden/record.csv" "$work/record-$side/record.csv" ||
    fail "the CSV exported on $side differs from $golden/record.csv"
  cli_on $side record --json | tr -d '\r' >"$work/record-$side/record.json" ||
    fail "record --json failed ($side)"
done
cmp "$work/record-linux/record.json" "$work/record-win/record.json" ||
  fail "record --json differs between Wine and Linux"
echo "  record --csv: the golden file's bytes on both sides; record --json the same on both"
cli_on win record --pdf report.pdf || fail "record --pdf failed under Wine"
pdf=$work/record-win/report.pdf
text=$(pdftotext -layout "$pdf" -) || fail "pdftotext cannot read the report made under Wine"
for wanted in "作業記録・引き渡し報告書" "現場: 3F 会議室A, \"奥\"、=1+2" "期間: 2026/03/04 〜 2026/03/04" \
  "場所: 3F 会議室A, \"奥\"" "設定: Sony" "作業記録の一覧" "書き込み" "自動判定" \
  "設定値の送信に失敗しました。（1）"; do
  grep -qF -- "$wanted" <<<"$text" || fail "the report made under Wine lacks \"$wanted\":
$text"
done
fonts=$(pdffonts "$pdf") || fail "pdffonts cannot read the report made under Wine"
# Columns from the right: name type encoding emb sub uni object ID (two).
embedded=$(tail -n +3 <<<"$fonts" | awk '{print $(NF-4)}' | sort -u)
[ "$embedded" = yes ] || fail "a font of the report made under Wine is not embedded:
$fonts"
echo "  record --pdf: its text read back, every font embedded:"
tail -n +3 <<<"$fonts" | awk '{print "    " $1}'
echo "e2e.sh: $cases cases the same under Wine and on Linux; the record's exports checked"

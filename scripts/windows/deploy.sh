#!/usr/bin/env bash
# deploy.sh QT-PREFIX FOLDER [--test] : puts beside the programs in FOLDER what
# they load, as windeployqt would: the platform plugin (with --test also the
# offscreen one the tests run on), the Windows Vista style, Qt's Japanese texts
# for the standard buttons, and every DLL that one of them names, found among
# Qt's and the compiler's; DLLs of Windows itself are left to Windows.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/windows/qt.sh
qt=$1
folder=$2
tests=${3:-}

mkdir -p "$folder/platforms" "$folder/styles" "$folder/translations"
cp "$qt/plugins/platforms/qwindows.dll" "$folder/platforms/"
[ -z "$tests" ] || cp "$qt/plugins/platforms/qoffscreen.dll" "$folder/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"
# Debian's qtbase_ja.qm: Qt looks in translations/ beside the program.
cp /usr/share/qt6/translations/qtbase_ja.qm "$folder/translations/"

gcc_lib=$(dirname "$($PJ_WIN_TRIPLE-g++-posix -print-libgcc-file-name)")
search=("$qt/bin" "$gcc_lib" "/usr/$PJ_WIN_TRIPLE/lib" "/usr/$PJ_WIN_TRIPLE/bin")
declare -A seen=()
queue=("$folder"/*.exe "$folder"/platforms/*.dll "$folder"/styles/*.dll)
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while read -r dll; do
    key=${dll,,}
    [ -z "${seen[$key]:-}" ] || continue
    seen[$key]=1
    for d in "${search[@]}"; do
      if [ -f "$d/$dll" ]; then
        cp "$d/$dll" "$folder/"
        queue+=("$folder/$dll")
        break
      fi
    done
  done < <($PJ_WIN_TRIPLE-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done

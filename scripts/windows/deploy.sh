#!/usr/bin/env bash
# deploy.sh QT-PREFIX FOLDER [--test] : puts beside the programs in FOLDER what
# they load, as windeployqt would: the platform plugin (with --test also the
# offscreen one the tests run on), the Windows styles (one plugin holds both
# Windows 11 and Vista),
# Qt's Japanese texts for the standard buttons, and every DLL that one of them
# names, found among Qt's and the compiler's, without their debug sections;
# DLLs of Windows itself are left to Windows.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/windows/qt.sh
qt=$1
folder=$2
tests=${3:-}

mkdir -p "$folder/platforms" "$folder/styles" "$folder/translations"
cp "$qt/plugins/platforms/qwindows.dll" "$folder/platforms/"
[ -z "$tests" ] || cp "$qt/plugins/platforms/qoffscreen.dll" "$folder/platforms/"
cp "$qt/plugins/styles/qmodernwindowsstyle.dll" "$folder/styles/"
# Qt 6.8's qtbase_ja.qm (toolchain.sh): Qt looks in translations/ beside the
# program.
cp "$qt/translations/qtbase_ja.qm" "$folder/translations/"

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
        # The compiler's runtime comes with its debug sections (libstdc++
        # alone is 24 MB with them); Qt's were stripped when installed.
        $PJ_WIN_TRIPLE-strip --strip-debug "$folder/$dll"
        queue+=("$folder/$dll")
        break
      fi
    done
  done < <($PJ_WIN_TRIPLE-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done

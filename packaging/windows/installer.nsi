; The pjconfig installer for Windows. scripts/windows/package.sh makes it:
;   makensis -DVERSION=a.b.c.d -DSTAGE=<folder> -DFILES=<files.nsh>
;            -DICON=<pjconfig.ico> -DOUTFILE=<setup.exe> installer.nsi
; STAGE holds the programs as the zip has them; FILES lists them as File and
; Delete lines, so the uninstaller removes what was installed and nothing
; else. Per user, without administrator rights; /S installs silently. The
; settings file lives in %APPDATA%\pjconfig and stays when uninstalling.
Unicode true
; The program is 64-bit, and so is its installer (and Wine without its 32-bit part runs it).
Target amd64-unicode
!include "MUI2.nsh"

Name "pjconfig"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\pjconfig"
InstallDirRegKey HKCU "Software\pjconfig" "InstallDir"
SetCompressor /SOLID lzma

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductName" "pjconfig"
VIAddVersionKey /LANG=1041 "FileDescription" "pjconfig setup"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "CompanyName" "pjconfig developers"
VIAddVersionKey /LANG=1041 "LegalCopyright" "pjconfig developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\pjconfig.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\pjconfig"

Section "pjconfig"
  SetOutPath "$INSTDIR"
  !define PJ_INSTALL
  !include "${FILES}"
  !undef PJ_INSTALL
  ; This copy keeps its settings in %APPDATA%\pjconfig, as an installed
  ; program should; the zip's copy keeps them beside itself.
  FileOpen $0 "$INSTDIR\pjconfig.installed" w
  FileWrite $0 "Installed by the pjconfig installer: the settings file is %APPDATA%\pjconfig\pjconfig.ini$\r$\n"
  FileClose $0
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\pjconfig.lnk" "$INSTDIR\pjconfig.exe" "" "$INSTDIR\pjconfig.exe" 0
  WriteRegStr HKCU "Software\pjconfig" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "pjconfig"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "pjconfig developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pjconfig.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !define PJ_UNINSTALL
  !include "${FILES}"
  !undef PJ_UNINSTALL
  Delete "$INSTDIR\pjconfig.installed"
  Delete "$INSTDIR\uninstall.exe"
  ; Only folders left empty go; the settings file is not here at all.
  RMDir "$INSTDIR\platforms"
  RMDir "$INSTDIR\styles"
  RMDir "$INSTDIR\translations"
  RMDir "$INSTDIR\licenses"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\pjconfig.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\pjconfig"
SectionEnd

; The Windows installer of Remote Diagnostic (NSIS 3, built on Linux by scripts/package-windows.sh).
;   makensis -DVERSION=1.0 -DSTAGE=<folder with the program> -DOUTFILE=<setup.exe> remote-diagnostic.nsi
; The program, its resources and THIRD-PARTY-NOTICES.txt go under Program Files; the Start-menu
; shortcut starts it in a per-user writable folder (%LOCALAPPDATA%\Remote Diagnostic), where it
; keeps setting.ini; an uninstaller is registered. The last page says that the ZeroTier One
; service must be installed.
; A 64-bit installer: the program is 64-bit, and so is the Wine it is tested under.
Target amd64-unicode
!include "MUI2.nsh"
!include "FileFunc.nsh"

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!ifndef STAGE
  !error "STAGE is not defined"
!endif
!ifndef OUTFILE
  !error "OUTFILE is not defined"
!endif

!define PRODUCT "Remote Diagnostic"
!define PUBLISHER "Remote Diagnostic maintainers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\RemoteDiagnostic"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define MUI_FINISHPAGE_TITLE "${PRODUCT} ${VERSION} is installed"
!define MUI_FINISHPAGE_TEXT "The ZeroTier One service must be installed on this computer: ${PRODUCT} joins the diagnosis network through it. Install ZeroTier One before you start ${PRODUCT}.$\r$\n$\r$\nStart ${PRODUCT} from the Start menu; it asks for administrator rights to read the ZeroTier service's access token."
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Remote Diagnostic"
  SetOutPath "$INSTDIR"
  File "${STAGE}\remote-diagnostic.exe"
  File "${STAGE}\rdiag.exe"
  File "${STAGE}\THIRD-PARTY-NOTICES.txt"
  SetOutPath "$INSTDIR\resource"
  File /r "${STAGE}\resource\*.*"

  ; The shortcut's working directory: the installing user's own writable folder (setting.ini).
  SetShellVarContext current
  CreateDirectory "$LOCALAPPDATA\${PRODUCT}"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  SetOutPath "$LOCALAPPDATA\${PRODUCT}"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\remote-diagnostic.exe" "" "$INSTDIR\remote-diagnostic.exe" 0

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\remote-diagnostic.exe,0"
  ; The installed size in KiB, as Apps & features shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\remote-diagnostic.exe"
  Delete "$INSTDIR\rdiag.exe"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  RMDir /r "$INSTDIR\resource"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  SetShellVarContext current
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  ; The program's one setting, and its folder when nothing else is in it.
  Delete "$LOCALAPPDATA\${PRODUCT}\setting.ini"
  RMDir "$LOCALAPPDATA\${PRODUCT}"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

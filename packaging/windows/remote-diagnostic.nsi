; The Windows installer of Remote Diagnostic (NSIS 3, built on Linux by scripts/package-windows.sh).
;   makensis -DVERSION=1.0 -DSTAGE=<folder with the program> -DOUTFILE=<setup.exe> remote-diagnostic.nsi
; The program, its launcher, its resources and THIRD-PARTY-NOTICES.txt go under Program Files; an
; uninstaller is registered. The last page says that the ZeroTier One service must be installed.
;
; One Start-menu shortcut for every user of the PC (the all-users Start menu). It starts
; remote-diagnostic-launcher.exe, which runs as the user who clicked it, without special rights:
; it makes that user's own %LOCALAPPDATA%\Remote Diagnostic and starts the program there, so
; each user's setting.ini lands in that user's folder. A shortcut's own working directory could
; not do that: written once for everyone it names one folder, and the program asks for
; administrator rights, so it may run as another account (an administrator's password given at
; the prompt) whose folders are not the user's.
;
; A running copy of the program is closed first, by the installer and the uninstaller alike
; (running_program.nsh); when it does not close, nothing is changed and the exit code is 2.
; A 64-bit installer: the program is 64-bit, and so is the Wine it is tested under.
Target amd64-unicode
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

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
; Its pages drawn sharp at the system's DPI (the pages follow the system DPI, not each monitor's).
ManifestDPIAware true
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

!include "${__FILEDIR__}\running_program.nsh"
!insertmacro RD_RUNNING_PROGRAM_FUNCTIONS ""
!insertmacro RD_RUNNING_PROGRAM_FUNCTIONS "un."

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Remote Diagnostic"
  Call RdEnsureProgramClosed
  SetOutPath "$INSTDIR"
  ; The program first: should its file still be in use (a copy in another user's session, which
  ; this session cannot see), the installation stops before any other file has changed.
  ClearErrors
  SetOverwrite try
  File "${STAGE}\remote-diagnostic.exe"
  ${If} ${Errors}
    DetailPrint "$INSTDIR\remote-diagnostic.exe is in use: nothing was changed"
    SetErrorLevel 2
    Abort
  ${EndIf}
  SetOverwrite on
  File "${STAGE}\remote-diagnostic-launcher.exe"
  File "${STAGE}\rdiag.exe"
  File "${STAGE}\THIRD-PARTY-NOTICES.txt"
  SetOutPath "$INSTDIR\resource"
  File /r "${STAGE}\resource\*.*"

  ; Earlier versions made the shortcut for the installing user only.
  SetShellVarContext current
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  ; The installing user's settings folder, as the launcher makes it for every other user.
  CreateDirectory "$LOCALAPPDATA\${PRODUCT}"
  ; One shortcut for every user: the launcher, with the program's icon.
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\remote-diagnostic-launcher.exe" "" \
    "$INSTDIR\remote-diagnostic.exe" 0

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
  Call un.RdEnsureProgramClosed
  ; The program first: while its file is in use (a copy in another user's session), nothing else
  ; is removed.
  ClearErrors
  Delete "$INSTDIR\remote-diagnostic.exe"
  ${If} ${Errors}
  ${AndIf} ${FileExists} "$INSTDIR\remote-diagnostic.exe"
    DetailPrint "$INSTDIR\remote-diagnostic.exe is in use: nothing was removed"
    SetErrorLevel 2
    Abort
  ${EndIf}
  Delete "$INSTDIR\remote-diagnostic-launcher.exe"
  Delete "$INSTDIR\rdiag.exe"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  RMDir /r "$INSTDIR\resource"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  ; The settings and session logs of the user who uninstalls, and their folder when nothing else
  ; is in it. Other users' folders are theirs: an uninstaller running as one user cannot know them.
  SetShellVarContext current
  Delete "$LOCALAPPDATA\${PRODUCT}\setting.ini"
  RMDir /r "$LOCALAPPDATA\${PRODUCT}\logs"
  RMDir "$LOCALAPPDATA\${PRODUCT}"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

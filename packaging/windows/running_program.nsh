; Closing a running copy of the program before the installer or the uninstaller touches its files
; (included by remote-diagnostic.nsi; needs LogicLib and FileFunc).
;
; A copy runs while the program's single-instance lock, the named mutex of app/single_instance.h,
; exists in this logon session. Its main frame (window class "UIMainFrame", in a process whose file
; is remote-diagnostic.exe) is sent WM_CLOSE: the same close as its close button, so the program
; stops its threads and leaves its networks (within 3 s) before it ends. The wait is bounded
; (RD_CLOSE_POLLS x RD_CLOSE_POLL_MS); afterwards the process itself is waited for, so that its
; file is free. A copy that does not end in time is left running: the caller asks the user (Retry
; or Cancel; in silent mode Cancel) and fails without touching a file.

!define RD_INSTANCE_MUTEX "TELIQ_REMOTE_DIAGNOSTIC_Mutex"
!define RD_FRAME_CLASS "UIMainFrame"
!define RD_PROGRAM_FILE "remote-diagnostic.exe"
!define RD_CLOSE_POLLS 60
!define RD_CLOSE_POLL_MS 250
!define RD_PROCESS_END_MS 5000
!define RD_MAX_FRAMES 32
!define RD_SYNCHRONIZE 0x00100000
!define RD_QUERY_AND_SYNCHRONIZE 0x00101000 ; PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE
!define RD_WM_CLOSE 0x0010

; What RdFindFrame found: a frame of the program not asked yet, and its process (0 for none).
Var RdFrame
Var RdProcess

!macro RD_RUNNING_PROGRAM_FUNCTIONS UN
; Pushes 1 while the single-instance lock exists, else 0.
Function ${UN}RdProgramRuns
  Push $0
  System::Call 'kernel32::OpenMutexW(i ${RD_SYNCHRONIZE}, i 0, w "${RD_INSTANCE_MUTEX}") p .r0'
  ${If} $0 P<> 0
    ; The lock is not ours to keep: an open handle of ours would keep it in being.
    System::Call 'kernel32::CloseHandle(p r0)'
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Exch $0
FunctionEnd

; Sets RdFrame to a frame of the program other than the one on the stack (the frame asked last),
; and RdProcess to its process opened for waiting; both 0 when there is none.
Function ${UN}RdFindFrame
  Exch $0 ; the frame asked last
  Push $1
  Push $2
  Push $3
  StrCpy $RdFrame 0
  StrCpy $RdProcess 0
  ${For} $1 1 ${RD_MAX_FRAMES}
    System::Call 'user32::FindWindowExW(p 0, p $RdFrame, w "${RD_FRAME_CLASS}", p 0) p .s'
    Pop $RdFrame
    ${If} $RdFrame P= 0
      ${Break}
    ${EndIf}
    ${If} $RdFrame P= $0
      ${Continue}
    ${EndIf}
    System::Call 'user32::GetWindowThreadProcessId(p $RdFrame, *i .r2)'
    System::Call 'kernel32::OpenProcess(i ${RD_QUERY_AND_SYNCHRONIZE}, i 0, i r2) p .r2'
    ${If} $2 P= 0
      ${Continue}
    ${EndIf}
    StrCpy $3 ""
    System::Call 'kernel32::QueryFullProcessImageNameW(p r2, i 0, w .r3, *i ${NSIS_MAX_STRLEN})'
    ${GetFileName} $3 $3
    ${If} $3 == "${RD_PROGRAM_FILE}" ; compared ignoring case, as Windows compares file names
      StrCpy $RdProcess $2
      ${Break}
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r2)'
  ${Next}
  ${If} $RdProcess P= 0
    StrCpy $RdFrame 0
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Asks a running copy to close and waits for it, bounded. Pushes "closed" (also when none ran) or
; "running".
Function ${UN}RdCloseRunningProgram
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $0 "running"
  StrCpy $1 0 ; the frame asked last
  StrCpy $2 0 ; its process
  ${For} $3 0 ${RD_CLOSE_POLLS}
    Call ${UN}RdProgramRuns
    Exch $0
    ${If} $0 == 0
      Pop $0
      StrCpy $0 "closed"
      ${Break}
    ${EndIf}
    Pop $0
    ${If} $3 == ${RD_CLOSE_POLLS}
      ${Break}
    ${EndIf}
    Push $1
    Call ${UN}RdFindFrame
    ${If} $RdFrame P<> 0
      DetailPrint "Closing the running ${PRODUCT}"
      System::Call 'user32::PostMessageW(p $RdFrame, i ${RD_WM_CLOSE}, p 0, p 0)'
      StrCpy $1 $RdFrame
      ${If} $2 P<> 0
        System::Call 'kernel32::CloseHandle(p r2)'
      ${EndIf}
      StrCpy $2 $RdProcess
    ${EndIf}
    Sleep ${RD_CLOSE_POLL_MS}
  ${Next}
  ${If} $2 P<> 0
    ; The lock goes with the process's end; its file is free once the process has ended.
    ${If} $0 == "closed"
      System::Call 'kernel32::WaitForSingleObject(p r2, i ${RD_PROCESS_END_MS})'
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r2)'
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Closes a running copy before anything is changed. When it stays, asks Retry or Cancel (silent
; mode: Cancel); Cancel ends the run with exit code 2, every file and entry as it was.
Function ${UN}RdEnsureProgramClosed
  Push $0
  ${Do}
    Call ${UN}RdCloseRunningProgram
    Pop $0
    ${If} $0 == "closed"
      Pop $0
      Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${PRODUCT} is running and did not close. Close it, then click Retry.$\r$\nCancel stops here and leaves ${PRODUCT} as it is." \
      /SD IDCANCEL IDRETRY rd_retry
    Pop $0
    DetailPrint "${PRODUCT} is still running: nothing was changed"
    SetErrorLevel 2
    Abort
  rd_retry:
  ${Loop}
FunctionEnd
!macroend

; Quorvent's own steps in the installer and the uninstaller that CPack makes, which its script
; calls (cmake/WindowsPackage.cmake): a running Quorvent is asked to close before the program's
; files are replaced or removed, and the uninstaller removes the tasks that start the program at
; its users' logon.

!include LogicLib.nsh
!include x64.nsh

; How long, in quarter seconds, the program's files may stay in use once quorvent-close has
; returned: a Quorvent that has let go of its lock still has to end.
!define QUORVENT_ENDING_PATIENCE 40

; Sets $R0 to FILE when it is in use, for a running program cannot be opened for writing; leaves
; $R0 alone when it is not or when $R0 already names a file in use.
!macro QUORVENT_CHECK_IN_USE FILE
  ${If} $R0 == ""
  ${AndIf} ${FileExists} "${FILE}"
    ClearErrors
    FileOpen $R1 "${FILE}" a
    ${If} ${Errors}
      StrCpy $R0 "${FILE}"
    ${Else}
      FileClose $R1
    ${EndIf}
  ${EndIf}
!macroend

!macro QUORVENT_CLOSING un
; Sets $R0 to the first of the programs in $INSTDIR that is in use, or to "" when none is.
Function ${un}QuorventProgramInUse
  StrCpy $R0 ""
  !insertmacro QUORVENT_CHECK_IN_USE "$INSTDIR\quorvent.exe"
  !insertmacro QUORVENT_CHECK_IN_USE "$INSTDIR\quorvent-demo.exe"
FunctionEnd

; Runs quorvent-close, whose path is on the stack, then waits until the programs in $INSTDIR are
; free. When they stay in use, it says so with what quorvent-close said, and stops.
Function ${un}CloseQuorvent
  Exch $0
  Push $1
  Push $2
  Push $R0
  Push $R1
  DetailPrint "Asking a running Quorvent to close"
  ; Its status (or "error" where it could not run), then what it said. What decides is whether
  ; the files are free: a Quorvent that runs from another folder is in nobody's way.
  nsExec::ExecToStack '"$0"'
  Pop $1
  Pop $2
  DetailPrint "$2"
  StrCpy $1 0
  ${Do}
    Call ${un}QuorventProgramInUse
    ${If} $R0 == ""
      ${Break}
    ${EndIf}
    ${If} $1 >= ${QUORVENT_ENDING_PATIENCE}
      MessageBox MB_OK|MB_ICONSTOP "Quorvent is still running, so its files cannot be replaced or removed: $R0 is in use.$\n$\n$2$\n$\nClose Quorvent from its tray icon (Exit), then try again." /SD IDOK
      Abort "Quorvent is still running"
    ${EndIf}
    Sleep 250
    IntOp $1 $1 + 1
  ${Loop}
  Pop $R1
  Pop $R0
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro QUORVENT_CLOSING ""
!insertmacro QUORVENT_CLOSING "un."

; Before any file is replaced: the new quorvent-close, from a folder of its own, since the one in
; $INSTDIR may be of a version that has none, or be missing.
!macro QuorventCloseBeforeInstall
  InitPluginsDir
  File "/oname=$PLUGINSDIR\quorvent-close.exe" "${INST_DIR}\quorvent-close.exe"
  Push "$PLUGINSDIR\quorvent-close.exe"
  Call CloseQuorvent
!macroend

; The tasks that the program registers, one per program and user, are named "Quorvent at logon
; (PROGRAM, USER)", and the Task Scheduler keeps each in a file of that name: every user's is
; found there, whoever registered it. An uninstaller that an installer runs in place of its own
; folder (to replace this version) leaves them: they start the program that it installs again.
Function un.DeleteLogonTasks
  StrCmp $EXEDIR $INSTDIR done
  ${DisableX64FSRedirection}
  FindFirst $0 $1 "$SYSDIR\Tasks\Quorvent at logon (*)"
  ${DoWhile} $1 != ""
    DetailPrint "Removing the task $1"
    nsExec::ExecToLog '"$SYSDIR\schtasks.exe" /Delete /TN "$1" /F'
    Pop $2
    FindNext $0 $1
  ${Loop}
  FindClose $0
  ${EnableX64FSRedirection}
  done:
FunctionEnd

!macro QuorventBeforeUninstall
  Push "$INSTDIR\quorvent-close.exe"
  Call un.CloseQuorvent
  Call un.DeleteLogonTasks
!macroend

; Nudgewell setup: installs the program folder for the current user, without administrator rights,
; upgrades it in place without touching the reminders, and takes it away again.
;
; makensis -DDIST=<program folder> -DICON=<rings.ico> -DOUTFILE=<setup.exe> Nudgewell.nsi
;
; Switches
;   setup:     /S silent; /D=<folder> target folder (last, unquoted); /RUN start Nudgewell when a
;              silent setup ends (an interactive one has a ticked box for it).
;   uninstall: /S silent; /DELETEREMINDERS delete Nudgewell.mdb too (otherwise a silent uninstall
;              keeps it and an interactive one asks, "keep" being the default).
; Exit codes: 0 done, 1 cancelled by the user, 2 failed, 3 target folder not writable,
;             4 another Nudgewell setup is running.

Unicode true
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma
AllowSkipFiles off  ; a file that cannot be written stops the setup instead of being left out

!ifndef DIST | ICON | OUTFILE
  !error "DIST, ICON and OUTFILE must be defined"
!endif

; The version is the program file's own: its version resource is the one place it is kept.
!getdllversion "${DIST}\Nudgewell.exe" NW_VERSION_
!define VERSION "${NW_VERSION_1}.${NW_VERSION_2}"
!define PUBLISHER "Kestrelby"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Nudgewell"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define UNINSTALLER "uninstall.exe"

!define EXIT_NOT_WRITABLE 3
!define EXIT_BUSY 4

Name "Nudgewell"
Caption "Nudgewell ${VERSION} Setup"
UninstallCaption "Nudgewell Uninstall"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Nudgewell"
; An upgrade goes where the last setup put the program.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Nudgewell ${VERSION}"

VIProductVersion "${NW_VERSION_1}.${NW_VERSION_2}.${NW_VERSION_3}.${NW_VERSION_4}"
VIFileVersion "${NW_VERSION_1}.${NW_VERSION_2}.${NW_VERSION_3}.${NW_VERSION_4}"
VIAddVersionKey /LANG=1033 "ProductName" "Nudgewell"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "Nudgewell Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright ${PUBLISHER}"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"

!define MUI_PAGE_CUSTOMFUNCTION_LEAVE directoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Nudgewell"
!define MUI_FINISHPAGE_RUN_FUNCTION startProgram
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Var freshInstall     ; 1 when there was no program in the target folder before this setup
Var closedRunning    ; 1 when this setup closed a running Nudgewell
Var madeDatabase     ; 1 when this setup put the empty database into the folder

; ---- shared by setup and uninstall ------------------------------------------------------------

; One setup or uninstall at a time in this session: a second one would fight the first over the
; same files and registry entries.
!macro ONLY_ONE
  System::Call 'kernel32::CreateMutexW(p 0, i 1, w "Local\Nudgewell.Setup") p .r0 ?e'
  Pop $1
  ${If} $1 = 183  ; ERROR_ALREADY_EXISTS
    MessageBox MB_OK|MB_ICONSTOP "Another Nudgewell setup is running. Finish it first, then try again." /SD IDOK
    SetErrorLevel ${EXIT_BUSY}
    Quit
  ${EndIf}
!macroend

; Closes a running Nudgewell the way Windows does: its windows of the class NudgewellForm titled
; "Nudgewell" (the invisible startup window among them) are sent WM_CLOSE, on which the program
; removes its icon and ends. Only a copy that is still there after a few seconds is ended by
; force. With ONLY_FROM_INSTDIR, a copy that runs from another folder is left alone.
; Sets $closedRunning to 1 when it closed a copy.
; The long form of the path on the stack, replacing it: a program started by its 8.3 path names
; its folder that way, and the two spellings must compare equal. A path that cannot be resolved
; (a file that is not there) stays as it is.
!macro LONG_PATH un
Function ${un}longPath
  Exch $0
  Push $1
  Push $2
  System::Call 'kernel32::GetLongPathNameW(w r0, w .r1, i ${NSIS_MAX_STRLEN}) i .r2'
  ${If} $2 > 0
  ${AndIf} $2 < ${NSIS_MAX_STRLEN}
    StrCpy $0 $1
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro LONG_PATH ""
!insertmacro LONG_PATH "un."

!macro CLOSE_RUNNING un
Function ${un}closeRunning
  Exch $R8  ; 1: only a copy whose program file lies in $INSTDIR
  Push $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  Push $R9
  StrCpy $R9 0
  ${DoWhile} $R9 < 3
    IntOp $R9 $R9 + 1
    ; The first window of the program; its process is the one to close.
    StrCpy $R0 0
    StrCpy $R1 0
    ${Do}
      FindWindow $R0 "NudgewellForm" "Nudgewell" "" $R0
      ${IfThen} $R0 = 0 ${|} ${ExitDo} ${|}
      System::Call 'user32::GetWindowThreadProcessId(p R0, *i .R1)'
      ${If} $R8 = 1
        ; PROCESS_QUERY_LIMITED_INFORMATION
        System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i R1) p .R2'
        StrCpy $R5 ""
        ${If} $R2 <> 0
          System::Call 'kernel32::QueryFullProcessImageNameW(p R2, i 0, w .R5, *i ${NSIS_MAX_STRLEN})'
          System::Call 'kernel32::CloseHandle(p R2)'
        ${EndIf}
        ; Both in their long form, so an 8.3 spelling of the same folder still matches.
        Push $R5
        Call ${un}longPath
        Pop $R5
        Push "$INSTDIR\Nudgewell.exe"
        Call ${un}longPath
        Pop $R3
        ; When the program's path cannot be read it counts as this folder's copy.
        ${If} $R5 != ""
        ${AndIf} $R5 != $R3
          StrCpy $R1 0
          ${Continue}
        ${EndIf}
      ${EndIf}
      ${ExitDo}
    ${Loop}
    ${IfThen} $R1 = 0 ${|} ${ExitDo} ${|}

    DetailPrint "Closing the running Nudgewell"
    ; SYNCHRONIZE | PROCESS_TERMINATE
    System::Call 'kernel32::OpenProcess(i 0x100001, i 0, i R1) p .R2'
    ; Every such window of that process is asked to close.
    StrCpy $R0 0
    ${Do}
      FindWindow $R0 "NudgewellForm" "Nudgewell" "" $R0
      ${IfThen} $R0 = 0 ${|} ${ExitDo} ${|}
      System::Call 'user32::GetWindowThreadProcessId(p R0, *i .R3)'
      ${If} $R3 = $R1
        System::Call 'user32::PostMessageW(p R0, i ${WM_CLOSE}, p 0, p 0)'
      ${EndIf}
    ${Loop}
    StrCpy $closedRunning 1
    ${If} $R2 <> 0
      System::Call 'kernel32::WaitForSingleObject(p R2, i 5000) i .R4'
      ${If} $R4 <> 0
        DetailPrint "Nudgewell did not close; ending it"
        System::Call 'kernel32::TerminateProcess(p R2, i 1)'
        System::Call 'kernel32::WaitForSingleObject(p R2, i 5000)'
      ${EndIf}
      System::Call 'kernel32::CloseHandle(p R2)'
    ${Else}
      ; No handle on the process: wait for its windows to go.
      StrCpy $R4 0
      ${Do}
        Sleep 100
        IntOp $R4 $R4 + 1
        FindWindow $R0 "NudgewellForm" "Nudgewell"
        ${IfThen} $R0 = 0 ${|} ${ExitDo} ${|}
      ${LoopUntil} $R4 >= 50
    ${EndIf}
  ${Loop}
  Pop $R9
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
  Pop $R8
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING ""
!insertmacro CLOSE_RUNNING "un."

; ---- setup ------------------------------------------------------------------------------------

; 1 in $0 when the folder in $INSTDIR can be made and written; nothing of the check stays behind.
Function folderWritable
  Push $1
  Push $2
  StrCpy $2 0
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    StrCpy $2 1  ; made by the check, taken away again
  ${EndIf}
  ClearErrors
  CreateDirectory "$INSTDIR"
  StrCpy $0 0
  ${IfNot} ${Errors}
    ClearErrors
    FileOpen $1 "$INSTDIR\~nudgewell-setup.tmp" w
    ${IfNot} ${Errors}
      FileClose $1
      Delete "$INSTDIR\~nudgewell-setup.tmp"
      StrCpy $0 1
    ${EndIf}
  ${EndIf}
  ${If} $2 = 1
    RMDir "$INSTDIR"  ; only if empty: never anything the user put there
  ${EndIf}
  Pop $2
  Pop $1
FunctionEnd

!define NOT_WRITABLE_TEXT "Nudgewell cannot be installed in$\r$\n$INSTDIR$\r$\n$\r$\nThis folder cannot be written to. Choose a folder of your own, for example one in your user profile."

Function directoryLeave
  Call folderWritable
  ${If} $0 <> 1
    MessageBox MB_OK|MB_ICONSTOP "${NOT_WRITABLE_TEXT}"
    Abort  ; stays on the folder page
  ${EndIf}
FunctionEnd

; The size in KiB of the program's own files in $INSTDIR, the reminders among them, in $0: a
; folder the user chose may hold much else of theirs, which is not the program's to count.
!macro ADD_FILE_SIZE name
  ClearErrors
  FileOpen $1 "$INSTDIR\${name}" r
  ${IfNot} ${Errors}
    FileSeek $1 0 END $2
    FileClose $1
    IntOp $2 $2 + 1023
    IntOp $2 $2 / 1024
    IntOp $0 $0 + $2
  ${EndIf}
!macroend
Function programSize
  Push $1
  Push $2
  StrCpy $0 0
  !insertmacro ADD_FILE_SIZE "Nudgewell.exe"
  !insertmacro ADD_FILE_SIZE "Perchlight.dll"
  !insertmacro ADD_FILE_SIZE "Nudgewell.mdb"
  !insertmacro ADD_FILE_SIZE "chimes.wav"
  !insertmacro ADD_FILE_SIZE "${UNINSTALLER}"
  Pop $2
  Pop $1
FunctionEnd

Function startProgram
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\Nudgewell.exe"'
FunctionEnd

Function .onInit
  !insertmacro ONLY_ONE
  StrCpy $closedRunning 0
  StrCpy $freshInstall 1
  StrCpy $madeDatabase 0
FunctionEnd

Section "Nudgewell" SecProgram
  SectionIn RO
  SetShellVarContext current

  Call folderWritable
  ${If} $0 <> 1
    MessageBox MB_OK|MB_ICONSTOP "${NOT_WRITABLE_TEXT}" /SD IDOK
    SetErrorLevel ${EXIT_NOT_WRITABLE}
    Abort
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\Nudgewell.exe"
    StrCpy $freshInstall 0
  ${EndIf}

  ; The program keeps its files open while it runs (and the old copy would refuse the new one).
  Push 0
  Call closeRunning

  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "${DIST}\Nudgewell.exe"
  File "${DIST}\Perchlight.dll"
  File "${DIST}\chimes.wav"
  ; The reminders are the user's: an existing database is never replaced, whatever it holds.
  ${IfNot} ${FileExists} "$INSTDIR\Nudgewell.mdb"
    StrCpy $madeDatabase 1  ; before the copy: a half-written one is this setup's too
    SetOverwrite off
    File "${DIST}\Nudgewell.mdb"
    SetOverwrite on
  ${EndIf}
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortcut "$SMPROGRAMS\Nudgewell.lnk" "$INSTDIR\Nudgewell.exe" "" "$INSTDIR\Nudgewell.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Nudgewell"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Nudgewell.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  Call programSize
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function .onInstSuccess
  ; The interactive setup asks on its last page. A silent one starts the program when asked to,
  ; or when it closed a running copy: an upgrade leaves the user where they were.
  ${If} ${Silent}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/RUN" $1
    ${IfNot} ${Errors}
      Call startProgram
    ${ElseIf} $closedRunning = 1
      Call startProgram
    ${EndIf}
  ${EndIf}
FunctionEnd

Function .onInstFailed
  ; A setup that could not finish takes back what it put there, and only that. A first install
  ; takes its program files away again; an upgrade keeps whatever of the old program is still
  ; there. The database goes only when this setup made it: reminders kept from an uninstall lie
  ; in a folder without a program and are the user's. The shortcut and the Uninstall entry are
  ; written last, after everything that can fail, so a failed setup has none of its own; those of
  ; an install elsewhere are not its to take.
  ${If} $freshInstall = 1
    Delete "$INSTDIR\Nudgewell.exe"
    Delete "$INSTDIR\Perchlight.dll"
    Delete "$INSTDIR\chimes.wav"
    Delete "$INSTDIR\${UNINSTALLER}"
  ${EndIf}
  ${If} $madeDatabase = 1
    Delete "$INSTDIR\Nudgewell.mdb"
  ${EndIf}
  RMDir "$INSTDIR"  ; only when empty
FunctionEnd

; ---- uninstall --------------------------------------------------------------------------------

Function un.onInit
  !insertmacro ONLY_ONE
  StrCpy $closedRunning 0
FunctionEnd

; Strips the quotes around a command and compares its program with $INSTDIR\Nudgewell.exe.
; 1 in $0 when the Run value starts this folder's program.
Function un.runValueIsOurs
  Push $1
  Push $2
  StrCpy $0 0
  ReadRegStr $1 HKCU "${RUN_KEY}" "Reminder"
  StrCpy $2 $1 1
  ${If} $2 == '"'
    StrCpy $1 $1 "" 1
    StrCpy $2 $1 1 -1
    ${If} $2 == '"'
      StrCpy $1 $1 -1
    ${EndIf}
  ${EndIf}
  ; In their long forms: a copy started by its 8.3 path wrote that spelling. The program file
  ; is still there to resolve them, since this runs before the files go.
  Push $1
  Call un.longPath
  Pop $1
  Push "$INSTDIR\Nudgewell.exe"
  Call un.longPath
  Pop $2
  ${If} $1 == $2  ; the comparison ignores case, as the file system does
    StrCpy $0 1
  ${EndIf}
  Pop $2
  Pop $1
FunctionEnd

; 1 in $0 when the Uninstall entry is this folder's, or names no folder at all.
Function un.entryIsOurs
  Push $1
  Push $2
  StrCpy $0 1
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $1 != ""
    ; Both in their long forms, while the folder is still there to resolve them.
    Push $1
    Call un.longPath
    Pop $1
    Push $INSTDIR
    Call un.longPath
    Pop $2
    ${If} $1 != $2  ; ignoring case, as the file system does
      StrCpy $0 0
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
FunctionEnd

; Deletes a file of the program in $INSTDIR; one that stays (held open by another program) is
; added to the list in $R2, a line each.
!macro UN_DELETE name
  Delete "$INSTDIR\${name}"
  ${If} ${FileExists} "$INSTDIR\${name}"
    StrCpy $R2 "$R2${name}$\r$\n"
  ${EndIf}
!macroend

Section "Uninstall"
  SetShellVarContext current

  ; Whether the reminders go too: only when the user says so.
  StrCpy $R0 0
  ${un.GetParameters} $0
  ClearErrors
  ${un.GetOptions} $0 "/DELETEREMINDERS" $1
  ${IfNot} ${Errors}
    StrCpy $R0 1
  ${ElseIf} ${FileExists} "$INSTDIR\Nudgewell.mdb"
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "Delete your reminders too?$\r$\n$\r$\nChoose No to keep them in$\r$\n$INSTDIR\Nudgewell.mdb" /SD IDNO IDNO keep
    StrCpy $R0 1
    keep:
  ${EndIf}

  Push 1
  Call un.closeRunning

  ; Perchlight takes away exactly what it registered, the same way it registered it.
  ${If} ${FileExists} "$INSTDIR\Perchlight.dll"
    ClearErrors
    UnRegDLL "$INSTDIR\Perchlight.dll"
    ${If} ${Errors}
      DetailPrint "Perchlight.dll could not be unregistered"
    ${EndIf}
  ${EndIf}

  ; The logon entry goes only when it would start this copy.
  Call un.runValueIsOurs
  ${If} $0 = 1
    DeleteRegValue HKCU "${RUN_KEY}" "Reminder"
  ${EndIf}
  ; So do the Uninstall entry and the shortcut: a later setup into another folder wrote its own
  ; over them, and that copy keeps them when the one left here goes.
  Call un.entryIsOurs
  StrCpy $R1 $0

  StrCpy $R2 ""
  !insertmacro UN_DELETE "Nudgewell.exe"
  !insertmacro UN_DELETE "Perchlight.dll"
  !insertmacro UN_DELETE "chimes.wav"
  ${If} $R0 = 1
    !insertmacro UN_DELETE "Nudgewell.mdb"
  ${EndIf}
  ${If} $R2 != ""
    ; Another program has them open. The uninstaller and its entry stay, to finish the
    ; uninstall once that program is closed.
    MessageBox MB_OK|MB_ICONEXCLAMATION "Nudgewell could not remove these files from$\r$\n$INSTDIR$\r$\n$\r$\n$R2$\r$\nAnother program has them open. Close it, then uninstall Nudgewell again." /SD IDOK
    SetErrorLevel 2
    Return
  ${EndIf}
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"  ; only when empty: what else lies there is the user's

  ${If} $R1 = 1
    Delete "$SMPROGRAMS\Nudgewell.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd

; Nudgewell setup: installs the program folder for the current user, without administrator rights,
; upgrades it in place without touching the reminders, moves it with its reminders to another
; folder, and takes it away again.
;
; It is made in two passes (installer/MakeSetup.cmake runs them):
;   makensis -DDIST=<program folder> -DICON=<rings.ico> -DOUTFILE=<writer.exe> -DUNINSTALLER_PASS Nudgewell.nsi
;     a program that, run once, writes the uninstaller beside itself: the uninstaller so carries a
;     version resource of its own ("Uninstall Nudgewell") and is signed on its own;
;   makensis -DDIST=... -DICON=... -DOUTFILE=<setup.exe> -DUNINSTALLER_FILE=<that uninstaller> Nudgewell.nsi
;     the setup, which puts that uninstaller into the program folder as it is.
; With -DSIGN=<command>, the command is run on the uninstaller and on the setup once each is
; made, with %1 for the file, which it signs in place.
;
; Switches
;   setup:     /S silent; /D=<folder> target folder (last, unquoted: a quoted one is refused with
;              3); /RUN start Nudgewell when a silent setup ends (an interactive one has a ticked
;              box for it).
;   uninstall: /S silent; /DELETEREMINDERS delete Nudgewell.mdb too (otherwise a silent uninstall
;              keeps it and an interactive one asks, "keep" being the default). The Uninstall
;              entry runs it with _?=<its folder>, so that it does its work where it lies and
;              its caller can wait for it and read its exit code.
; Exit codes of the setup: 0 done, 1 cancelled by the user, 2 failed, 3 the folder cannot be used
;   (it cannot be made or written to, its path is too long, it holds another program's files, or
;   reminders of its own while Nudgewell with its reminders is installed elsewhere, or it was
;   given with /D= in quotes), 4 another
;   Nudgewell setup is running, 5 a newer Nudgewell is installed (silent only: an interactive
;   setup asks).
; Exit codes of the uninstaller: 0 done, 1 cancelled by the user, 2 a file of the program is
;   held open by another program (nothing was removed), 4 another Nudgewell setup is running.

Unicode true
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma
AllowSkipFiles off  ; a file that cannot be written stops the setup instead of being left out

!ifndef DIST | ICON | OUTFILE
  !error "DIST, ICON and OUTFILE must be defined"
!endif
!ifndef UNINSTALLER_PASS & UNINSTALLER_FILE
  !ifndef UNINSTALLER_PASS
    !error "either UNINSTALLER_PASS or UNINSTALLER_FILE must be defined"
  !endif
!endif

; The version is the product's, which the build writes into the program file's version resource
; and the tray component's alike: the setup takes it from there for its own, its uninstaller's,
; the Uninstall entry's DisplayVersion and its check for a newer installed copy (all four parts).
!getdllversion "${DIST}\Nudgewell.exe" NW_VERSION_
!getdllversion "${DIST}\Perchlight.dll" NW_LIBRARY_VERSION_
!if "${NW_LIBRARY_VERSION_1}.${NW_LIBRARY_VERSION_2}.${NW_LIBRARY_VERSION_3}.${NW_LIBRARY_VERSION_4}" != "${NW_VERSION_1}.${NW_VERSION_2}.${NW_VERSION_3}.${NW_VERSION_4}"
  !error "Perchlight.dll and Nudgewell.exe carry different versions"
!endif
!define VERSION "${NW_VERSION_1}.${NW_VERSION_2}.${NW_VERSION_3}.${NW_VERSION_4}"
!define PUBLISHER "Kestrelby"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Nudgewell"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define PERCHLIGHT_SERVER_KEY "CLSID\{8EAD24E7-C1DD-11D4-B23E-0050BA89392C}\InprocServer32"
; A name no other program's uninstaller has; setups before this one wrote "uninstall.exe".
!define UNINSTALLER "Nudgewell-uninstall.exe"
!define OLD_UNINSTALLER "uninstall.exe"
; The longest path of the program's files must stay within MAX_PATH (259 characters and the
; terminating zero), which the program and the system's shell still use: the folder, a
; backslash and the longest name, the uninstaller's (23).
!define MAX_FOLDER_LENGTH 235

!define EXIT_FAILED 2
!define EXIT_FOLDER 3
!define EXIT_BUSY 4
!define EXIT_NEWER 5
!define EXIT_HELD 2  ; the uninstaller's: a file of the program is held open

; The program's windows, as the setup finds a running copy: their class (the toolkit's form
; class) and the title every one of them carries.
!define WINDOW_CLASS "NudgewellForm"
!define WINDOW_TITLE "Nudgewell"

; The program's own files in its folder, beside its reminders (Nudgewell.mdb) and its
; uninstaller: each use inserts the macro it names once for each of them, so that the setup, its
; size, its rollback and the uninstall all read this one list.
!macro PROGRAM_FILES each
  !insertmacro ${each} "Nudgewell.exe"
  !insertmacro ${each} "Perchlight.dll"
  !insertmacro ${each} "chimes.wav"
!macroend

Name "Nudgewell"
Caption "Nudgewell ${VERSION} Setup"
UninstallCaption "Nudgewell Uninstall"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Nudgewell"
; An upgrade goes where the last setup put the program.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Nudgewell ${VERSION}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "Nudgewell"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
!ifdef UNINSTALLER_PASS
  VIAddVersionKey /LANG=1033 "FileDescription" "Uninstall Nudgewell"
  VIAddVersionKey /LANG=1033 "OriginalFilename" "${UNINSTALLER}"
!else
  VIAddVersionKey /LANG=1033 "FileDescription" "Nudgewell Setup"
  VIAddVersionKey /LANG=1033 "OriginalFilename" "Nudgewell-setup.exe"
!endif
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright ${PUBLISHER}"

!ifdef SIGN
  !ifdef UNINSTALLER_PASS
    !uninstfinalize '${SIGN}' = 0
  !else
    !finalize '${SIGN}' = 0
  !endif
!endif

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"
!include "nsDialogs.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING

!ifdef UNINSTALLER_PASS
  ; This pass's program only writes the uninstaller; its own pages are never seen.
  SilentInstall silent
!else
  Var freshInstall     ; 1 when there was no program in the target folder before this setup
  Var madeDatabase     ; 1 when this setup put the database into the folder
  Var wroteFiles       ; 1 once this setup has begun to write program files
  Var installedDir     ; the folder of the Nudgewell the Uninstall entry names, "" when none
  Var moving           ; 1 when this setup moves that Nudgewell into another folder
  Var folderPageText
  Var givenDir         ; the folder given with /D=, "" when none
  Var toldGivenDir     ; 0 while the folder page has yet to say why the given folder cannot be made
  !define MUI_DIRECTORYPAGE_TEXT_TOP "$folderPageText"
  !define MUI_PAGE_CUSTOMFUNCTION_SHOW directoryShow
  !define MUI_PAGE_CUSTOMFUNCTION_LEAVE directoryLeave
  !insertmacro MUI_PAGE_DIRECTORY
  !insertmacro MUI_PAGE_INSTFILES
  !define MUI_FINISHPAGE_RUN
  !define MUI_FINISHPAGE_RUN_TEXT "Start Nudgewell"
  !define MUI_FINISHPAGE_RUN_FUNCTION startProgram
  !insertmacro MUI_PAGE_FINISH
!endif

!ifdef UNINSTALLER_PASS
  !insertmacro MUI_UNPAGE_CONFIRM
  UninstPage custom un.remindersPage un.remindersLeave
  !insertmacro MUI_UNPAGE_INSTFILES
!endif

!insertmacro MUI_LANGUAGE "English"

Var closedRunning    ; 1 when this setup closed a running Nudgewell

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

!macro CLOSE_RUNNING un
; The process of the first window of a running Nudgewell in $R1, 0 when there is none. With $R8
; 1, only a copy whose program file lies in $INSTDIR counts.
Function ${un}findRunning
  Push $R0
  Push $R2
  Push $R3
  Push $R5
  StrCpy $R0 0
  StrCpy $R1 0
  ${Do}
    FindWindow $R0 "${WINDOW_CLASS}" "${WINDOW_TITLE}" "" $R0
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
  Pop $R5
  Pop $R3
  Pop $R2
  Pop $R0
FunctionEnd

; Sends WM_CLOSE to every window of the program in process $R1, as Windows does at the end of a
; logon: the program removes its icon and ends.
Function ${un}askToClose
  Push $R0
  Push $R3
  StrCpy $R0 0
  ${Do}
    FindWindow $R0 "${WINDOW_CLASS}" "${WINDOW_TITLE}" "" $R0
    ${IfThen} $R0 = 0 ${|} ${ExitDo} ${|}
    System::Call 'user32::GetWindowThreadProcessId(p R0, *i .R3)'
    ${If} $R3 = $R1
      System::Call 'user32::PostMessageW(p R0, i ${WM_CLOSE}, p 0, p 0)'
    ${EndIf}
  ${Loop}
  Pop $R3
  Pop $R0
FunctionEnd

; Waits a few seconds for the process that was asked to close, whose handle (SYNCHRONIZE |
; PROCESS_TERMINATE) is in $R2, and ends it by force when it is still there; closes the handle.
; Without a handle ($R2 0) it waits for the program's windows to go instead.
Function ${un}waitForClose
  Push $R0
  Push $R4
  ${If} $R2 <> 0
    System::Call 'kernel32::WaitForSingleObject(p R2, i 5000) i .R4'
    ${If} $R4 <> 0
      DetailPrint "Nudgewell did not close; ending it"
      System::Call 'kernel32::TerminateProcess(p R2, i 1)'
      System::Call 'kernel32::WaitForSingleObject(p R2, i 5000)'
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p R2)'
  ${Else}
    StrCpy $R4 0
    ${Do}
      Sleep 100
      IntOp $R4 $R4 + 1
      FindWindow $R0 "${WINDOW_CLASS}" "${WINDOW_TITLE}"
      ${IfThen} $R0 = 0 ${|} ${ExitDo} ${|}
    ${LoopUntil} $R4 >= 50
  ${EndIf}
  Pop $R4
  Pop $R0
FunctionEnd

; Closes a running Nudgewell the way Windows does, and ends by force only a copy that is still
; there after a few seconds; a few rounds, for copies started meanwhile. With 1 on the stack, a
; copy that runs from another folder than $INSTDIR is left alone. Sets $closedRunning to 1 when
; it closed a copy.
Function ${un}closeRunning
  Exch $R8  ; 1: only a copy whose program file lies in $INSTDIR
  Push $R1
  Push $R2
  Push $R9
  StrCpy $R9 0
  ${DoWhile} $R9 < 3
    IntOp $R9 $R9 + 1
    Call ${un}findRunning
    ${IfThen} $R1 = 0 ${|} ${ExitDo} ${|}
    DetailPrint "Closing the running Nudgewell"
    ; SYNCHRONIZE | PROCESS_TERMINATE
    System::Call 'kernel32::OpenProcess(i 0x100001, i 0, i R1) p .R2'
    Call ${un}askToClose
    StrCpy $closedRunning 1
    Call ${un}waitForClose
  ${Loop}
  Pop $R9
  Pop $R2
  Pop $R1
  Pop $R8
FunctionEnd
!macroend

!macro START_PROGRAM un
Function ${un}startProgram
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\Nudgewell.exe"'
FunctionEnd
!macroend

!ifndef UNINSTALLER_PASS
; ---- setup ------------------------------------------------------------------------------------

!insertmacro LONG_PATH ""
!insertmacro CLOSE_RUNNING ""
!insertmacro START_PROGRAM ""

; The value of a text of a file's version resource: file and key on the stack (key on top), the
; text in $0, "" when the file has none.
Function versionText
  Exch $1  ; key
  Exch
  Exch $2  ; file
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  StrCpy $0 ""
  System::Call 'version::GetFileVersionInfoSizeW(w r2, *i .r3) i .r4'
  ${If} $4 > 0
    System::Alloc $4
    Pop $5
    System::Call 'version::GetFileVersionInfoW(w r2, i 0, i r4, p r5) i .r6'
    ${If} $6 <> 0
      ; The first translation the resource lists names its table of texts.
      System::Call 'version::VerQueryValueW(p r5, w "\VarFileInfo\Translation", *p .r6, *i .r7) i .r3'
      ${If} $3 <> 0
      ${AndIf} $7 >= 4
        System::Call '*$6(&i2 .r7, &i2 .r8)'
        IntFmt $7 "%04x" $7
        IntFmt $8 "%04x" $8
        System::Call 'version::VerQueryValueW(p r5, w "\StringFileInfo\$7$8\$1", *p .r6, *i .r7) i .r3'
        ${If} $3 <> 0
        ${AndIf} $7 > 0
          System::Call '*$6(&w${NSIS_MAX_STRLEN} .r0)'
        ${EndIf}
      ${EndIf}
    ${EndIf}
    System::Free $5
  ${EndIf}
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

; 1 in $0 when the file on the stack is one of Nudgewell's (the program, its tray component, its
; uninstaller): its version resource names the publisher and the product.
Function isOurs
  Exch $3
  Push $4
  Push $3
  Push "CompanyName"
  Call versionText
  StrCpy $4 $0
  StrCpy $0 0
  ${If} $4 == "${PUBLISHER}"
    Push $3
    Push "ProductName"
    Call versionText
    ${If} $0 == "Nudgewell"
    ${OrIf} $0 == "Perchlight"
      StrCpy $0 1
    ${Else}
      StrCpy $0 0
    ${EndIf}
  ${EndIf}
  Pop $4
  Pop $3
FunctionEnd

; The files in $INSTDIR that lie where the setup would put its own and belong to another
; program, a line each, in $0 ("" when none). The program, its tray component and its
; uninstaller say whose they are; chimes.wav says nothing, so it counts as Nudgewell's only
; beside Nudgewell's program file. Nudgewell.mdb is the reminders, kept whenever they are there.
; A folder of that name is not a file: the copy fails on it and takes back what it wrote.
!macro OTHERS_FILE name
  ${If} ${FileExists} "$INSTDIR\${name}"
  ${AndIfNot} ${FileExists} "$INSTDIR\${name}\*.*"
    Push "$INSTDIR\${name}"
    Call isOurs
    ${IfThen} $0 <> 1 ${|} StrCpy $R1 "$R1${name}$\r$\n" ${|}
  ${EndIf}
!macroend
Function othersFiles
  Push $R1
  StrCpy $R1 ""
  !insertmacro OTHERS_FILE "Nudgewell.exe"
  !insertmacro OTHERS_FILE "Perchlight.dll"
  !insertmacro OTHERS_FILE "${UNINSTALLER}"
  ${If} ${FileExists} "$INSTDIR\chimes.wav"
  ${AndIfNot} ${FileExists} "$INSTDIR\chimes.wav\*.*"
    StrCpy $0 0
    ${If} ${FileExists} "$INSTDIR\Nudgewell.exe"
      Push "$INSTDIR\Nudgewell.exe"
      Call isOurs
    ${EndIf}
    ${IfThen} $0 <> 1 ${|} StrCpy $R1 "$R1chimes.wav$\r$\n" ${|}
  ${EndIf}
  StrCpy $0 $R1
  Pop $R1
FunctionEnd

; 1 in $0 when the folder in $INSTDIR can be made and written; nothing of the check stays
; behind. 2 when it cannot be made (no such drive, a file in the way), 0 when it cannot be
; written to.
Function folderWritable
  Push $1
  Push $2
  StrCpy $2 0
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    StrCpy $2 1  ; made by the check, taken away again
  ${EndIf}
  ClearErrors
  CreateDirectory "$INSTDIR"
  ${If} ${Errors}
  ${OrIfNot} ${FileExists} "$INSTDIR\*.*"
    StrCpy $0 2
  ${Else}
    StrCpy $0 0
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

; 1 in $0 when the Nudgewell.exe named on the stack is newer than this setup's.
!define /math NW_HIGH_ ${NW_VERSION_1} << 16
!define /math NW_HIGH ${NW_HIGH_} | ${NW_VERSION_2}
!define /math NW_LOW_ ${NW_VERSION_3} << 16
!define /math NW_LOW ${NW_LOW_} | ${NW_VERSION_4}
Function isNewer
  Exch $1
  Push $2
  Push $3
  StrCpy $0 0
  ClearErrors
  GetDLLVersion "$1" $2 $3
  ${IfNot} ${Errors}
    ${If} $2 U> ${NW_HIGH}
      StrCpy $0 1
    ${ElseIf} $2 = ${NW_HIGH}
    ${AndIf} $3 U> ${NW_LOW}
      StrCpy $0 1
    ${EndIf}
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

!define CANNOT_INSTALL "Nudgewell cannot be installed in$\r$\n$INSTDIR$\r$\n$\r$\n"

; Whether the folder in $INSTDIR can take Nudgewell: $0 is 0 when it can, EXIT_FOLDER with the
; reason in $1 when it cannot, EXIT_NEWER when a newer Nudgewell would be replaced. Sets $moving.
; Nothing is written.
Function checkFolder
  Push $2
  Push $3
  StrCpy $moving 0
  ${If} $installedDir != ""
    Push $installedDir
    Call longPath
    Pop $2
    Push $INSTDIR
    Call longPath
    Pop $3
    ${IfThen} $2 != $3 ${|} StrCpy $moving 1 ${|}  ; ignoring case, as the file system does
  ${EndIf}

  StrLen $2 $INSTDIR
  ${If} $2 > ${MAX_FOLDER_LENGTH}
    StrCpy $0 ${EXIT_FOLDER}
    StrCpy $1 "${CANNOT_INSTALL}The path of this folder is too long ($2 characters): Nudgewell needs one of at most ${MAX_FOLDER_LENGTH} characters. Choose a shorter one."
    Goto done
  ${EndIf}
  Call folderWritable
  ${If} $0 = 2
    StrCpy $0 ${EXIT_FOLDER}
    StrCpy $1 "${CANNOT_INSTALL}This folder cannot be made: its drive is not there, or a file is in its way. Choose another folder."
    Goto done
  ${ElseIf} $0 <> 1
    StrCpy $0 ${EXIT_FOLDER}
    StrCpy $1 "${CANNOT_INSTALL}This folder cannot be written to. Choose a folder of your own, for example one in your user profile."
    Goto done
  ${EndIf}
  Call othersFiles
  ${If} $0 != ""
    StrCpy $1 "${CANNOT_INSTALL}These files in it belong to another program, and Nudgewell would put its own in their place:$\r$\n$\r$\n$0$\r$\nChoose another folder."
    StrCpy $0 ${EXIT_FOLDER}
    Goto done
  ${EndIf}
  ${If} $moving = 1
  ${AndIf} ${FileExists} "$INSTDIR\Nudgewell.mdb"
  ${AndIf} ${FileExists} "$installedDir\Nudgewell.mdb"
    StrCpy $0 ${EXIT_FOLDER}
    StrCpy $1 "${CANNOT_INSTALL}This folder holds reminders of its own (Nudgewell.mdb), and the Nudgewell installed in$\r$\n$installedDir$\r$\nholds yours. Choose another folder, or move one of the two files away first."
    Goto done
  ${EndIf}
  StrCpy $0 0
  ${If} $installedDir != ""
    Push "$installedDir\Nudgewell.exe"
    Call isNewer
  ${EndIf}
  ${If} $0 <> 1
    Push "$INSTDIR\Nudgewell.exe"
    Call isNewer
  ${EndIf}
  ${If} $0 = 1
    StrCpy $0 ${EXIT_NEWER}
    StrCpy $1 "A newer Nudgewell than this setup's ${VERSION} is installed. Replace it with the older one?"
  ${EndIf}
done:
  Pop $3
  Pop $2
FunctionEnd

Function .onInit
  !insertmacro ONLY_ONE
  StrCpy $closedRunning 0
  StrCpy $freshInstall 1
  StrCpy $madeDatabase 0
  StrCpy $wroteFiles 0

  ; A folder given with /D= that the setup cannot use is replaced by the default before this
  ; runs; the setup must answer for the folder it was given, so it takes it back from its
  ; command line (where /D= is the last switch, its folder the rest of the line).
  StrCpy $givenDir ""
  System::Call 'kernel32::GetCommandLineW() w .r0'
  StrLen $1 $0
  ${Do}
    IntOp $1 $1 - 1
    ${IfThen} $1 < 0 ${|} ${ExitDo} ${|}
    StrCpy $2 $0 4 $1
    ${If} $2 S== " /D="  ; as the setup reads it: upper case
      IntOp $1 $1 + 4
      StrCpy $givenDir $0 "" $1
      ${ExitDo}
    ${EndIf}
  ${Loop}
  ${Do}
    StrCpy $2 $givenDir 1 -1
    ${IfThen} $2 != "\" ${|} ${ExitDo} ${|}
    StrCpy $givenDir $givenDir -1
  ${Loop}
  ; A folder given in quotes ("/D=C:\Some Folder", or /D="C:\Some Folder") cannot be read as
  ; it is given: the first the setup would not see at all and so install into another folder,
  ; the second would name a folder with quotes in its name. Refused, saying why, before anything.
  StrCpy $3 ""
  StrLen $1 $0
  StrCpy $4 0
  ${DoWhile} $4 < $1
    StrCpy $2 $0 5 $4
    ${If} $2 S== ' "/D='
      IntOp $4 $4 + 1
      StrCpy $3 $0 "" $4
      ${ExitDo}
    ${EndIf}
    IntOp $4 $4 + 1
  ${Loop}
  StrCpy $2 $givenDir 1
  ${If} $2 == '"'
    StrCpy $3 "/D=$givenDir"
  ${EndIf}
  ${If} $3 != ""
    MessageBox MB_OK|MB_ICONSTOP "Nudgewell cannot be installed in the folder given as$\r$\n$3$\r$\n$\r$\nThe folder after /D= must not be in quotes, even when it has spaces in it: give /D= last, without quotes, for example$\r$\n/D=C:\Tools\My Nudgewell" /SD IDOK
    SetErrorLevel ${EXIT_FOLDER}
    Quit
  ${EndIf}

  StrCpy $toldGivenDir 1
  ${If} $givenDir != ""
    ${If} $givenDir != $INSTDIR
      StrCpy $toldGivenDir 0  ; the folder page has to say why it cannot be used
    ${EndIf}
    StrCpy $INSTDIR $givenDir
  ${EndIf}

  ; The installed copy is the one the Uninstall entry names, when its program is still there.
  ReadRegStr $installedDir HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${IfNot} ${FileExists} "$installedDir\Nudgewell.exe"
    StrCpy $installedDir ""
  ${EndIf}
  ${If} $installedDir == ""
    StrCpy $folderPageText "Setup will install Nudgewell in the following folder. To install in a different folder, click Browse and select another folder. Click Install to start the installation."
  ${Else}
    StrCpy $folderPageText "Nudgewell is installed in $installedDir. Click Install to upgrade it there. If you choose another folder, your reminders move there with the program, and Nudgewell is removed from the old folder."
  ${EndIf}

  ; A silent setup checks its folder before it does anything.
  ${If} ${Silent}
    Call checkFolder
    ${If} $0 <> 0
      ${If} $0 = ${EXIT_FOLDER}
        MessageBox MB_OK|MB_ICONSTOP "$1" /SD IDOK
      ${EndIf}
      SetErrorLevel $0
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Function directoryShow
  ; The folder given on the command line cannot be used (the page's Install button is off for
  ; a folder that cannot be made): say why, once, over the page that shows it.
  ${If} $toldGivenDir = 0
    StrCpy $toldGivenDir 1
    Call checkFolder
    ${If} $0 = ${EXIT_FOLDER}
      MessageBox MB_OK|MB_ICONSTOP "$1"
    ${EndIf}
  ${EndIf}
FunctionEnd

Function directoryLeave
  Call checkFolder
  ${If} $0 = ${EXIT_FOLDER}
    MessageBox MB_OK|MB_ICONSTOP "$1"
    Abort  ; stays on the folder page
  ${ElseIf} $0 = ${EXIT_NEWER}
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$1" IDYES +2
    Abort
  ${EndIf}
  ${If} $moving = 1
    MessageBox MB_YESNO|MB_ICONQUESTION "Nudgewell is installed in$\r$\n$installedDir$\r$\n$\r$\nYour reminders move from there to$\r$\n$INSTDIR$\r$\nwith the program, and Nudgewell is removed from the old folder. Go on?" IDYES +2
    Abort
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
  !insertmacro PROGRAM_FILES ADD_FILE_SIZE
  !insertmacro ADD_FILE_SIZE "Nudgewell.mdb"
  !insertmacro ADD_FILE_SIZE "${UNINSTALLER}"
  Pop $2
  Pop $1
FunctionEnd

; The uninstaller that a setup before this one put into $INSTDIR, when it is Nudgewell's: the
; new one takes its place. Another program's file of that name stays.
Function removeOldUninstaller
  Push $0
  ${If} ${FileExists} "$INSTDIR\${OLD_UNINSTALLER}"
    Push "$INSTDIR\${OLD_UNINSTALLER}"
    Call isOurs
    ${IfThen} $0 = 1 ${|} Delete "$INSTDIR\${OLD_UNINSTALLER}" ${|}
  ${EndIf}
  Pop $0
FunctionEnd

!macro DELETE_OLD_COPY_FILE name
  Delete "$installedDir\${name}"
!macroend
!macro INSTALL_FILE name
  File "${DIST}\${name}"
!macroend
Section "Nudgewell" SecProgram
  SectionIn RO
  SetShellVarContext current

  ${If} ${FileExists} "$INSTDIR\Nudgewell.exe"
    StrCpy $freshInstall 0
  ${EndIf}

  ; The program keeps its files open while it runs (and the old copy would refuse the new one).
  Push 0
  Call closeRunning

  StrCpy $wroteFiles 1
  SetOutPath "$INSTDIR"
  SetOverwrite on
  !insertmacro PROGRAM_FILES INSTALL_FILE
  ; The reminders are the user's: an existing database is never replaced, whatever it holds (an
  ; Access file of the earlier program too, which the program brings over at its first start). A
  ; setup into another folder than the installed copy's brings that copy's reminders along.
  ${IfNot} ${FileExists} "$INSTDIR\Nudgewell.mdb"
    StrCpy $madeDatabase 1  ; before the copy: a half-written one is this setup's too
    ${If} $moving = 1
    ${AndIf} ${FileExists} "$installedDir\Nudgewell.mdb"
      DetailPrint "Moving your reminders from $installedDir"
      ClearErrors
      CopyFiles /SILENT "$installedDir\Nudgewell.mdb" "$INSTDIR"
      ${If} ${Errors}
      ${OrIfNot} ${FileExists} "$INSTDIR\Nudgewell.mdb"
        MessageBox MB_OK|MB_ICONSTOP "Your reminders could not be copied from$\r$\n$installedDir$\r$\nNothing was changed there." /SD IDOK
        SetErrorLevel ${EXIT_FAILED}
        Abort
      ${EndIf}
    ${Else}
      SetOverwrite off
      File "${DIST}\Nudgewell.mdb"
      SetOverwrite on
    ${EndIf}
  ${EndIf}
  File "/oname=${UNINSTALLER}" "${UNINSTALLER_FILE}"
  Call removeOldUninstaller

  CreateShortcut "$SMPROGRAMS\Nudgewell.lnk" "$INSTDIR\Nudgewell.exe" "" "$INSTDIR\Nudgewell.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Nudgewell"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Nudgewell.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; Run where it lies (_?=), the uninstaller does its work in the process its caller started,
  ; so a script or a package manager that waits for it sees the uninstall done and its code.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}" _?=$INSTDIR'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallDate" "$2$1$0"
  Call programSize
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  ; What the program does at every start, done now, so that it starts at the next logon and
  ; its tray component is this folder's even before it first runs.
  WriteRegStr HKCU "${RUN_KEY}" "Reminder" '"$INSTDIR\Nudgewell.exe"'
  ClearErrors
  RegDLL "$INSTDIR\Perchlight.dll"
  ${IfThen} ${Errors} ${|} DetailPrint "Perchlight.dll could not be registered; Nudgewell registers it when it starts" ${|}

  ; The copy that was installed elsewhere goes now that this one is whole: its program files,
  ; its uninstaller and the reminders, which are here now. Whatever else of the user's lies in
  ; that folder stays, and so does the folder then.
  ${If} $moving = 1
    DetailPrint "Removing Nudgewell from $installedDir"
    !insertmacro PROGRAM_FILES DELETE_OLD_COPY_FILE
    Delete "$installedDir\${UNINSTALLER}"
    Push $INSTDIR
    StrCpy $INSTDIR $installedDir
    Call removeOldUninstaller
    Pop $INSTDIR
    ${If} $madeDatabase = 1
      Delete "$installedDir\Nudgewell.mdb"
    ${EndIf}
    RMDir "$installedDir"
  ${EndIf}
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

!macro ROLLBACK_FILE name
  Delete "$INSTDIR\${name}"
!macroend
Function .onInstFailed
  ; A setup that could not finish takes back what it put there, and only that. A first install
  ; takes its program files away again; an upgrade keeps whatever of the old program is still
  ; there. The database goes only when this setup made it: reminders kept from an uninstall lie
  ; in a folder without a program and are the user's, and reminders being moved are still in
  ; the old folder. The shortcut, the Uninstall entry and the logon entry are written last,
  ; after everything that can fail, so a failed setup has none of its own; those of an install
  ; elsewhere are not its to take.
  ${If} $wroteFiles = 1
    ${If} $freshInstall = 1
      !insertmacro PROGRAM_FILES ROLLBACK_FILE
      Delete "$INSTDIR\${UNINSTALLER}"
    ${EndIf}
    ${If} $madeDatabase = 1
      Delete "$INSTDIR\Nudgewell.mdb"
    ${EndIf}
    RMDir "$INSTDIR"  ; only when empty
  ${EndIf}
  ; The copy this setup closed runs again, so the user's reminders keep coming.
  ${If} $closedRunning = 1
  ${AndIf} ${FileExists} "$INSTDIR\Nudgewell.exe"
    Call startProgram
  ${EndIf}
FunctionEnd

!else
; ---- the pass that writes the uninstaller -----------------------------------------------------

Section
  WriteUninstaller "$EXEDIR\${UNINSTALLER}"
SectionEnd

; ---- uninstall --------------------------------------------------------------------------------

!insertmacro LONG_PATH "un."
!insertmacro CLOSE_RUNNING "un."
!insertmacro START_PROGRAM "un."

Var deleteReminders  ; 1 when the reminders go too
Var keepRadio

Function un.onInit
  !insertmacro ONLY_ONE
  StrCpy $closedRunning 0
  StrCpy $deleteReminders 0
  ${un.GetParameters} $0
  ClearErrors
  ${un.GetOptions} $0 "/DELETEREMINDERS" $1
  ${IfNot} ${Errors}
    StrCpy $deleteReminders 1
  ${EndIf}
FunctionEnd

; Its own page, before anything is removed: whether the reminders go too (keeping them is the
; default). Not shown when there are none.
Function un.remindersPage
  ${IfNot} ${FileExists} "$INSTDIR\Nudgewell.mdb"
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Your reminders" "Delete your reminders too?"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "Your reminders are kept in$\r$\n$INSTDIR\Nudgewell.mdb$\r$\nKeep them there to use them again after a new install, or delete them with the program."
  Pop $0
  ${NSD_CreateRadioButton} 0 44u 100% 12u "&Keep my reminders"
  Pop $keepRadio
  ${NSD_AddStyle} $keepRadio ${WS_GROUP}
  ${NSD_CreateRadioButton} 0 60u 100% 12u "&Delete my reminders"
  Pop $0
  ${If} $deleteReminders = 1
    ${NSD_Check} $0
  ${Else}
    ${NSD_Check} $keepRadio
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function un.remindersLeave
  ${NSD_GetState} $keepRadio $0
  ${If} $0 = ${BST_CHECKED}
    StrCpy $deleteReminders 0
  ${Else}
    StrCpy $deleteReminders 1
  ${EndIf}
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

; 1 in $0 when the tray component's class is registered from this folder's Perchlight.dll: a
; copy elsewhere registers its own at every start, and that registration is not this one's to
; take away.
Function un.serverIsOurs
  Push $1
  Push $2
  StrCpy $0 0
  ReadRegStr $1 HKCR "${PERCHLIGHT_SERVER_KEY}" ""
  ${If} $1 != ""
    Push $1
    Call un.longPath
    Pop $1
    Push "$INSTDIR\Perchlight.dll"
    Call un.longPath
    Pop $2
    ${IfThen} $1 == $2 ${|} StrCpy $0 1 ${|}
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

; Adds the name of a file of the program in $INSTDIR to the list in $R2 (a line each) when
; another program holds it open so that it cannot be deleted: it is opened for deletion, which
; fails while any other handle on it does not share that.
!macro UN_HELD name
  ${If} ${FileExists} "$INSTDIR\${name}"
    ; DELETE, shared with everyone, OPEN_EXISTING
    System::Call 'kernel32::CreateFileW(w "$INSTDIR\${name}", i 0x10000, i 7, p 0, i 3, i 0, p 0) p .r1'
    ${If} $1 = -1
      StrCpy $R2 "$R2${name}$\r$\n"
    ${Else}
      System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
  ${EndIf}
!macroend

; Deletes a file of the program in $INSTDIR; one that stays is added to the list in $R2.
!macro UN_DELETE name
  Delete "$INSTDIR\${name}"
  ${If} ${FileExists} "$INSTDIR\${name}"
    StrCpy $R2 "$R2${name}$\r$\n"
  ${EndIf}
!macroend

!define UN_HELD_TEXT "Nudgewell could not remove these files from$\r$\n$INSTDIR$\r$\n$\r$\n$R2$\r$\nAnother program has them open. Close it, then uninstall Nudgewell again."

; The uninstaller's own file cannot go while it runs (it keeps it open to read itself), nor
; then the folder. The command interpreter deletes it, and removes the folder when nothing
; else is left in it, once this process has ended: it waits on a pipe that this process holds
; open until then. A copy of the uninstaller that the system started from the temporary folder
; (the uninstaller run without _?=) deletes the one in the program folder itself and leaves its
; own file and that temporary folder to the interpreter.
Function un.removeSelf
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push "$INSTDIR\${UNINSTALLER}"
  Call un.longPath
  Pop $1
  Push $EXEPATH
  Call un.longPath
  Pop $2
  ${If} $1 == $2
    StrCpy $3 "$INSTDIR\${UNINSTALLER}"  ; the file left to delete
    StrCpy $4 $INSTDIR                     ; the folder left to remove when empty
  ${Else}
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"  ; only when empty: what else lies there is the user's
    StrCpy $3 $EXEPATH
    StrCpy $4 $EXEDIR
  ${EndIf}

  ; The interpreter's input is the read end of a pipe whose write end only this process has.
  System::Call '*(i 12, p 0, i 1) p .r5'  ; SECURITY_ATTRIBUTES, inheritable
  System::Call 'kernel32::CreatePipe(*p .r6, *p .r7, p r5, i 0) i .r1'
  System::Free $5
  ${If} $1 <> 0
    System::Call 'kernel32::SetHandleInformation(p r7, i 1, i 0)'  ; the write end stays here
    ; STARTUPINFOW with STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW, SW_HIDE
    System::Call '*(i 68, p 0, p 0, p 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0x101, &i2 0, &i2 0, p 0, p r6, p 0, p 0) p .r5'
    System::Call '*(p 0, p 0, i 0, i 0) p .r2'  ; PROCESS_INFORMATION
    ; "set /p" reads until the pipe ends; the file may stay locked a moment after the end.
    StrCpy $1 '"$SYSDIR\cmd.exe" /d /q /s /c "(set /p nudgewell=) >nul 2>&1 & (for /l %i in (1,1,200) do @if exist "$3" del /f /q "$3" >nul 2>&1) & rd "$4" >nul 2>&1"'
    ; CREATE_NO_WINDOW, inheriting handles
    System::Call 'kernel32::CreateProcessW(p 0, w r1, p 0, p 0, i 1, i 0x08000000, p 0, w "$TEMP", p r5, p r2) i .r1'
    ${If} $1 <> 0
      System::Call '*$2(p .r1, p .r3)'
      System::Call 'kernel32::CloseHandle(p r1)'
      System::Call 'kernel32::CloseHandle(p r3)'
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r6)'
    System::Free $5
    System::Free $2
    ; $7, the write end, closes when this process ends.
  ${EndIf}
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  StrCpy $R0 $deleteReminders

  Push 1
  Call un.closeRunning

  ; Nothing goes while another program holds a file of this copy open: an uninstall that
  ; cannot finish leaves the copy whole and working (started again when it was running), with
  ; its uninstaller and its entry for a second try.
  StrCpy $R2 ""
  !insertmacro PROGRAM_FILES UN_HELD
  ${If} $R0 = 1
    !insertmacro UN_HELD "Nudgewell.mdb"
  ${EndIf}
  ${If} $R2 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "${UN_HELD_TEXT}" /SD IDOK
    ${If} $closedRunning = 1
      Call un.startProgram
    ${EndIf}
    SetErrorLevel ${EXIT_HELD}
    ; Aborted, so that the last page says the uninstall did not complete.
    Abort
  ${EndIf}

  ; Perchlight takes away exactly what it registered, the same way it registered it, and only
  ; when the registration is this folder's.
  Call un.serverIsOurs
  ${If} $0 = 1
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
  ; So do the Uninstall entry and the shortcut: a copy of this folder made elsewhere has an
  ; uninstaller too, and the copy that was installed keeps them when that one goes.
  Call un.entryIsOurs
  StrCpy $R1 $0

  ; "Nudgewell (Access).mdb", the earlier program's file kept when its reminders were brought
  ; over, is the user's and never goes, with the reminders or without them.
  StrCpy $R2 ""
  !insertmacro PROGRAM_FILES UN_DELETE
  ${If} $R0 = 1
    !insertmacro UN_DELETE "Nudgewell.mdb"
    ; The last minute checked that the program keeps beside the file's own is that file's.
    DeleteRegValue HKCU "Software\Nudgewell" "LastChecked"
  ${EndIf}
  ${If} $R2 != ""
    ; Opened by another program since the check. The uninstaller and its entry stay, to finish
    ; the uninstall once that program is closed.
    MessageBox MB_OK|MB_ICONEXCLAMATION "${UN_HELD_TEXT}" /SD IDOK
    SetErrorLevel ${EXIT_HELD}
    Abort
  ${EndIf}

  ${If} $R1 = 1
    Delete "$SMPROGRAMS\Nudgewell.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}
  Call un.removeSelf
SectionEnd
!endif

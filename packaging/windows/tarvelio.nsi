; The Windows installer, made by makensis (packaging/windows/make-packages.sh passes the defines):
;   VERSION  the four-part version, project()'s in CMakeLists.txt
;   STAGE    the folder holding tarvelio.exe, Pruvodce.html, LICENSE.txt and NOTICES.txt
;   ICON     the program's .ico, also the installer's
;   OUTFILE  the installer to write
;
; By default it installs for the current user, with no administrator rights, into
; %LOCALAPPDATA%\Programs\Tarvelio and registers the uninstaller under HKCU. For a school's IT,
; /AllUsers installs for everyone into Program Files under HKLM and needs an administrator.
; /S is silent, /D=folder picks another folder: it must be the last switch, and unquoted even
; with spaces (NSIS ignores a quoted one and installs into the default folder). The uninstaller
; removes the folders above the program's that the installer made, when they are empty.
;
; Every write is checked: NSIS itself, silent, skips a file it cannot write and carries on. A run
; that could not finish ends with one of the statuses below (the README's table) and says why
; in its log, %TEMP%\tarvelio-setup.log or %TEMP%\tarvelio-uninstall.log, UTF-16 for Notepad,
; written anew each run. Where the program runs from the folder, or the other kind of install
; is there, nothing is changed at all.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define APP "Tarvelio"
!define PUBLISHER "Lumiraks"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
; The teacher's guide's Start-menu entry, named after the program so that the two stand together
; in the list.
!define GUIDE_LINK "${APP} – průvodce pro učitele"

; The exit statuses, Windows' own codes for the cases, which deployment tools know.
!define STATUS_RUNNING 32 ; ERROR_SHARING_VIOLATION: tarvelio.exe in the folder is in use
!define STATUS_NEED_ADMIN 740 ; ERROR_ELEVATION_REQUIRED
!define STATUS_FAILED 1603 ; ERROR_INSTALL_FAILURE: a write or a removal failed
!define STATUS_OTHER_SCOPE 1638 ; ERROR_PRODUCT_VERSION: installed for all users already

; The folders above $INSTDIR that did not exist before the install, deepest first, each ended
; by "|": %LOCALAPPDATA%\Programs on a new account, the parents of a /D= folder.
Var MadeParents
; This run's log, and the folder of the current user's own install, which an all-users one
; replaces.
Var LogFile
Var UserFolder

Name "${APP}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP}"
BrandingText "${APP} ${VERSION}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${APP}"
VIAddVersionKey /LANG=0 "FileDescription" "${APP} ${VERSION} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "MIT License"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\tarvelio.exe"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first is the fallback when the system's language is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Czech"

LangString NeedAdmin ${LANG_ENGLISH} "Installing for all users (/AllUsers) needs administrator rights."
LangString NeedAdmin ${LANG_CZECH} "Instalace pro všechny uživatele (/AllUsers) vyžaduje práva správce."
LangString Running ${LANG_ENGLISH} "${APP} is running. Close it, then choose Retry."
LangString Running ${LANG_CZECH} "${APP} je spuštěný. Zavřete ho a zvolte Opakovat."
LangString Failed ${LANG_ENGLISH} "${APP} could not be installed: $R9. The log is $LogFile."
LangString Failed ${LANG_CZECH} "${APP} se nepodařilo nainstalovat: $R9. Záznam je v $LogFile."
LangString UnFailed ${LANG_ENGLISH} "${APP} could not be removed: $R9. The log is $LogFile."
LangString UnFailed ${LANG_CZECH} "${APP} se nepodařilo odebrat: $R9. Záznam je v $LogFile."
LangString ForAll ${LANG_ENGLISH} "${APP} is installed for all users of this computer. To install it again, run the installer as an administrator with /AllUsers."
LangString ForAll ${LANG_CZECH} "${APP} je nainstalovaný pro všechny uživatele počítače. Znovu ho nainstaluje správce, s přepínačem /AllUsers."

; Deletes a file the installer wrote, and ends the run when it is there and cannot be deleted:
; what is left still has its entry and its shortcuts, for another try.
!macro REMOVE UN FILE
  ClearErrors
  Delete "${FILE}"
  ${If} ${Errors}
    Push ${STATUS_FAILED}
    Push "could not remove ${FILE}"
    Call ${UN}Fail
  ${EndIf}
!macroend

; The functions both halves use; the uninstaller's are named un.*.
!macro SHARED_FUNCTIONS UN MESSAGE
; Starts this run's log with the time and the command line.
Function ${UN}StartLog
  ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
  ClearErrors
  FileOpen $R9 $LogFile w
  ${IfNot} ${Errors}
    FileWriteUTF16LE /BOM $R9 "$2-$1-$0 $4:$5:$6 ${APP} ${VERSION}: $CMDLINE$\r$\n"
    FileClose $R9
  ${EndIf}
FunctionEnd

; Appends the line on the stack to the log. A log that cannot be written does not stop the run.
Function ${UN}Log
  Exch $R9
  Push $R8
  ClearErrors
  FileOpen $R8 $LogFile a
  ${IfNot} ${Errors}
    FileSeek $R8 0 END
    FileWriteUTF16LE $R8 "$R9$\r$\n"
    FileClose $R8
  ${EndIf}
  ClearErrors
  Pop $R8
  Pop $R9
FunctionEnd

; Ends the run with the status and the reason on the stack (reason on top): logged, shown
; unless silent, and nothing written after it.
Function ${UN}Fail
  Exch $R9
  Exch
  Exch $R8
  Push "status $R8: $R9"
  Call ${UN}Log
  MessageBox MB_ICONSTOP "$(${MESSAGE})" /SD IDOK
  SetErrorLevel $R8
  Abort
FunctionEnd

; Ends the run with STATUS_RUNNING while tarvelio.exe in the folder on the stack is in use,
; which a program that runs is: Windows will not open its image for writing. The user may
; close it and retry.
Function ${UN}CheckNotRunning
  Exch $R9
  Push $R8
  ${If} ${FileExists} "$R9\tarvelio.exe"
    ${Do}
      ClearErrors
      FileOpen $R8 "$R9\tarvelio.exe" a
      ${IfNot} ${Errors}
        FileClose $R8
        ${Break}
      ${EndIf}
      ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(Running)" /SD IDCANCEL IDRETRY`
        Push ${STATUS_RUNNING}
        Push "$R9\tarvelio.exe is in use: the program runs (nothing was changed)"
        Call ${UN}Fail
      ${EndIf}
    ${Loop}
  ${EndIf}
  Pop $R8
  Pop $R9
FunctionEnd

; Removes what the installer put into the folder on the stack (a folder the user chose may
; hold other files), then the folder and those above it that the install made (SHCTX's
; MadeParents), while they are empty.
Function ${UN}RemoveFiles
  Exch $R9
  !insertmacro REMOVE "${UN}" "$R9\tarvelio.exe"
  !insertmacro REMOVE "${UN}" "$R9\Pruvodce.html"
  !insertmacro REMOVE "${UN}" "$R9\LICENSE.txt"
  !insertmacro REMOVE "${UN}" "$R9\NOTICES.txt"
  ; Unchecked: uninstall.exe run in place (_?=) is in use, and the folder may hold other files.
  Delete "$R9\uninstall.exe"
  RMDir "$R9"
  ReadRegStr $R0 SHCTX "${UNINSTALL_KEY}" "MadeParents"
  ${DoWhile} $R0 != ""
    StrCpy $R1 0
    ${Do}
      StrCpy $R2 $R0 1 $R1
      ${IfThen} $R2 == "|" ${|} ${ExitDo} ${|}
      ${IfThen} $R2 == "" ${|} ${ExitDo} ${|}
      IntOp $R1 $R1 + 1
    ${Loop}
    StrCpy $R2 $R0 $R1
    IntOp $R1 $R1 + 1
    StrCpy $R0 $R0 "" $R1
    ${If} $R2 != ""
      RMDir "$R2"
    ${EndIf}
  ${Loop}
  ClearErrors
  Pop $R9
FunctionEnd

; The Start-menu shortcuts and the Uninstall entry of the context SetShellVarContext chose.
Function ${UN}RemoveEntries
  !insertmacro REMOVE "${UN}" "$SMPROGRAMS\${APP}.lnk"
  !insertmacro REMOVE "${UN}" "$SMPROGRAMS\${GUIDE_LINK}.lnk"
  ; Judged by what is left: DeleteRegKey also sets the error flag for a key that was not there.
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ClearErrors
  ReadRegStr $R9 SHCTX "${UNINSTALL_KEY}" "DisplayName"
  ${IfNot} ${Errors}
    Push ${STATUS_FAILED}
    Push "could not remove the Uninstall entry"
    Call ${UN}Fail
  ${EndIf}
FunctionEnd
!macroend
!insertmacro SHARED_FUNCTIONS "" Failed
!insertmacro SHARED_FUNCTIONS "un." UnFailed

; After a write: ends the run when it failed.
!macro CHECK WHAT
  ${If} ${Errors}
    Push ${STATUS_FAILED}
    Push "could not write ${WHAT}"
    Call Fail
  ${EndIf}
!macroend
!define Check "!insertmacro CHECK"

Function .onInit
  StrCpy $LogFile "$TEMP\tarvelio-setup.log"
  Call StartLog
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AllUsers" $R1
  ${IfNot} ${Errors}
    UserInfo::GetAccountType
    Pop $R2
    ${If} $R2 != "admin"
      Push "status ${STATUS_NEED_ADMIN}: /AllUsers without administrator rights"
      Call Log
      MessageBox MB_ICONSTOP "$(NeedAdmin)" /SD IDOK
      ; For a script that ran it without elevation.
      SetErrorLevel ${STATUS_NEED_ADMIN}
      Quit
    ${EndIf}
    ; /D= has already set the folder when it was given. Compared before the switch to all
    ; users, which turns $LOCALAPPDATA into the machine's.
    ${If} $INSTDIR == "$LOCALAPPDATA\Programs\${APP}"
      StrCpy $INSTDIR "$PROGRAMFILES64\${APP}"
    ${EndIf}
    ; The user's own install goes when this one is done: the program would be listed twice.
    ReadRegStr $UserFolder HKCU "${UNINSTALL_KEY}" "InstallLocation"
    SetShellVarContext all
  ${Else}
    ; Nor is a per-user one put beside an all-users one; that one is the IT's to change.
    ReadRegStr $R2 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R2 != ""
      Push "status ${STATUS_OTHER_SCOPE}: installed for all users in $R2 (nothing was changed)"
      Call Log
      MessageBox MB_ICONSTOP "$(ForAll)" /SD IDOK
      SetErrorLevel ${STATUS_OTHER_SCOPE}
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Function FindMissingParents
  StrCpy $MadeParents ""
  ${GetParent} "$INSTDIR" $R0
  ${DoWhile} $R0 != ""
    ${If} ${FileExists} "$R0\*.*"
      ${Break}
    ${EndIf}
    StrCpy $MadeParents "$MadeParents$R0|"
    ${GetParent} "$R0" $R0
  ${Loop}
FunctionEnd

Section "${APP}"
  ; Checked here and not in .onInit: the folder is known once the directory page is left.
  Push $INSTDIR
  Call CheckNotRunning
  ${If} $UserFolder != ""
    Push $UserFolder
    Call CheckNotRunning
  ${EndIf}
  Call FindMissingParents
  ; A file that cannot be written is skipped with the error flag set, not asked about: the
  ; checks below then end the run the same way silent or not.
  SetOverwrite try
  ClearErrors
  SetOutPath "$INSTDIR"
  ${Check} "the folder $INSTDIR"
  File "${STAGE}\tarvelio.exe"
  ${Check} "$INSTDIR\tarvelio.exe"
  File "${STAGE}\Pruvodce.html"
  ${Check} "$INSTDIR\Pruvodce.html"
  File "${STAGE}\LICENSE.txt"
  ${Check} "$INSTDIR\LICENSE.txt"
  File "${STAGE}\NOTICES.txt"
  ${Check} "$INSTDIR\NOTICES.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${Check} "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\tarvelio.exe" "" "$INSTDIR\tarvelio.exe" 0
  ${Check} "$SMPROGRAMS\${APP}.lnk"
  ; Opens in the default browser, with the browser's own icon.
  CreateShortCut "$SMPROGRAMS\${GUIDE_LINK}.lnk" "$INSTDIR\Pruvodce.html"
  ${Check} "$SMPROGRAMS\${GUIDE_LINK}.lnk"

  ; SHCTX is HKCU for one user, HKLM for all (SetShellVarContext). The error flag stays set
  ; from the first failure, so one check covers them all.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tarvelio.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "MadeParents" "$MadeParents"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${Check} "the Uninstall entry"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ClearErrors
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
  ${Check} "the Uninstall entry"

  ${If} $UserFolder != ""
    SetShellVarContext current
    ; A /D= folder may be the one the user's install used: its files are the new ones now.
    ${If} $UserFolder != $INSTDIR
      Push $UserFolder
      Call RemoveFiles
    ${EndIf}
    Call RemoveEntries
    SetShellVarContext all
    Push "removed the install for the current user in $UserFolder"
    Call Log
  ${EndIf}
  Push "status 0: installed into $INSTDIR"
  Call Log
SectionEnd

Function un.onInit
  StrCpy $LogFile "$TEMP\tarvelio-uninstall.log"
  Call un.StartLog
  ; Installed for all users when the machine's entry points at this folder.
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 == $INSTDIR
    UserInfo::GetAccountType
    Pop $R2
    ${If} $R2 != "admin"
      Push "status ${STATUS_NEED_ADMIN}: installed for all users, and no administrator rights"
      Call un.Log
      MessageBox MB_ICONSTOP "$(NeedAdmin)" /SD IDOK
      SetErrorLevel ${STATUS_NEED_ADMIN}
      Quit
    ${EndIf}
    SetShellVarContext all
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; First, so that a running program leaves everything as it was, its entry included.
  Push $INSTDIR
  Call un.CheckNotRunning
  Push $INSTDIR
  Call un.RemoveFiles
  Call un.RemoveEntries
  Push "status 0: removed from $INSTDIR"
  Call un.Log
SectionEnd

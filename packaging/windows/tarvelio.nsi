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

; The folders above $INSTDIR that did not exist before the install, deepest first, each ended
; by "|": %LOCALAPPDATA%\Programs on a new account, the parents of a /D= folder.
Var MadeParents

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

Function .onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AllUsers" $R1
  ${IfNot} ${Errors}
    UserInfo::GetAccountType
    Pop $R2
    ${If} $R2 != "admin"
      MessageBox MB_ICONSTOP "$(NeedAdmin)" /SD IDOK
      ; ERROR_ELEVATION_REQUIRED, for a script that ran it without elevation.
      SetErrorLevel 740
      Quit
    ${EndIf}
    ; /D= has already set the folder when it was given. Compared before the switch to all
    ; users, which turns $LOCALAPPDATA into the machine's.
    ${If} $INSTDIR == "$LOCALAPPDATA\Programs\${APP}"
      StrCpy $INSTDIR "$PROGRAMFILES64\${APP}"
    ${EndIf}
    SetShellVarContext all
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
  Call FindMissingParents
  SetOutPath "$INSTDIR"
  File "${STAGE}\tarvelio.exe"
  File "${STAGE}\Pruvodce.html"
  File "${STAGE}\LICENSE.txt"
  File "${STAGE}\NOTICES.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\tarvelio.exe" "" "$INSTDIR\tarvelio.exe" 0
  ; Opens in the default browser, with the browser's own icon.
  CreateShortCut "$SMPROGRAMS\${GUIDE_LINK}.lnk" "$INSTDIR\Pruvodce.html"

  ; SHCTX is HKCU for one user, HKLM for all (SetShellVarContext).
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
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  ; Installed for all users when the machine's entry points at this folder.
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 == $INSTDIR
    UserInfo::GetAccountType
    Pop $R2
    ${If} $R2 != "admin"
      MessageBox MB_ICONSTOP "$(NeedAdmin)" /SD IDOK
      SetErrorLevel 740
      Quit
    ${EndIf}
    SetShellVarContext all
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; Only what the installer put there: a folder the user chose may hold other files.
  Delete "$INSTDIR\tarvelio.exe"
  Delete "$INSTDIR\Pruvodce.html"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\NOTICES.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; Then the folders above it that the install made, while they are empty (RMDir leaves a
  ; folder that holds anything).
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
  Delete "$SMPROGRAMS\${APP}.lnk"
  Delete "$SMPROGRAMS\${GUIDE_LINK}.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd

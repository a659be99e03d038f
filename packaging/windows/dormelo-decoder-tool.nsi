; Installer of the Dormelo Decoder Tool (NSIS 3, a 64-bit installer), compiled by make_installer.py
; from a deployed install tree; `cmake --build <build> --target installer` stages the tree and runs it.
; Installs for the current user without administrator rights (or, with /ALLUSERS from an
; administrator's prompt, for every user), adds the Start-menu entry and opens ".nocta" files with the
; tool, which a double-click then starts with the file's path. The uninstaller removes the files it
; installed and its registry entries; the user's settings and keys stay.
; Defined on makensis' command line: VERSION_TEXT, FILE_VERSION, LISTS, OUTFILE, ICON (paths relative to
; the install tree, where makensis runs).

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WinVer.nsh"

!define APP_NAME "Dormelo Decoder Tool"
!define APP_EXE "dormelo-decoder-tool.exe"
!define PUBLISHER "Halvren GmbH"
!define PROG_ID "HalvrenGmbH.DormeloDecoderTool.nocta"
; Fixed for all versions: the installer of a newer version finds and replaces the installed one.
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\{0DD060D9-564B-4338-B784-68BB8A2F5A78}"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${APP_NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PUBLISHER}"

VIProductVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=1031 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1031 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VERSION_TEXT}"
VIAddVersionKey /LANG=1031 "FileVersion" "${FILE_VERSION}"
VIAddVersionKey /LANG=1031 "FileDescription" "Installation von ${APP_NAME}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${APP_EXE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

; What the shipped Qt 6.4 supports: 64-bit Windows 10 1809 (build 17763) or later.
!macro RequireSupportedWindows
  ${IfNot} ${AtLeastWin10}
  ${OrIfNot} ${AtLeastBuild} 17763
    MessageBox MB_ICONSTOP|MB_OK "${APP_NAME} benötigt Windows 10 (Version 1809) oder neuer." /SD IDOK
    Abort
  ${EndIf}
!macroend

Function .onInit
  !insertmacro RequireSupportedWindows
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    SetShellVarContext all
    StrCpy $INSTDIR "$PROGRAMFILES64\${APP_NAME}"
  ${EndIf}
FunctionEnd

Function un.onInit
  ; Installed for every user: the uninstaller lies where that installation put it.
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 == $INSTDIR
    SetShellVarContext all
  ${EndIf}
FunctionEnd

Section
  ; An earlier version goes first, so that none of its files outlive it; its uninstaller keeps the
  ; user's settings and keys as this one does.
  ReadRegStr $R0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 != ""
  ${AndIf} ${FileExists} "$R0\uninstall.exe"
    ExecWait '"$R0\uninstall.exe" /S _?=$R0'
    Delete "$R0\uninstall.exe"
    RMDir "$R0"
  ${EndIf}

  !include "${LISTS}\install-files.nsh"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\${APP_EXE}"

  ; HKCU\Software\Classes for a per-user, HKLM\Software\Classes for a per-machine installation.
  WriteRegStr SHCTX "Software\Classes\.nocta" "" "${PROG_ID}"
  WriteRegStr SHCTX "Software\Classes\.nocta\OpenWithProgids" "${PROG_ID}" ""
  WriteRegStr SHCTX "Software\Classes\${PROG_ID}" "" "Dormelo-Schlaftagebuch"
  WriteRegStr SHCTX "Software\Classes\${PROG_ID}\DefaultIcon" "" "$INSTDIR\${APP_EXE},0"
  WriteRegStr SHCTX "Software\Classes\${PROG_ID}\shell\open\command" "" '"$INSTDIR\${APP_EXE}" "%1"'
  WriteRegStr SHCTX "Software\Classes\Applications\${APP_EXE}\SupportedTypes" ".nocta" ""

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION_TEXT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${APP_EXE}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $R0 $R1 $R2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $R0
  ; SHCNE_ASSOCCHANGED: Explorer shows the new file type at once.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  ; Only what the installer put there: the folder may have been chosen with other files in it.
  !include "${LISTS}\uninstall-files.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${APP_NAME}.lnk"

  ; ".nocta" is left to a program that took it over since.
  ReadRegStr $R0 SHCTX "Software\Classes\.nocta" ""
  ${If} $R0 == "${PROG_ID}"
    DeleteRegValue SHCTX "Software\Classes\.nocta" ""
  ${EndIf}
  DeleteRegValue SHCTX "Software\Classes\.nocta\OpenWithProgids" "${PROG_ID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.nocta\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.nocta"
  DeleteRegKey SHCTX "Software\Classes\${PROG_ID}"
  DeleteRegKey SHCTX "Software\Classes\Applications\${APP_EXE}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  ; The user's settings and key backups (%APPDATA%\Halvren GmbH\Dormelo Decoder Tool) and keys
  ; (Credential Manager) stay: a later installation finds them.
SectionEnd

; Velmora's per-user installer for Windows, built by cmake/package-Windows.cmake with makensis:
;   makensis -DVERSION=1.2.3 -DFILES=DIR -DICON=icon.ico -DOUT_FILE=velmora-1.2.3-setup.exe velmora.nsi
; Installs velmora.exe, velmoractl.exe and WebView2Loader.dll under the user's local programs
; folder, a Start-menu shortcut and an uninstall entry under HKCU: no administrator rights.
; The installation folder and the per-profile commands' folder (%LOCALAPPDATA%\Velmora\bin,
; written by the program) join the user's PATH, so that velmoractl and the commands are
; found in any console. A later install without /D goes into the folder of the
; earlier one (an upgrade in place: the Run value keeps naming the program that is there).
; The uninstaller removes exactly those and leaves the profiles and settings
; (%APPDATA%\Velmora) alone.
Unicode true
; The default x86 stub does nothing under a 64-bit Wine and still exits 0.
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!ifndef VERSION | FILES | OUT_FILE
  !error "VERSION, FILES and OUT_FILE must be defined"
!endif

!include "LogicLib.nsh"
!include "WinMessages.nsh"
!include "WordFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"
; The single-instance mutex of a running velmora.exe (src/shell/win32/entry.cpp).
!define INSTANCE_MUTEX "Local\Velmora.SingleInstance"

Name "Velmora ${VERSION}"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\Velmora"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow
!ifdef ICON
  Icon "${ICON}"
  UninstallIcon "${ICON}"
!endif

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; A running Velmora holds its program file: replacing it would leave the old version in use
; (or half an installation). Refused with a message and exit status 2, silent or not.
; The user's own PATH (HKCU\Environment, unexpanded) with ENTRY added ("+") or taken out
; ("-"), each entry once. A value too long for the installer's strings is left as it is:
; cutting it would lose the user's other entries.
!macro USER_PATH SIGN ENTRY
  ReadRegStr $0 HKCU "Environment" "Path"
  StrLen $1 "$0${ENTRY}"
  ${If} $1 < 1000
    ${If} $0 == ""
      StrCpy $1 "${ENTRY}"
      ${If} "${SIGN}" == "-"
        StrCpy $1 ""
      ${EndIf}
    ${Else}
      ${WordAdd} "$0" ";" "${SIGN}${ENTRY}" $1
    ${EndIf}
    ${If} $1 != $0
      ${If} $1 == ""
        DeleteRegValue HKCU "Environment" "Path"
      ${Else}
        WriteRegExpandStr HKCU "Environment" "Path" "$1"
      ${EndIf}
      ; Consoles started from Explorer from now on see the change.
      SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
    ${EndIf}
  ${Else}
    DetailPrint "Your PATH is too long to change here; add ${ENTRY} to it to use velmoractl in a console."
  ${EndIf}
!macroend

!macro REFUSE_WHILE_RUNNING
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${INSTANCE_MUTEX}") p .r0'
  ${If} $0 P<> 0
    System::Call 'kernel32::CloseHandle(p r0)'
    MessageBox MB_OK|MB_ICONSTOP "Velmora is running. Quit it from its tray menu (Quit Velmora), then run this again." /SD IDOK
    DetailPrint "Velmora is running; nothing was changed."
    SetErrorLevel 2
    Quit
  ${EndIf}
!macroend

Function .onInit
  SetShellVarContext current
  !insertmacro REFUSE_WHILE_RUNNING
FunctionEnd

Section "Velmora"
  SetOutPath "$INSTDIR"
  ClearErrors
  File "${FILES}\velmora.exe"
  File "${FILES}\velmoractl.exe"
  File "${FILES}\WebView2Loader.dll"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "Velmora's files could not be written to $INSTDIR." /SD IDOK
    SetErrorLevel 3
    Quit
  ${EndIf}
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Velmora.lnk" "$INSTDIR\velmora.exe" "" "$INSTDIR\velmora.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Velmora"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Velmora"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velmora.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  !insertmacro USER_PATH "+" "$INSTDIR"
  !insertmacro USER_PATH "+" "$LOCALAPPDATA\Velmora\bin"
SectionEnd

Function un.onInit
  SetShellVarContext current
  !insertmacro REFUSE_WHILE_RUNNING
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\velmora.exe"
  ; An update renames the running program aside; the next start removes it, unless this comes first.
  Delete "$INSTDIR\velmora.exe.old*"
  Delete "$INSTDIR\velmoractl.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: anything the user put there stays.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Velmora.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Start at login would name a program that is gone.
  DeleteRegValue HKCU "Software\Microsoft\Windows\CurrentVersion\Run" "Velmora"
  !insertmacro USER_PATH "-" "$INSTDIR"
  !insertmacro USER_PATH "-" "$LOCALAPPDATA\Velmora\bin"
SectionEnd

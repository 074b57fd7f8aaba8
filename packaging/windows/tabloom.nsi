; The Windows installer: the files of the zip, put into Program Files for every user or into the user's
; own programs folder (NSIS's usual choice), with a Start-menu entry and an entry in Apps & Features
; through which the program is uninstalled. Its texts are Russian, as the program's are.
;
; makensis -INPUTCHARSET UTF8 -DVERSION=<the project's version> -DSTAGE=<folder with the zip's files> \
;          -DICON=<installer icon> -DOUTFILE=<tabloom-VERSION-setup.exe> tabloom.nsi
; Silent use: setup.exe /S [/CurrentUser | /AllUsers] [/D=folder]; uninstall.exe /S.

Unicode true
; A 64-bit installer for the 64-bit program: it needs no 32-bit layer (WoW64) on the machine, and its
; Program Files and registry are the program's own.
Target amd64-unicode

!ifndef VERSION | STAGE | ICON | OUTFILE
  !error "VERSION, STAGE, ICON and OUTFILE must be given with -D"
!endif

!define PUBLISHER "Tabloom developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tabloom"
!define SHORTCUT "$SMPROGRAMS\Tabloom.lnk"

Name "Tabloom"
OutFile "${OUTFILE}"
SetCompressor /SOLID lzma
; The installer's own windows are drawn sharp at any screen scale, like the program's.
ManifestDPIAware true
BrandingText "Tabloom ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1049 "ProductName" "Tabloom"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "© 2026 ${PUBLISHER}, лицензия MIT"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка Tabloom ${VERSION}"

; For every user (an administrator's default) or for the current user only; /AllUsers and /CurrentUser
; choose on the command line. The uninstaller finds the choice again through the entry it left.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "Tabloom"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "UninstallString"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INIT_TEXT_ADMINREQUIRED "Для установки $(^Name) нужны права администратора."
!define MULTIUSER_INIT_TEXT_POWERREQUIRED "Для установки $(^Name) нужны права опытного пользователя или администратора."
!define MULTIUSER_INIT_TEXT_ALLUSERSNOTPOSSIBLE "У вашей учётной записи нет прав, чтобы установить $(^Name) для всех пользователей этого компьютера."

!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\tabloom.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\ReadMe.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Russian"

Function .onInit
  ; A folder given with /D= is the only way $INSTDIR is set here; the install mode's default folder
  ; must not replace it.
  StrCpy $0 $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Tabloom" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  ; The same files as the zip: the program, the sample tables, the Russian ReadMe and the licence.
  File "${STAGE}\tabloom.exe"
  File "${STAGE}\test.tbl"
  File "${STAGE}\test_inv.tbl"
  File "${STAGE}\ReadMe.txt"
  File "${STAGE}\LICENSE.txt"
  ; The library's Russian texts, where it looks for them.
  SetOutPath "$INSTDIR\ru"
  File "${STAGE}\ru\wxstd.mo"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "${SHORTCUT}" "$INSTDIR\tabloom.exe" "" "$INSTDIR\tabloom.exe" 0 SW_SHOWNORMAL "" \
    "Перевод текста в коды таблицы символов"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Tabloom"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tabloom.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  ; Only what the installer put there: translations the user saved into the folder stay, and so does
  ; the folder then.
  Delete "$INSTDIR\tabloom.exe"
  Delete "$INSTDIR\test.tbl"
  Delete "$INSTDIR\test_inv.tbl"
  Delete "$INSTDIR\ReadMe.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\ru\wxstd.mo"
  RMDir "$INSTDIR\ru"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; A one-user install may have made the user's own programs folder; empty, it goes too.
  ${If} $MultiUser.InstallMode == "CurrentUser"
    ; Found as the installer found it (MultiUser.nsh): the known folder, or where it is by default.
    GetKnownFolderPath $0 {5CD7AEE2-2219-4A67-B85D-6C9CE15660CB} ; FOLDERID_UserProgramFiles
    ${If} $0 == ""
      StrCpy $0 "$LOCALAPPDATA\Programs"
    ${EndIf}
    ${If} "$0\Tabloom" == "$INSTDIR"
      RMDir "$0"
    ${EndIf}
  ${EndIf}
  Delete "${SHORTCUT}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd

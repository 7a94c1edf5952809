; The installer of the game for Windows (x64), in German on a German Windows
; and in English on any other, as the game itself chooses:
;   makensis -DVERSION=1.0.0 -DPROGRAM=morvanispiel.exe -DICON=morvanispiel.ico
;            -DLICENCE=COPYING -DOUTFILE=Morvanispiel-1.0.0-Setup.exe morvanispiel.nsi
; Installs the program and its licence for the player alone, without
; administrator rights (the user's own Programs folder, HKCU), or with
; /AllUsers or the choice on its second page for all users of the computer
; (Program Files, HKLM, with administrator rights); each with a Start-menu
; entry and an entry in "Apps & Features", which its uninstaller removes
; again. A newer version replaces an older one where that one is.
; /S installs and uninstalls silently; /D=FOLDER (last) picks the folder.

; A 64-bit installer: the game is a 64-bit program, and 64-bit Windows runs
; it without the 32-bit layer.
Target amd64-unicode
Unicode true
SetCompressor /SOLID lzma
; The installer asks for no rights of its own: installing for all users
; starts it anew with administrator rights (see RaiseForAllUsers).
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "nsDialogs.nsh"

!define PRODUCT "Das Morvanispiel"
!define PUBLISHER "Morvanispiel-Team"
!define PROGRAM_FILE "morvanispiel.exe"
!define LICENCE_FILE "COPYING.txt"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Morvanispiel"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1031 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1031 "FileDescription" "Installationsprogramm für das Morvanispiel"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "(C) ${PUBLISHER}, Lizenz GPL-3.0-or-later"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "Installer of Das Morvanispiel"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "(C) ${PUBLISHER}, licence GPL-3.0-or-later"

Var AllUsers       ; 1: for all users (HKLM, Program Files); 0: for the player alone
Var FolderGiven    ; 1: the folder came with /D= and stays as given
Var ForMe          ; the choice on the page "Für wen?"
Var ForAll

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_TEXT "$(AbortWarning)"
!define MUI_WELCOMEPAGE_TITLE "$(WelcomeTitle)"
!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!insertmacro MUI_PAGE_WELCOME
Page custom ChooseUsers LeaveChooseUsers
!define MUI_PAGE_HEADER_TEXT "$(FolderTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(FolderSubtitle)"
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_TEXT "$(InstallingTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(PleaseWait)"
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "$(InstalledTitle)"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "$(InstalledSubtitle)"
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "$(InstallAbortedTitle)"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "$(InstallAbortedSubtitle)"
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "$(FinishTitle)"
!define MUI_FINISHPAGE_TEXT "$(FinishText)"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(FinishRun)"
!define MUI_FINISHPAGE_RUN_FUNCTION StartGame
!insertmacro MUI_PAGE_FINISH
!define MUI_PAGE_HEADER_TEXT "$(RemoveTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(RemoveSubtitle)"
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_HEADER_TEXT "$(RemovingTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(PleaseWait)"
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "$(RemovedTitle)"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "$(RemovedSubtitle)"
; MUI keeps the abort header of the page before.
!undef MUI_INSTFILESPAGE_ABORTHEADER_TEXT
!undef MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "$(RemoveAbortedTitle)"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "$(RemoveAbortedSubtitle)"
!insertmacro MUI_UNPAGE_INSTFILES
; English first: NSIS falls back to the first language for a Windows whose
; UI language it has none of.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

; Our own words on every page, as the game speaks to the player: with "du",
; and the game's name never squeezed into "von Das ...".
LangString ^SetupCaption ${LANG_GERMAN} "Das Morvanispiel installieren"
LangString ^UninstallCaption ${LANG_GERMAN} "Das Morvanispiel entfernen"
LangString ^ClickNext ${LANG_GERMAN} "Klicke auf Weiter, um fortzufahren."
LangString ^ClickInstall ${LANG_GERMAN} "Klicke auf Installieren, um die Installation zu starten."
LangString ^ClickUninstall ${LANG_GERMAN} "Klicke auf Deinstallieren, um das Spiel zu entfernen."
LangString ^DirText ${LANG_GERMAN} "Das Morvanispiel wird in den unten angegebenen Ordner installiert. Um einen anderen Ordner zu wählen, klicke auf Durchsuchen. $_CLICK"
LangString ^DirSubText ${LANG_GERMAN} "Zielordner"
LangString ^DirBrowseText ${LANG_GERMAN} "Wähle den Ordner, in den das Morvanispiel installiert werden soll:"
LangString ^UninstallingText ${LANG_GERMAN} "Das Morvanispiel wird aus dem unten angegebenen Ordner entfernt. $_CLICK"
LangString ^UninstallingSubText ${LANG_GERMAN} "Wird entfernt aus:"
LangString ^FileError ${LANG_GERMAN} "Die Datei kann nicht geschrieben werden:$\r$\n$\t$\"$0$\"$\r$\nKlicke auf Abbrechen, um die Installation abzubrechen,$\r$\nauf Wiederholen, um es noch einmal zu versuchen,$\r$\noder auf Ignorieren, um die Datei auszulassen."
LangString ^FileError_NoIgnore ${LANG_GERMAN} "Die Datei kann nicht geschrieben werden:$\r$\n$\t$\"$0$\"$\r$\nKlicke auf Wiederholen, um es noch einmal zu versuchen,$\r$\noder auf Abbrechen, um die Installation abzubrechen."
LangString WelcomeTitle ${LANG_GERMAN} "Willkommen beim Morvanispiel!"
LangString WelcomeText ${LANG_GERMAN} "Dieser Assistent installiert das Morvanispiel auf deinem Computer: für dich allein, ohne Administratorrechte, oder für alle Benutzer des Computers.$\r$\n$\r$\n$_CLICK"
LangString FolderTitle ${LANG_GERMAN} "Zielordner wählen"
LangString FolderSubtitle ${LANG_GERMAN} "Wähle den Ordner, in den das Morvanispiel installiert wird."
LangString InstallingTitle ${LANG_GERMAN} "Das Morvanispiel wird installiert"
LangString PleaseWait ${LANG_GERMAN} "Bitte warte einen Moment."
LangString InstalledTitle ${LANG_GERMAN} "Installation abgeschlossen"
LangString InstalledSubtitle ${LANG_GERMAN} "Das Morvanispiel ist installiert."
LangString InstallAbortedTitle ${LANG_GERMAN} "Installation abgebrochen"
LangString InstallAbortedSubtitle ${LANG_GERMAN} "Das Morvanispiel wurde nicht vollständig installiert."
LangString FinishTitle ${LANG_GERMAN} "Das Morvanispiel ist installiert"
LangString FinishText ${LANG_GERMAN} "Du findest das Spiel jetzt im Startmenü.$\r$\n$\r$\nKlicke auf Fertigstellen, um den Assistenten zu schließen."
LangString FinishRun ${LANG_GERMAN} "Das Morvanispiel jetzt starten"
LangString AbortWarning ${LANG_GERMAN} "Willst du die Installation wirklich abbrechen?"
LangString RemoveTitle ${LANG_GERMAN} "Das Morvanispiel entfernen"
LangString RemoveSubtitle ${LANG_GERMAN} "Das Morvanispiel wird von deinem Computer entfernt."
LangString RemovingTitle ${LANG_GERMAN} "Das Morvanispiel wird entfernt"
LangString RemovedTitle ${LANG_GERMAN} "Deinstallation abgeschlossen"
LangString RemovedSubtitle ${LANG_GERMAN} "Das Morvanispiel ist entfernt."
LangString RemoveAbortedTitle ${LANG_GERMAN} "Deinstallation abgebrochen"
LangString RemoveAbortedSubtitle ${LANG_GERMAN} "Das Morvanispiel wurde nicht vollständig entfernt."
LangString UsersTitle ${LANG_GERMAN} "Für wen installieren?"
LangString UsersSubtitle ${LANG_GERMAN} "Wähle, wer das Morvanispiel spielen soll."
LangString UsersForMe ${LANG_GERMAN} "Nur für mich (ohne Administratorrechte)"
LangString UsersForAll ${LANG_GERMAN} "Für alle Benutzer dieses Computers (mit Administratorrechten)"
LangString GameRunning ${LANG_GERMAN} "Das Morvanispiel läuft noch. Beende das Spiel und klicke dann auf Wiederholen."
LangString GameRunningUninstall ${LANG_GERMAN} "Das Morvanispiel läuft noch und kann nicht entfernt werden. Beende das Spiel und starte die Deinstallation dann noch einmal."
LangString NoRaisedRights ${LANG_GERMAN} "Für alle Benutzer kann das Morvanispiel nur mit Administratorrechten installiert werden."

; The same words for the guests from abroad.
LangString ^SetupCaption ${LANG_ENGLISH} "Install Das Morvanispiel"
LangString ^UninstallCaption ${LANG_ENGLISH} "Remove Das Morvanispiel"
LangString ^ClickNext ${LANG_ENGLISH} "Click Next to go on."
LangString ^ClickInstall ${LANG_ENGLISH} "Click Install to start the installation."
LangString ^ClickUninstall ${LANG_ENGLISH} "Click Uninstall to remove the game."
LangString ^DirText ${LANG_ENGLISH} "Das Morvanispiel will be installed in the folder below. To choose another folder, click Browse. $_CLICK"
LangString ^DirSubText ${LANG_ENGLISH} "Destination folder"
LangString ^DirBrowseText ${LANG_ENGLISH} "Choose the folder to install Das Morvanispiel in:"
LangString ^UninstallingText ${LANG_ENGLISH} "Das Morvanispiel will be removed from the folder below. $_CLICK"
LangString ^UninstallingSubText ${LANG_ENGLISH} "Removing from:"
LangString ^FileError ${LANG_ENGLISH} "The file cannot be written:$\r$\n$\t$\"$0$\"$\r$\nClick Abort to stop the installation,$\r$\nRetry to try again,$\r$\nor Ignore to leave the file out."
LangString ^FileError_NoIgnore ${LANG_ENGLISH} "The file cannot be written:$\r$\n$\t$\"$0$\"$\r$\nClick Retry to try again,$\r$\nor Cancel to stop the installation."
LangString WelcomeTitle ${LANG_ENGLISH} "Welcome to Das Morvanispiel!"
LangString WelcomeText ${LANG_ENGLISH} "This wizard installs Das Morvanispiel on your computer: for you alone, without administrator rights, or for every user of the computer.$\r$\n$\r$\n$_CLICK"
LangString FolderTitle ${LANG_ENGLISH} "Choose the destination folder"
LangString FolderSubtitle ${LANG_ENGLISH} "Choose the folder Das Morvanispiel is installed in."
LangString InstallingTitle ${LANG_ENGLISH} "Installing Das Morvanispiel"
LangString PleaseWait ${LANG_ENGLISH} "Please wait a moment."
LangString InstalledTitle ${LANG_ENGLISH} "Installation complete"
LangString InstalledSubtitle ${LANG_ENGLISH} "Das Morvanispiel is installed."
LangString InstallAbortedTitle ${LANG_ENGLISH} "Installation stopped"
LangString InstallAbortedSubtitle ${LANG_ENGLISH} "Das Morvanispiel was not installed completely."
LangString FinishTitle ${LANG_ENGLISH} "Das Morvanispiel is installed"
LangString FinishText ${LANG_ENGLISH} "You will find the game in the Start menu now.$\r$\n$\r$\nClick Finish to close the wizard."
LangString FinishRun ${LANG_ENGLISH} "Start Das Morvanispiel now"
LangString AbortWarning ${LANG_ENGLISH} "Do you really want to stop the installation?"
LangString RemoveTitle ${LANG_ENGLISH} "Remove Das Morvanispiel"
LangString RemoveSubtitle ${LANG_ENGLISH} "Das Morvanispiel will be removed from your computer."
LangString RemovingTitle ${LANG_ENGLISH} "Removing Das Morvanispiel"
LangString RemovedTitle ${LANG_ENGLISH} "Removal complete"
LangString RemovedSubtitle ${LANG_ENGLISH} "Das Morvanispiel is removed."
LangString RemoveAbortedTitle ${LANG_ENGLISH} "Removal stopped"
LangString RemoveAbortedSubtitle ${LANG_ENGLISH} "Das Morvanispiel was not removed completely."
LangString UsersTitle ${LANG_ENGLISH} "Install for whom?"
LangString UsersSubtitle ${LANG_ENGLISH} "Choose who is to play Das Morvanispiel."
LangString UsersForMe ${LANG_ENGLISH} "Just for me (without administrator rights)"
LangString UsersForAll ${LANG_ENGLISH} "For every user of this computer (with administrator rights)"
LangString GameRunning ${LANG_ENGLISH} "Das Morvanispiel is still running. Quit the game, then click Retry."
LangString GameRunningUninstall ${LANG_ENGLISH} "Das Morvanispiel is still running and cannot be removed. Quit the game, then start the removal again."
LangString NoRaisedRights ${LANG_ENGLISH} "Das Morvanispiel can be installed for every user only with administrator rights."

; Whether the game runs from $INSTDIR: Windows lets no one write to a
; program file while it runs. $0 is 1 when it runs, else 0.
!macro GAME_RUNNING_FUNCTION prefix
Function ${prefix}GameRunning
  StrCpy $0 0
  IfFileExists "$INSTDIR\${PROGRAM_FILE}" 0 done
  ClearErrors
  FileOpen $1 "$INSTDIR\${PROGRAM_FILE}" a
  IfErrors 0 +3
    StrCpy $0 1
    Goto done
  FileClose $1
  done:
FunctionEnd
!macroend
!insertmacro GAME_RUNNING_FUNCTION ""
!insertmacro GAME_RUNNING_FUNCTION "un."

; The shell folders and the registry of the mode in $AllUsers: SHCTX is HKLM
; for all users, HKCU for the player alone.
!macro USE_MODE
  ${If} $AllUsers == 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend

; Starts the installer anew with administrator rights (Windows asks the
; player) when it has none, for all users; this one ends.
Function RaiseForAllUsers
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    ${GetParameters} $1
    ExecShell "runas" "$EXEPATH" "/AllUsers $1"
    IfErrors 0 +2
      MessageBox MB_OK|MB_ICONSTOP "$(NoRaisedRights)" /SD IDOK
    Quit
  ${EndIf}
FunctionEnd

; The folder for the mode: where this game is installed already (so that a
; newer version replaces it in place), else the mode's own Programs folder.
Function ChooseFolder
  ${If} $FolderGiven == 1
    Return
  ${EndIf}
  !insertmacro USE_MODE
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${ElseIf} $AllUsers == 1
    StrCpy $INSTDIR "$PROGRAMFILES64\Morvanispiel"
  ${Else}
    StrCpy $INSTDIR "$LOCALAPPDATA\Programs\Morvanispiel"
  ${EndIf}
FunctionEnd

Function .onInit
  SetRegView 64
  StrCpy $FolderGiven 0
  ${If} $INSTDIR != ""
    StrCpy $FolderGiven 1
  ${EndIf}
  ; The mode: as asked on the command line; else the one of the version
  ; installed already for all users; else the player alone.
  StrCpy $AllUsers 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AllUsers" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${Else}
    ClearErrors
    ${GetOptions} $R0 "/CurrentUser" $R1
    ${If} ${Errors}
      ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
      ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
      ${If} $0 == ""
      ${AndIf} $1 != ""
        StrCpy $AllUsers 1
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} $AllUsers == 1
    Call RaiseForAllUsers
  ${EndIf}
  Call ChooseFolder
FunctionEnd

Function ChooseUsers
  !insertmacro MUI_HEADER_TEXT "$(UsersTitle)" "$(UsersSubtitle)"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateRadioButton} 0 20u 100% 14u "$(UsersForMe)"
  Pop $ForMe
  ${NSD_CreateRadioButton} 0 40u 100% 14u "$(UsersForAll)"
  Pop $ForAll
  ${If} $AllUsers == 1
    ${NSD_Check} $ForAll
  ${Else}
    ${NSD_Check} $ForMe
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function LeaveChooseUsers
  ${NSD_GetState} $ForAll $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $AllUsers 1
    Call RaiseForAllUsers
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  Call ChooseFolder
FunctionEnd

; The finish page's "Das Morvanispiel jetzt starten": the game runs with the
; player's own rights, never with the installer's raised ones. Explorer,
; which runs with the player's rights, starts it after an installation for
; all users.
Function StartGame
  SetOutPath "$INSTDIR"
  UserInfo::GetAccountType
  Pop $0
  ${If} $AllUsers == 1
  ${AndIf} $0 == "Admin"
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\${PROGRAM_FILE}"'
  ${Else}
    Exec '"$INSTDIR\${PROGRAM_FILE}"'
  ${EndIf}
FunctionEnd

Section "Das Morvanispiel"
  !insertmacro USE_MODE
  ; An older version that still runs cannot be replaced.
  retry:
  Call GameRunning
  ${If} $0 == 1
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(GameRunning)" /SD IDCANCEL IDRETRY retry
    Abort "$(GameRunning)"
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "/oname=${PROGRAM_FILE}" "${PROGRAM}"
  File "/oname=${LICENCE_FILE}" "${LICENCE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\${PROGRAM_FILE}"

  ${If} $AllUsers == 1
    StrCpy $1 " /AllUsers"
  ${Else}
    StrCpy $1 ""
  ${EndIf}
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_FILE},0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"$1'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe"$1 /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ; "Apps & Features" shows this size, in KiB.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function un.onInit
  SetRegView 64
  StrCpy $AllUsers 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AllUsers" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
      ; The uninstaller runs from a copy of itself: the one in the folder
      ; starts anew.
      ExecShell "runas" "$INSTDIR\uninstall.exe" "$R0"
      Quit
    ${EndIf}
  ${EndIf}
  !insertmacro USE_MODE
  ; A running game would stay behind with its entry gone.
  Call un.GameRunning
  ${If} $0 == 1
    MessageBox MB_OK|MB_ICONSTOP "$(GameRunningUninstall)" /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\${PROGRAM_FILE}"
  Delete "$INSTDIR\${LICENCE_FILE}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd

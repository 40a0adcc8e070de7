; The KAVRO5 installer: the program for the current user, a Start-menu entry
; that starts it in a folder of its own under the user's documents (where its
; work images and reports go), and an uninstaller.
; makensis -DVERSION=5.0.0 -DSOURCE=<folder with kavro5.exe, README.txt, LICENSE.txt> -DOUTFILE=<setup.exe>
; The program is a 64-bit one, and so is its installer.
Target amd64-unicode
!include "MUI2.nsh"

Name "KAVRO5 ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\KAVRO5"
SetCompressor /SOLID lzma

!insertmacro MUI_PAGE_LICENSE "${SOURCE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "English"

Section "KAVRO5"
  SetOutPath "$INSTDIR"
  File "${SOURCE}\kavro5.exe"
  File "${SOURCE}\README.txt"
  File "${SOURCE}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The shortcut's working folder is the output path when it is made.
  CreateDirectory "$DOCUMENTS\KAVRO5"
  SetOutPath "$DOCUMENTS\KAVRO5"
  CreateDirectory "$SMPROGRAMS\KAVRO5"
  CreateShortCut "$SMPROGRAMS\KAVRO5\KAVRO5.lnk" "$INSTDIR\kavro5.exe"
  CreateShortCut "$SMPROGRAMS\KAVRO5\Uninstall KAVRO5.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall\KAVRO5" "DisplayName" "KAVRO5"
  WriteRegStr HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall\KAVRO5" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall\KAVRO5" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall\KAVRO5" "NoModify" 1
SectionEnd

; The reports in the documents folder are the user's and stay.
Section "Uninstall"
  Delete "$INSTDIR\kavro5.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\KAVRO5\KAVRO5.lnk"
  Delete "$SMPROGRAMS\KAVRO5\Uninstall KAVRO5.lnk"
  RMDir "$SMPROGRAMS\KAVRO5"
  DeleteRegKey HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall\KAVRO5"
SectionEnd

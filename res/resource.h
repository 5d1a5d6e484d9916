// Identifiers shared by the resource script and the program.
#pragma once

// System-menu command of the About box; a multiple of 16, below the system's own commands.
#define IDM_ABOUTBOX 0x0010

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_UPDATER_DIALOG 102
#define IDR_MAINFRAME 128

#define IDC_FILE_NAME 1000
#define IDC_OPEN_BIN_FILE 1001
#define IDC_PROGRESS 1002
#define IDC_PERCENT 1003
#define IDC_CHECKSUM 1004
#define IDC_OPEN_FILE 1010
#define IDC_SAVE_AS_FILE 1011

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

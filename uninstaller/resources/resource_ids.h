/* Resource ids of the uninstaller, shared by the resource script and the code. */
#pragma once
#define IDI_UNINSTALLER 800
#define IDD_QUESTION 200
#define IDD_PROGRESS 201
#define IDC_QUESTION_ICON 1000
#define IDC_QUESTION_TEXT 1001
#define IDC_YES_TO_ALL 1002
#define IDC_NO_TO_ALL 1003
#define IDC_PROGRESS_TEXT 1010
#define IDC_PROGRESS_FILE 1011
#define IDC_PROGRESS_BAR 1012

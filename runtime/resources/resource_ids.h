/* Resource ids of the runtime executable, shared by the resource script and the code. */
#pragma once
#define IDI_SETUP 800
#define IDD_FRAME_WINDOWED 112
#define IDD_FRAME_FULL_SCREEN 113
#define IDD_RESTART_PROMPT 131
#define IDD_PANEL 132
#define IDD_LANGUAGE_CHOOSER 133
#define IDC_RESTART_TEXT 1000
#define IDC_LANGUAGE_LIST 1001

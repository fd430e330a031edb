/* A program the test installers start: appends its command line and working
   folder to the file named by PAVO_RECORD, one line per start; with --sleep
   it waits 700 ms first and adds an "end" line, so waiting can be seen. */
#include <windows.h>
#include <string.h>

static void appendLine(const char* path, const char* text) {
    for (int tries = 0; tries < 200; ++tries) {
        HANDLE file = CreateFileA(path, FILE_APPEND_DATA, 0, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD done;
            WriteFile(file, text, (DWORD)strlen(text), &done, NULL);
            CloseHandle(file);
            return;
        }
        Sleep(10);
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int show) {
    (void)instance; (void)previous; (void)arguments; (void)show;
    char path[MAX_PATH], folder[MAX_PATH], line[4096];
    if (!GetEnvironmentVariableA("PAVO_RECORD", path, sizeof path)) return 1;
    GetCurrentDirectoryA(sizeof folder, folder);
    const char* command = GetCommandLineA();
    int sleeps = strstr(command, "--sleep") != NULL;
    /* Waits as a program idle for input does: WinExec returns only then. */
    MSG message;
    PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE);
    MsgWaitForMultipleObjects(0, NULL, FALSE, sleeps ? 700 : 0, QS_ALLINPUT);
    wsprintfA(line, "start|%.3000s|%s\n", command, folder);
    appendLine(path, line);
    if (sleeps) appendLine(path, "end\n");
    return 0;
}

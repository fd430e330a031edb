/* Exits 0 when a new process knows the font face named by its argument, 1
   when it does not: what the system offers programs after an installation. */
#include <windows.h>

static int CALLBACK found(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM seen) {
    (void)font; (void)metrics; (void)type;
    *(int*)seen = 1;
    return 0;
}

int main(int argc, char** argv) {
    LOGFONTA wanted;
    HDC dc;
    int seen = 0;
    if (argc < 2) return 2;
    ZeroMemory(&wanted, sizeof wanted);
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(wanted.lfFaceName, argv[1], LF_FACESIZE);
    dc = GetDC(NULL);
    EnumFontFamiliesExA(dc, &wanted, found, (LPARAM)&seen, 0);
    ReleaseDC(NULL, dc);
    return seen ? 0 : 1;
}

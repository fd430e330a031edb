// The process-wide installer state. One instance, zero-initialised; each member
// is written only by the subsystem that owns it and read by all.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "format/records.h"

constexpr int WORK_PATH_CAPACITY = 520;
constexpr uint16_t NO_PREVIEW_PAGE = 0xFFFF;

struct InstallerState {
    // Start-up (entry)
    HINSTANCE appInstance;
    int screenWidth, screenHeight;
    bool isWindowsNT, isWindowsNT4;
    HMODULE richEditLibrary;
    bool hasRichEdit20;
    HMODULE themeLibrary;
    FARPROC setThemeAppProperties;

    // Path buffers, allocated by startUp and freed by shutDown. Each names
    // who writes it; nobody else borrows one as scratch space.
    char* packagePath;       // 260: start-up (own file name, or /S)
    char* volumePath;        // 260: the package reader (the volume it opens)
    // 260: the loader computes each language's default (and selectLanguage
    // swaps it), the directory page takes the user's choice, and the engine
    // makes it a full path with a final backslash before it installs.
    char* destinationDir;
    char* workPath;          // 520: the engine's resolveDestination, for the item at hand
    char* scratchPath;       // 260: the loader's default-directory computation only
    char* errorFileName;     // 260: the engine and the package reader, with installResult
    char* uninstallerPath;   // 260: the engine, when it installs the uninstaller item
    // The engine: the temporary ".$$A" file of the item being installed.
    char itemTempPath[PATH_CAPACITY];

    // Command line
    bool isTemporaryCopy;
    bool forceWizard;
    bool ignoreDataErrors;
    int afterRestartLanguage;
    bool launchAtEnd;
    // /Q: no pages and no questions. The entry also sets silentMode for it, so
    // that every question a silent package skips is skipped; a message box
    // that would still appear answers as if it could not be shown.
    bool unattended;
    const char* commandLine;     // the switches as given, passed on to a temporary copy

    // Modes and outcome
    bool silentMode;             // the loader (the package asks for it), and the entry for /Q
    bool previewMode;
    uint16_t previewPage;
    bool restartRequired;
    int installResult;
    bool installAborted;
    bool installRunning;
    const uint8_t* screenSaverItem;

    // Windows
    HWND mainWindow;
    HWND frameDialog;
    HFONT wizardFont;

    // Loader results: buffers owned by the loader, released by freePackageData.
    uint8_t* appearanceBlockData;  uint32_t appearanceBlockSize;
    uint8_t* panelImageListData;   uint32_t panelImageListSize;
    uint8_t* backgroundBitmapData; uint32_t backgroundBitmapSize;
    char* titleText;               uint32_t titleTextSize;
    uint8_t* titleStyleData;       uint32_t titleStyleSize;
    uint8_t* uninstallerImage;     uint32_t uninstallerImageSize;
    uint8_t* softwareEntryData;    uint32_t softwareEntrySize;
    uint8_t* markerSearchBuffer;
    uint8_t* languageBlocks[MAX_LANGUAGES];
    uint32_t languageBlockSizes[MAX_LANGUAGES];
    char* defaultDirectories[MAX_LANGUAGES];
    uint8_t* itemLists[MAX_LANGUAGES];
    uint32_t itemListSizes[MAX_LANGUAGES];
    uint8_t* registryLists[MAX_LANGUAGES];
    uint32_t registryListSizes[MAX_LANGUAGES];
    int languageCount;
    uint32_t recordsStart;
    uint32_t lengthFieldOffset;
    uint32_t dataAreaStart;

    // Language selection
    int currentLanguage;
    const uint8_t* currentLanguageBlock;
    const uint8_t* currentItemList;
    uint32_t currentItemCount;

    // Package reader across volumes
    HANDLE volumeHandle;
    int volumeIndex;
    uint32_t volumeDataLength;
    uint32_t volumeRemaining;
    uint32_t bytesBeforeVolume;

    // Finalisation: the next RunOnce value number to try
    int runOnceCounter;

    // Wizard
    int currentPageType, pageOrderPosition;
    int pageResult;

    // Installation engine: the install loop's position and the destination checks.
    uint8_t* itemCursor;
    int itemIndex;
    bool destinationValidated;
    bool readOnlyTargetFound;
};

extern InstallerState state;

// The process-wide installer state, in parts by owner. Every part has one
// writing layer: its owner's own_state.h gives the mutable reference, and
// everybody else sees the const view below. The parts are zero-initialised.
// The path buffers are allocated by start-up; each names who writes its text.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "format/records.h"

constexpr int WORK_PATH_CAPACITY = 520;
constexpr uint16_t NO_PREVIEW_PAGE = 0xFFFF;

// Start-up: the platform, the libraries, the command line and the path buffers.
struct StartupPart {
    HINSTANCE appInstance;
    int screenWidth, screenHeight;
    bool isWindowsNT, isWindowsNT4;
    HMODULE richEditLibrary;
    bool hasRichEdit20;
    HMODULE themeLibrary;
    FARPROC setThemeAppProperties;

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

    bool isTemporaryCopy;
    bool forceWizard;
    bool ignoreDataErrors;
    int afterRestartLanguage;
    // /Q: no pages and no questions. The loader also sets silentMode for it, so
    // that every question a silent package skips is skipped; a message box
    // that would still appear answers as if it could not be shown.
    bool unattended;
    bool forAllUsers, forCurrentUser;   // /ALLUSERS, /CURRENTUSER: the scope of an "either" package
    const char* commandLine;     // the switches as given, passed on to a temporary copy
};

// The loader's results, and the language selection: buffers owned by the
// loader, released by freePackageData.
struct PackagePart {
    bool silentMode;             // the package asks for it, or /Q
    bool previewMode;
    uint16_t previewPage;
    // ProductTarget: for whom this run installs and whether into 64-bit Windows' own view.
    bool perUser;
    REGSAM wideView;             // KEY_WOW64_64KEY for a 64-bit product on 64-bit Windows, else 0
    bool needs64BitWindows;
    bool userStartMenu;          // a per-machine installation's Start-menu groups are the installing user's      // a 64-bit product on 32-bit Windows: the run refuses it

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

    int currentLanguage;
    unsigned layoutDpi;            // the DPI the appearance data is scaled to; 0 = as stored (96)
    const uint8_t* currentLanguageBlock;
    const uint8_t* currentItemList;
    uint32_t currentItemCount;
};

// The package reader's position across volumes.
struct VolumeCursor {
    HANDLE volumeHandle;
    int volumeIndex;
    uint32_t volumeDataLength;
    uint32_t volumeRemaining;
    uint32_t bytesBeforeVolume;
    // From the open data area until finalisation or a cancel closes the reader
    // (the wizard's, or the disk prompt declined).
    bool installRunning;
};

// The run's outcome: the engine's, changed elsewhere only through its
// failInstallation, cancelInstallation and requireRestart.
struct RunOutcome {
    int installResult;
    bool installAborted;
    bool restartRequired;
    // Finalisation ran after a run without failure or cancel: a later Exit
    // is no longer a cancelled installation.
    bool completed;
};

// The engine's own working state.
struct EnginePart {
    char itemTempPath[PATH_CAPACITY];   // the temporary ".$$A" file of the item being installed
    const uint8_t* screenSaverItem;
    int runOnceCounter;                 // finalisation: the next RunOnce value number to try
    uint8_t* itemCursor;
    int itemIndex;
    bool destinationValidated;          // also through setDestinationValidated (the directory page)
    bool readOnlyTargetFound;
};

// The wizard's windows and page sequence.
struct WizardPart {
    HWND mainWindow;
    HWND frameDialog;
    HFONT wizardFont;
    int currentPageType, pageOrderPosition;
    int pageResult;
    // The command line's (offerLaunchAtEnd), then the finish page's box.
    bool launchAtEnd;
};

class InstallerState {
public:
    static constexpr const StartupPart& startup() { return startup_; }
    static constexpr const PackagePart& package() { return package_; }
    static constexpr const VolumeCursor& volume() { return volume_; }
    static constexpr const RunOutcome& outcome() { return outcome_; }
    static constexpr const EnginePart& engine() { return engine_; }
    static constexpr const WizardPart& wizard() { return wizard_; }

private:
    static StartupPart startup_;
    static PackagePart package_;
    static VolumeCursor volume_;
    static RunOutcome outcome_;
    static EnginePart engine_;
    static WizardPart wizard_;
    // The owners' own_state.h headers, and the tests' reset.
    friend struct StartupOwner;
    friend struct PackageOwner;
    friend struct EngineOwner;
    friend struct WizardOwner;
    friend struct StateReset;
};

inline constexpr const StartupPart& startupState() { return InstallerState::startup(); }
inline constexpr const PackagePart& packageState() { return InstallerState::package(); }
// The registry view of this installation's values: 64-bit Windows' own for a 64-bit product.
inline REGSAM registryView() { return packageState().wideView; }
inline constexpr const VolumeCursor& volumeCursor() { return InstallerState::volume(); }
inline constexpr const RunOutcome& runOutcome() { return InstallerState::outcome(); }
inline constexpr const EnginePart& engineState() { return InstallerState::engine(); }
inline constexpr const WizardPart& wizardState() { return InstallerState::wizard(); }

// Destination resolution, the lock probe, validation of the destination
// folder, folder chains and the free-space check.
#include "runtime/engine/destination_win.h"

#include <windows.h>
#include <shlobj.h>

#include "format/destination_rules.h"
#include "format/install_names.h"
#include "format/records.h"
#include "runtime/base/buffers.h"
#include "runtime/engine/journal_win.h"
#include "runtime/engine/free_space.h"
#include "runtime/engine/item_list.h"
#include "runtime/base/path_logic.h"
#include "runtime/package/path_variables.h"
#include "runtime/engine/version_library_win.h"
#include "runtime/base/file_ops_win.h"
#include "runtime/package/language.h"
#include "runtime/text/message_box_win.h"
#include "runtime/engine/shortcuts_win.h"
#include "runtime/engine/own_state.h"

namespace {

// Turns package items into full paths and prepares the folder and disk they go to.
// resolveDestination leaves its path in the shared startupState().workPath and its fault here in
// lastFault, 0 meaning none; the next call overwrites both, so they must be used before another
// item is resolved. validateDestination normalises the chosen folder and has createFolderChain
// make what is missing, which moves the process's current directory. checkDiskSpace walks the item
// list, resolves entries through the same workPath and weighs their tally against queryFreeSpace.
int lastFault;

void specialFolder(int csidl, char* out) { shellFolder(csidl, out); }

void windowsFolder(char* out) {
    UINT n = GetWindowsDirectoryA(out, PATH_CAPACITY);
    // When the buffer is too small the call returns the size it needs, so a large n is a failure
    // too; callers recognise it by the empty string.
    if (n == 0 || n >= PATH_CAPACITY) out[0] = 0;
}

void systemFolder(char* out) {
    UINT n = GetSystemDirectoryA(out, PATH_CAPACITY);
    if (n == 0 || n >= PATH_CAPACITY) out[0] = 0;
}

// Where the version library puts a shared file of this name, else the System folder.
void sharedFolder(const char* name, char* out) {
    out[0] = 0;
    const VersionLibrary* library = versionLibrary();
    char* area = nullptr;
    // One zeroed block holds all three paths. If verFindFile writes nothing, recommended stays
    // empty and the System folder is taken below.
    if (library && allocateZeroed(3 * PATH_CAPACITY, &area)) {
        char* windows = area;
        char* current = area + PATH_CAPACITY;
        char* recommended = area + 2 * PATH_CAPACITY;
        windowsFolder(windows);
        char application[PATH_CAPACITY];
        copyText(application, sizeof application, startupState().destinationDir);
        stripBackslash(application);
        UINT currentLength = PATH_CAPACITY, recommendedLength = PATH_CAPACITY;
        library->verFindFile(VFFF_ISSHAREDFILE, name, windows, application, current, &currentLength,
                             recommended, &recommendedLength);
        recommended[PATH_CAPACITY - 1] = 0;
        copyText(out, PATH_CAPACITY, recommended);
        releaseBuffer(&area);
    }
    if (!out[0]) systemFolder(out);
}

}  // namespace

// Folders count as absent. The outputs are written only when the result is true, and either
// pointer may be null.
bool findExistingFile(const char* path, DWORD* attributes, DWORD* sizeLow) {
    // The attribute query settles the common case, a file that is not there,
    // without a directory search; a wildcard name is left to the search.
    bool wildcard = false;
    for (const char* p = path; *p; ++p)
        if (*p == '*' || *p == '?') wildcard = true;
    if (!wildcard) {
        DWORD quick = GetFileAttributesA(path);
        if (quick == INVALID_FILE_ATTRIBUTES) {
            DWORD error = GetLastError();
            // Other errors, such as denied access, do not prove that the file is missing, so the
            // directory search decides.
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
        } else if (quick & FILE_ATTRIBUTE_DIRECTORY) {
            return false;
        }
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    if (attributes) *attributes = found.dwFileAttributes;
    if (sizeLow) *sizeLow = found.nFileSizeLow;
    return true;
}

// Also false for an existing file that another process holds open for writing, because openFile
// shares reading only.
bool opensForReading(const char* path) {
    HANDLE file = openFile(path, FILE_READ);
    if (file == INVALID_HANDLE_VALUE) return false;
    closeFile(file);
    return true;
}

// The const is cast away because checkDiskSpace sets flags inside the entries.
uint8_t* firstItem() { return const_cast<uint8_t*>(packageState().currentItemList); }

// The stored size counts the 4 bytes before the first item. When the current list does not belong
// to the current language, the start is returned as the end, so a loop bounded by it runs zero
// times.
const uint8_t* itemListEnd() {
    int language = packageState().currentLanguage;
    if (language < 0 || language >= MAX_LANGUAGES || !packageState().itemLists[language] ||
        packageState().currentItemList != packageState().itemLists[language] + 4)
        return packageState().currentItemList;
    return packageState().itemLists[language] + packageState().itemListSizes[language];
}

int resolutionFault() { return lastFault; }

// Call it only after a fault, since it copies lastFault into the install result whatever its
// value. For a corrupt name workPath is empty, so the name stored in the item is reported instead.
void reportResolutionFault(const uint8_t* item) {
    ownOutcome().installResult = lastFault;
    const char* named = lastFault == MSG_FILE_CORRUPT ? itemString(item, ITEM_FILE_NAME) : startupState().workPath;
    copyTruncated(startupState().errorFileName, PATH_CAPACITY, named);
}

// Returns 0 on every path: the outcome is read from workPath and resolutionFault(). An empty
// workPath without a fault means that the folder could not be determined or the name beside the
// package did not fit.
int resolveDestination(const uint8_t* item) {
    char* work = startupState().workPath;
    lastFault = 0;
    uint32_t flags = itemFlags(item);
    const char* fileName = itemString(item, ITEM_FILE_NAME);
    work[0] = 0;

    if ((flags & ITEM_NOT_COPIED) && !(flags & ITEM_KEPT_EXISTING)) {
        // Looked for beside the package file; never written.
        copyText(work, WORK_PATH_CAPACITY, startupState().packagePath);
        char* cut = const_cast<char*>(lastComponent(work));
        *cut = 0;
        // A failed append leaves the bare folder in work, which would pass for a resolved path.
        if (!appendText(work, WORK_PATH_CAPACITY, fileName)) work[0] = 0;
        return 0;
    }

    bool folderItem = (flags & ITEM_FOLDER) != 0;
    uint32_t kind = itemKind(item);
    const char* name = lastComponent(fileName);
    bool safe;
    // Only under the install folder may a name bring subfolders: data\a.dat stays whole there,
    // while other kinds use just a.dat. A folder item with an empty name stands for the install
    // folder itself.
    if (kind == DEST_INSTALL_PATH) {
        name = fileName;
        safe = (folderItem && !fileName[0]) || isContainedPath(fileName, folderItem);
    } else {
        safe = isPlainFileName(name, folderItem);
    }
    if (!safe) {
        lastFault = MSG_FILE_CORRUPT;
        return 0;
    }

    switch (kind) {
    case DEST_WINDOWS: windowsFolder(work); break;
    case DEST_SHARED: sharedFolder(name, work); break;
    case DEST_FONTS: specialFolder(CSIDL_FONTS, work); break;
    case DEST_DESKTOP: specialFolder(CSIDL_DESKTOPDIRECTORY, work); break;
    case DEST_TEMP: {
        DWORD n = GetTempPathA(PATH_CAPACITY, work);
        if (n == 0 || n >= PATH_CAPACITY) work[0] = 0;
        break;
    }
    case DEST_CUSTOM:
        expandPathVariables(work, itemString(item, ITEM_CUSTOM_FOLDER), PATH_CAPACITY);
        break;
    // Takes DEST_INSTALL_PATH and any kind not listed above.
    default: copyText(work, WORK_PATH_CAPACITY, startupState().destinationDir); break;
    }
    // Without its folder the path would be relative to wherever the process stands.
    if (!work[0]) return 0;
    // A longer path could not be logged for the uninstaller (INSTALL_PATH_LIMIT).
    appendBackslash(work, WORK_PATH_CAPACITY);
    // The limit is PATH_CAPACITY, not the size of work. On failure the folder remains in work, so
    // here the fault, not an empty path, tells the caller.
    if (!appendText(work, PATH_CAPACITY, name)) {
        lastFault = MSG_CANNOT_CREATE;
        work[PATH_CAPACITY - 1] = 0;   // kept for the report, cut
        return 0;
    }
    return 0;
}

// Probes by opening the file for reading and writing, which fails while another process holds it
// in a conflicting way. A path whose attributes cannot be read, a missing file among them, counts
// as not locked.
int isFileLocked(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly) {
        // A read-only file refuses write access even when nobody uses it, so the attribute is
        // lifted for the probe and put back afterwards.
        SetFileAttributesA(path, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
        DWORD now = GetFileAttributesA(path);
        if (now == INVALID_FILE_ATTRIBUTES || (now & FILE_ATTRIBUTE_READONLY)) return 1;
    }
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (readOnly) SetFileAttributesA(path, attributes);
    return file == INVALID_HANDLE_VALUE ? 1 : 0;
}

// Text after the last backslash is dropped as a file name: C:\a\b\c.txt makes C:\a and then
// C:\a\b. A caller that means a folder must therefore end it with a backslash.
int createFolderChain(const char* path) {
    size_t length = strlen(path);
    char* copy = nullptr;
    char* level = nullptr;
    if (!allocateZeroed(length + 4, &copy) || !allocateZeroed(PATH_CAPACITY, &level)) {
        // If the first allocation fails the second is not tried, and if the second fails only copy
        // holds memory, so this one release covers both cases.
        releaseBuffer(&copy);
        return FOLDER_CHAIN_NO_MEMORY;
    }
    // The terminator is not copied; the zeroed extra bytes supply it.
    memcpy(copy, path, length);
    char* last = nullptr;
    for (char* p = copy; *p; ++p)
        if (*p == '\\') last = p;
    if (last) last[1] = 0;

    int result = FOLDER_CHAIN_MADE;
    long end = firstLevelEnd(copy);
    // The first level of a network path is the server and its share: neither
    // can be created, but a share that exists can be entered.
    if (end >= 0 && copy[0] == '\\' && copy[1] == '\\') {
        long share = -1;
        for (size_t i = size_t(end) + 1; copy[i]; ++i)
            if (copy[i] == '\\') { share = long(i); break; }
        if (share >= 0) end = share;
    }
    // Tries to enter before creating, so only folders made here reach the journal. Each level that
    // succeeds becomes the current directory.
    auto enter = [&](const char* folder) {
        if (SetCurrentDirectoryA(folder)) return true;
        if (!CreateDirectoryA(folder, nullptr)) return false;
        journalRecord(JOURNAL_FOLDER, 0, folder);
        return SetCurrentDirectoryA(folder) != 0;
    };
    if (end < 0) {
        copyText(level, PATH_CAPACITY, copy);
        stripBackslash(level);
        if (level[0] && !enter(level)) result = FOLDER_CHAIN_FAILED;
    } else {
        for (size_t i = size_t(end);; ++i) {
            if (copy[i] == '\\') {
                // level needs one byte for its terminator, so i may be at most PATH_CAPACITY - 1.
                if (i >= PATH_CAPACITY) { result = FOLDER_CHAIN_FAILED; break; }
                memcpy(level, copy, i);
                level[i] = 0;
                if (!enter(level)) { result = FOLDER_CHAIN_FAILED; break; }
            }
            if (!copy[i]) break;
        }
    }
    releaseBuffer(&level);
    releaseBuffer(&copy);
    return result;
}

// On DESTINATION_OK destinationDir holds the normalised folder, and it is the current directory
// unless preview mode left a missing folder uncreated.
int validateDestination() {
    char* destination = startupState().destinationDir;
    stripBackslash(destination);
    if (!destination[0]) return DESTINATION_INVALID;
    char full[PATH_CAPACITY];
    DWORD n = GetFullPathNameA(destination, PATH_CAPACITY, full, nullptr);
    if (n > 0 && n < PATH_CAPACITY && full[0]) copyText(destination, PATH_CAPACITY, full);
    // The folder as Windows opens it ("\\?\", "..", trailing dots gone), and
    // only one the uninstaller can later find and remove.
    copyText(full, PATH_CAPACITY, destination);
    if (normaliseDestination(full, destination, PATH_CAPACITY) != 0) return DESTINATION_INVALID;
    if (!SetCurrentDirectoryA(destination)) {
        const char* question = getText(GROUP_MESSAGES, MSG_CREATE_DIRECTORY);
        // Silent mode, or a package without text for this question, goes on without asking.
        if (question[0] && !packageState().silentMode && showMessage(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return DESTINATION_DECLINED;
        // Without the closing backslash createFolderChain would take the last folder for a file
        // name and not create it.
        appendBackslash(destination, PATH_CAPACITY);
        if (packageState().previewMode) return DESTINATION_OK;
        createFolderChain(destination);
        stripBackslash(destination);
        // The result of createFolderChain is not looked at: being able to enter the folder is the
        // test.
        if (!SetCurrentDirectoryA(destination)) return DESTINATION_INVALID;
    }
    appendBackslash(destination, PATH_CAPACITY);
    return DESTINATION_OK;
}

// Gives free space in KB, or FREE_SPACE_UNKNOWN. clusterKb is optional and starts at 1, so the
// caller has a usable cluster size even when the queries fail.
int queryFreeSpace(const char* path, uint32_t* clusterKb) {
    if (clusterKb) *clusterKb = 1;
    if (!path || !path[0]) return FREE_SPACE_UNKNOWN;
    char root[264];
    copyTruncated(root, sizeof root, path);
    cutToDriveRoot(root);

    int result = FREE_SPACE_UNKNOWN;
    bool found = false;
    if (HMODULE kernel = LoadLibraryA("KERNEL32.DLL")) {
        typedef BOOL(WINAPI * FreeSpaceEx)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
        // Looked up by name because not every Windows has it; without it the older call below
        // supplies the free space too.
        FreeSpaceEx query =
            reinterpret_cast<FreeSpaceEx>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetDiskFreeSpaceExA")));
        if (query) {
            // GetDiskFreeSpaceExA wants a network name to end in a backslash.
            if (root[0] == '\\' && root[1] == '\\') appendBackslash(root, sizeof root);
            else stripBackslash(root);
            ULARGE_INTEGER available, total, free;
            if (query(root, &available, &total, &free)) {
                result = freeKbFromBytes(available.QuadPart);
                found = true;
            }
        }
        FreeLibrary(kernel);
    }
    // The older call is still needed for the cluster size, which the first one does not report.
    if (found && !clusterKb) return result;

    if (!(root[0] == '\\' && root[1] == '\\') && root[1] == ':') {
        // Restores the backslash stripped above: C: alone would mean the current directory of that
        // drive, not its root.
        root[2] = '\\';
        root[3] = 0;
    }
    DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
    if (!GetDiskFreeSpaceA(root, &sectors, &bytes, &freeClusters, &clusters)) return result;
    if (!found) result = freeKbFromClusters(sectors, bytes, freeClusters);
    if (clusterKb) *clusterKb = clusterKbFrom(sectors, bytes);
    return result;
}

// Returns 1 when space is short. On the way it overwrites workPath, marks fonts already present
// and notes whether a read-only target exists.
int checkDiskSpace() {
    uint32_t clusterKb = 1;
    int freeKb = queryFreeSpace(startupState().destinationDir, &clusterKb);
    uint32_t cluster = clusterKb * 1024;
    ownEngine().readOnlyTargetFound = false;
    SpaceTally tally = {0, 0};
    bool partial = packageState().currentLanguageBlock && (packageState().currentLanguageBlock[lang::OPTIONS] & OPTION_PARTIAL_SPACE_CHECK);
    const uint8_t* end = itemListEnd();
    uint8_t* entry = firstItem();
    for (uint32_t i = 0; i < packageState().currentItemCount && entry && entry < end; ++i, entry = nextItem(entry, end)) {
        uint32_t flags = itemFlags(entry);
        if (flags & (ITEM_NOT_COPIED | ITEM_FOLDER)) continue;
        uint32_t size = itemFileSize(entry);
        bool fonts = itemKind(entry) == DEST_FONTS;
        // With the option set, such items are tallied as new files without a look at the disk, so
        // read-only targets among them go unnoticed. Fonts are still looked up, because their flag
        // is set below.
        if (partial && !fonts && !(flags & ITEM_MEASURE_EXISTING)) {
            tallyItem(tally, size, false, 0, cluster);
            continue;
        }
        resolveDestination(entry);
        if (!startupState().workPath[0]) {
            // Adds nothing, but still counts towards the largest file.
            uint64_t total = tally.total;
            tallyItem(tally, size, false, 0, cluster);
            tally.total = total;
            continue;
        }
        DWORD attributes = 0, existingSize = 0;
        bool exists = findExistingFile(startupState().workPath, &attributes, &existingSize);
        tallyItem(tally, size, exists, existingSize, cluster);
        if (!exists) continue;
        if (fonts) setItemFlags(entry, flags | ITEM_FONT_PRESENT);
        else if (attributes & FILE_ATTRIBUTE_READONLY) ownEngine().readOnlyTargetFound = true;
    }
    // freeKb may be FREE_SPACE_UNKNOWN here; it is passed on as it is.
    return spaceIsShort(tally, freeKb) ? 1 : 0;
}

// File access through CreateFileA and friends, with the runtime's result codes.
#include "runtime/base/file_ops_win.h"

// Opens, reads, writes, seeks and renames files through raw Win32 handles. The one state involved
// is the handle's file position, which reads, writes and seeks share and move. A failed open comes
// back as INVALID_HANDLE_VALUE, not null. A mode outside the enum opens for reading, and
// read-write still lets others read meanwhile.
HANDLE openFile(const char* path, int mode) {
    DWORD access = GENERIC_READ, share = FILE_SHARE_READ;
    if (mode == FILE_WRITE) {
        access = GENERIC_WRITE;
        share = 0;
    } else if (mode == FILE_READ_WRITE) {
        access = GENERIC_READ | GENERIC_WRITE;
    }
    return CreateFileA(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE createOutputFile(const char* path) {
    return CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int readExact(HANDLE file, void* buffer, uint32_t n) {
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with fewer bytes, so the count has to be compared
    // as well.
    if (!ReadFile(file, buffer, n, &got, nullptr) || got != n) return 1;
    return 0;
}

uint32_t readUpTo(HANDLE file, void* buffer, uint32_t n) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, n, &got, nullptr)) return 0;
    return got;
}

int writeExact(HANDLE file, const void* buffer, uint32_t n) {
    DWORD done = 0;
    if (!WriteFile(file, buffer, n, &done, nullptr)) return WRITE_FAILED;
    return done == n ? WRITE_DONE : WRITE_SHORT;
}

uint32_t filePosition(HANDLE file) { return SetFilePointer(file, 0, nullptr, FILE_CURRENT); }

uint32_t seekTo(HANDLE file, uint32_t offset) {
    LONG high = 0;   // offsets above 2 GB stay unsigned rather than turning negative
    return SetFilePointer(file, LONG(offset), &high, FILE_BEGIN);
}

uint32_t seekBy(HANDLE file, int32_t delta) { return SetFilePointer(file, delta, nullptr, FILE_CURRENT); }

uint32_t seekFromEnd(HANDLE file, int32_t delta) { return SetFilePointer(file, delta, nullptr, FILE_END); }

uint32_t fileLength(HANDLE file) { return GetFileSize(file, nullptr); }

void closeFile(HANDLE file) { CloseHandle(file); }

namespace {

constexpr int FILE_RENAME_INFORMATION_CLASS = 10;
constexpr int RENAME_NAME_CAPACITY = 4 + 520;

// Passed to the system as raw memory: the order and types of the fields must stay as
// NtSetInformationFile expects them.
struct RenameInformation {
    BOOLEAN replaceIfExists;
    HANDLE rootDirectory;
    ULONG nameLength;           // bytes
    WCHAR name[RENAME_NAME_CAPACITY];
};
struct IoStatus {
    LONG status;
    ULONG_PTR information;
};
typedef LONG(WINAPI* SetInformationFile)(HANDLE, IoStatus*, void*, ULONG, int);

}  // namespace

// A network path makes no valid name behind \??\ and fails like a taken one.
bool renameOpenFile(HANDLE file, const char* path) {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    // Resolved at run time rather than imported, so a system without the call gives false instead
    // of refusing to load the program.
    SetInformationFile set = ntdll ? reinterpret_cast<SetInformationFile>(reinterpret_cast<void*>(
                                         GetProcAddress(ntdll, "NtSetInformationFile")))
                                   : nullptr;
    if (!set) return false;
    RenameInformation info;
    info.replaceIfExists = FALSE;
    info.rootDirectory = nullptr;
    // The NT form of a drive path: \??\C:\...
    info.name[0] = info.name[3] = L'\\';
    info.name[1] = info.name[2] = L'?';
    int n = MultiByteToWideChar(CP_ACP, 0, path, -1, info.name + 4, RENAME_NAME_CAPACITY - 4);
    if (!n) return false;
    // n includes the terminator, which the length leaves out: for C:\a.txt n is 9, so (4 + 9 - 1)
    // * 2 = 24 bytes.
    info.nameLength = ULONG((4 + n - 1) * sizeof(WCHAR));
    IoStatus io;
    return set(file, &io, &info, sizeof info, FILE_RENAME_INFORMATION_CLASS) >= 0;
}

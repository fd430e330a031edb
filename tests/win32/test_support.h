// Fixtures of the Win32 package tests: a fresh installer state with its path
// buffers, a private temporary folder per test, and file helpers.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "format/records.h"
#include "format/writer/package_writer.h"
#include "runtime/base/buffers.h"
#include "runtime/package/loader.h"
#include "runtime/state/installer_state.h"

// Gives each test a clean global installer state and a private folder, and supplies raw file
// reading, writing and recursive removal. SetUp resets the state, allocates the path buffers
// through their addresses and then creates the folder; TearDown closes the volume, frees package
// data and buffers, and removes the folder last. Tests derived from the fixture write a package
// with writePackage, which also sets the path in the shared state. The free functions at the end
// build package input.
inline void writeFileBytes(const std::string& path, const Bytes& bytes) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << path;
    DWORD done = 0;
    if (!bytes.empty()) WriteFile(f, bytes.data(), DWORD(bytes.size()), &done, nullptr);
    CloseHandle(f);
    ASSERT_EQ(done, bytes.size());
}

// Returns empty bytes both for a file that cannot be opened and for one with no content, so a
// caller cannot tell the two apart. The final resize keeps only what was really read.
inline Bytes readFileBytes(const std::string& path) {
    Bytes out;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return out;
    out.resize(GetFileSize(f, nullptr));
    DWORD got = 0;
    if (!out.empty()) ReadFile(f, out.data(), DWORD(out.size()), &got, nullptr);
    CloseHandle(f);
    out.resize(got);
    return out;
}

inline void removeTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            // Without this skip the recursion would enter the folder itself again and then its
            // parent.
            if (name == "." || name == "..") continue;
            std::string path = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) removeTree(path);
            else DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

inline std::string copyOf(const char* text) { return text ? std::string(text) : std::string(); }

// The state as startUp leaves it, and a folder of the test's own.
class StateTest : public ::testing::Test {
protected:
    std::string folder;

    void SetUp() override {
        state = InstallerState();
        state.currentLanguage = -1;
        state.launchAtEnd = true;
        state.previewPage = NO_PREVIEW_PAGE;
        state.volumeHandle = INVALID_HANDLE_VALUE;
        for (char** buffer : buffers()) {
            // The buffers are told apart by address: workPath has a capacity of its own, the
            // others share PATH_CAPACITY.
            size_t size = buffer == &state.workPath ? WORK_PATH_CAPACITY : PATH_CAPACITY;
            ASSERT_TRUE(allocateZeroed(size, buffer));
        }
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::string(temp) + "pavo_" + info->test_suite_name() + "_" + info->name() + "_" +
                 std::to_string(GetCurrentProcessId());
        // Parameterised tests have slashes in their names, as in Suite/Case/0, which Windows would
        // take for folder separators.
        for (char& c : folder)
            if (c == '/') c = '_';
        // CreateDirectoryA fails on an existing folder, so remains under the same name and process
        // id must go first.
        removeTree(folder);
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    }

    void TearDown() override {
        if (state.volumeHandle != INVALID_HANDLE_VALUE) CloseHandle(state.volumeHandle);
        freePackageData();
        for (char** buffer : buffers()) releaseBuffer(buffer);
        // Comes after the releases, because buffers() hands out addresses of fields in this very
        // state; clearing them first would lose the pointers.
        state = InstallerState();
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        SetCurrentDirectoryA(temp);   // resolveDefaultDirectory may have entered the folder
        removeTree(folder);
    }

    std::string path(const std::string& name) const { return folder + "\\" + name; }

    // Writes the package and points packagePath at it.
    std::string writePackage(const Bytes& bytes, const std::string& name = "SETUP.EXE") {
        std::string file = path(name);
        writeFileBytes(file, bytes);
        // Copies at most PATH_CAPACITY - 1 characters and a terminator; a longer path would be cut
        // silently.
        lstrcpynA(state.packagePath, file.c_str(), PATH_CAPACITY);
        return file;
    }

private:
    static std::vector<char**> buffers() {
        return {&state.packagePath, &state.volumePath, &state.destinationDir, &state.workPath,
                &state.scratchPath, &state.errorFileName, &state.uninstallerPath};
    }
};

inline Bytes runtimeStub(size_t size = 2048) { return Bytes(size, 0); }

inline LanguageBlockSpec englishLanguage(const std::string& title = "Pavo Setup") {
    LanguageBlockSpec desc;
    desc.productName = "Pavo";
    desc.languageName = "English";
    desc.defaultDirectory = "C:\\Pavo";
    desc.pageOrder = {0, 3, 5, 6};
    // Nine groups give the indexes 0 to 8; the ones not filled below stay empty.
    desc.groups.resize(9);
    desc.groups[0] = {"Welcome", "to Pavo"};
    desc.groups[7] = defaultMessageTexts(title);
    desc.groups[8] = defaultButtonTexts();
    return desc;
}

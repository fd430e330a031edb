// Fixtures of the Win32 package tests: a fresh installer state with its path
// buffers and a private temporary folder per test.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "format/records.h"
#include "format/writer/package_writer.h"
#include "runtime/base/buffers.h"
#include "runtime/package/loader_win.h"
#include "runtime/startup/startup_win.h"
#include "tests/support/portable/language.h"
#include "runtime/state/installer_state_win.h"
#include "tests/support/win/installer_state_reset.h"
#include "tests/support/win/files.h"
#include "tests/support/win/system_folders.h"

inline std::string copyOf(const char* text) { return text ? std::string(text) : std::string(); }

// The state as startUp sets it, and a folder of the test's own.
class StateTest : public ::testing::Test {
protected:
    std::string folder;

    void SetUp() override {
        resetInstallerState();
        ASSERT_TRUE(setStartState());
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("pavo_") + info->test_suite_name() + "_" + info->name() + "_" +
                           std::to_string(GetCurrentProcessId());
        for (char& c : name)
            if (c == '/') c = '_';
        folder = freshCaseFolder(tempFolder(), name);
    }

    void TearDown() override {
        if (ownVolume().volumeHandle != INVALID_HANDLE_VALUE) CloseHandle(ownVolume().volumeHandle);
        freePackageData();
        releasePathBuffers();
        resetInstallerState();
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        SetCurrentDirectoryA(temp);   // resolveDefaultDirectory may have entered the folder
        removeTree(folder);
    }

    std::string path(const std::string& name) const { return folder + "\\" + name; }

    // Writes the package and points packagePath at it.
    std::string writePackage(const Bytes& bytes, const std::string& name = "SETUP.EXE") {
        std::string file = path(name);
        writeFile(file, bytes);
        lstrcpynA(ownStartup().packagePath, file.c_str(), PATH_CAPACITY);
        return file;
    }
};

inline Bytes runtimeStub(size_t size = 2048) { return Bytes(size, 0); }

inline LanguageBlockSpec englishLanguage(const std::string& title = "Pavo Setup") {
    LanguageBlockSpec desc;
    desc.productName = "Pavo";
    desc.languageName = "English";
    desc.defaultDirectory = "C:\\Pavo";
    desc.pageOrder = {0, 3, 5, 6};
    addStandardTexts(desc, title);
    desc.groups[0] = {"Welcome", "to Pavo"};
    return desc;
}

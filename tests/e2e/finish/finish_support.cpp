// Helpers of the finishing tests.
#include "tests/e2e/finish/finish_support.h"

#include <objidl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "tests/support/win/process.h"
#include "tests/support/win/ui_driver.h"

// Reads back what an installer run leaves behind: RunOnce values, a shell link's fields and the
// lines of a record file. Clearing RunOnce uses the same name filter as reading it, so values of
// other programs stay. Record lines are returned only after a wait for the programs that write
// them.
std::vector<std::pair<std::string, std::string>> runOnceValues() {
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& v : textValues(HKEY_LOCAL_MACHINE, RUN_ONCE))
        if (v.first.rfind("MirelLaunch", 0) == 0) values.push_back(v);
    return values;
}

void clearRunOnce() {
    // The loop runs over a finished copy, so deleting values does not disturb the enumeration.
    for (const auto& v : runOnceValues()) deleteValue(HKEY_LOCAL_MACHINE, RUN_ONCE, v.first);
}

LinkInfo readLink(const std::string& path) {
    LinkInfo info;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return info;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        WCHAR wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        if (SUCCEEDED(file->Load(wide, STGM_READ))) {
            info.loaded = true;
            char text[MAX_PATH * 2] = "";
            link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH);
            info.target = text;
            // Emptied before the next call, so that a getter that fails without writing leaves an
            // empty field instead of the previous one's text.
            text[0] = 0;
            link->GetArguments(text, sizeof text);
            info.arguments = text;
            text[0] = 0;
            link->GetWorkingDirectory(text, sizeof text);
            info.workingFolder = text;
            text[0] = 0;
            link->GetIconLocation(text, sizeof text, &info.iconIndex);
            info.iconFile = text;
        }
        file->Release();
    }
    link->Release();
    Bytes raw = readFile(path);
    // Four bytes at 0x3C, lowest first: 07 00 00 00 gives 7. A file shorter than 0x40 bytes leaves
    // 0.
    if (raw.size() >= 0x40) info.showCommand = raw[0x3C] | raw[0x3D] << 8 | raw[0x3E] << 16 | uint32_t(raw[0x3F]) << 24;
    return info;
}

static std::vector<std::string> linesOf(const std::string& path) {
    std::vector<std::string> out;
    std::string text = readText(path);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        // Text without a closing newline may still be in the middle of being written, so it is not
        // counted as a line.
        if (end == std::string::npos) break;
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::vector<std::string> recordedLines(const std::string& path, size_t count, DWORD ms) {
    // A timeout here is not reported: the caller then gets fewer lines than count.
    waitUntil([&] { return linesOf(path).size() >= count; }, ms);
    // A recorder writes its line as it ends: once none runs, none is to come.
    std::string folder = path.substr(0, path.rfind('\\'));
    if (!waitUntil([&] { return !processRunsFrom(folder); }, 30000))
        ADD_FAILURE() << "programs from " << folder << " still run";
    return linesOf(path);
}

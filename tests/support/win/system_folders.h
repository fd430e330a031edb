// The system's folders as Windows (here Wine) reports them, without a final backslash.
#pragma once
#include <windows.h>
#include <shlobj.h>   // the CSIDL_ numbers

#include <string>

std::string windowsDir();
std::string systemDir();
std::string tempFolder();
std::string specialFolder(int csidl);
// Where the system keeps a shared file of this name for the application
// folder (VerFindFile); the system folder when it names none.
std::string sharedFolder(const std::string& name, const std::string& applicationFolder);
// The long form of a path; the path itself when it does not exist.
std::string longPath(const std::string& path);

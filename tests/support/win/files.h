// Files and folders for the Windows tests: whole files in and out, trees
// made and removed, host paths seen from Wine, and a fresh folder per case.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/support/portable/bytes.h"

// The whole file; empty when it cannot be read. Others may hold it open.
Bytes readFile(const std::string& path);
std::string readText(const std::string& path);
// Replaces the file (a read-only one too), making its folder first; a file
// that cannot be written is a test failure.
void writeFile(const std::string& path, const Bytes& bytes);
inline void writeText(const std::string& path, const std::string& text) { writeFile(path, bytesOf(text)); }
bool fileExists(const std::string& path);

// Makes every missing folder of the path, the last one included.
void makeFolders(const std::string& path);
// Removes the folder and everything below it, read-only files included.
void removeTree(const std::string& path);

// A host path on the Z: drive Wine maps the host's root to; others unchanged.
std::string hostToWine(const std::string& path);

// The running test's name, usable as a file name (a parameter's '/' becomes '_').
std::string currentTestName();
// `parent`\`name`, emptied of what an earlier run left, with its parents made.
std::string freshCaseFolder(const std::string& parent, const std::string& name = currentTestName());

// A fixture whose every case starts in a fresh folder of its own below
// `parent` (caseDir); SetUp may be called again to start over.
class CaseFolderTest : public ::testing::Test {
protected:
    explicit CaseFolderTest(std::string parent) : parent_(std::move(parent)) {}
    void SetUp() override { caseDir = freshCaseFolder(parent_); }
    std::string caseDir;

private:
    std::string parent_;
};

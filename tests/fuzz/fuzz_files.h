// A private temporary folder for the targets whose code under test reads
// files: created once per process, emptied again when the process exits.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <filesystem>

const std::filesystem::path& fuzzFolder();
void writeFuzzFile(const std::filesystem::path& path, const uint8_t* data, size_t size);

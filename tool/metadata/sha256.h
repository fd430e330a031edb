// SHA-256 of a file, as package managers check a download.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>

// Lower-case hex digest of `size` bytes.
std::string sha256Hex(const uint8_t* data, size_t size);
// Of a whole file; throws ToolError(EXIT_INPUT) when it cannot be read.
std::string sha256File(const std::string& path);

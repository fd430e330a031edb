// Image files to the packed DIBs the package carries.
#pragma once
#include <string>

#include "format/bytes.h"

// A BMP that already is an uncompressed DIB of a kind the runtime draws is kept
// as it is (8-bit palettes survive); any other BMP and every PNG is decoded and
// written as a 24-bit DIB (alpha dropped onto white). Throws ToolError naming
// `place` when the file cannot be read or decoded.
Bytes loadImageAsDib(const std::string& path, const std::string& place);

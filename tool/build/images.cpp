// Image loading through stb_image.
#include "tool/build/images.h"

#include "format/byte_order.h"
#include "format/record_checks.h"
#include "format/records.h"
#include "format/writer/package_writer.h"
#include "tool/platform/errors.h"
#include "tool/platform/file_util.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb/stb_image.h>

namespace {
// Turns an image file into a packed DIB, that is, a bitmap without its file header. A BMP with the
// plain info header that passes the record check goes through byte for byte; anything else is
// decoded by stb_image to RGBA and rebuilt as 24-bit rows. An image that cannot be decoded or has
// too long a side ends in a ToolError.
constexpr int MAX_SIDE = 8192;
}

Bytes loadImageAsDib(const std::string& path, const std::string& place) {
    Bytes file = readInputFile(path, place);
    if (file.size() > dib::FILE_HEADER_SIZE + dib::INFO_HEADER_SIZE && file[0] == 'B' && file[1] == 'M' &&
        getU32(file.data() + dib::FILE_HEADER_SIZE) == dib::INFO_HEADER_SIZE) {
        Bytes packed(file.begin() + dib::FILE_HEADER_SIZE, file.end());
        // A BMP the check refuses is not an error yet: it falls through to the decoder.
        if (checkPackedDib(packed.data(), packed.size()) == RECORD_OK) return packed;
    }
    int w = 0, h = 0, channels = 0;
    if (file.size() > 0x7FFFFFFF) throw ToolError(EXIT_INPUT, place + ": image \"" + path + "\" is too large");
    stbi_uc* pixels = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &channels, 4);
    if (!pixels)
        throw ToolError(EXIT_INPUT, place + ": \"" + path + "\" is not a PNG or BMP image (" +
                                        std::string(stbi_failure_reason()) + ")");
    if (w > MAX_SIDE || h > MAX_SIDE) {
        // Nothing else owns the pixels, so they are freed before the throw.
        stbi_image_free(pixels);
        throw ToolError(EXIT_LIMIT, place + ": image \"" + path + "\" is larger than 8192 pixels");
    }
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and gets 16.
    size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
    Bytes rows(stride * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = rows.data() + size_t(h - 1 - y) * stride;     // bottom-up
        const stbi_uc* src = pixels + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            unsigned a = src[4 * x + 3];
            for (int c = 0; c < 3; ++c) {
                // Blends onto white and turns RGB into BGR: a colour of 100 at alpha 128 gives
                // 45185 / 255 = 177.
                unsigned v = (src[4 * x + 2 - c] * a + 255 * (255 - a)) / 255;
                row[3 * x + c] = uint8_t(v);
            }
        }
    }
    stbi_image_free(pixels);
    return buildPackedDib(w, h, 24, {}, rows);
}

// A rectangle of a screenshot as a PNG file, written here with stb's writer
// so that the scripts need no converter of their own.
#pragma once
#include <windows.h>
#include <cstdio>
#include <vector>
#include "tests/support/win/screen.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

inline bool writePng(const char* path, const Screenshot& shot, const RECT& r) {
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return false;
    std::vector<unsigned char> rgb(size_t(w) * size_t(h) * 3);
    unsigned char* q = rgb.data();
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            uint32_t p = shot.at(x, y);
            *q++ = uint8_t(p >> 16);
            *q++ = uint8_t(p >> 8);
            *q++ = uint8_t(p);
        }
    FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    // The writer reports a failed write only through its return value: a short
    // fwrite is remembered and fails the whole file.
    struct Sink { FILE* file; bool ok; } sink = {out, true};
    int made = stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            Sink* s = static_cast<Sink*>(ctx);
            if (s->ok && std::fwrite(data, 1, size_t(size), s->file) != size_t(size)) s->ok = false;
        },
        &sink, w, h, 3, rgb.data(), w * 3);
    bool closed = std::fclose(out) == 0;
    if (made && sink.ok && closed) return true;
    std::remove(path);
    return false;
}

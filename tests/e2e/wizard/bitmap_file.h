// A rectangle of a screenshot as a 24-bit bitmap file, for the PNGs the
// scripts convert.
#pragma once
#include <windows.h>
#include <cstdio>
#include <vector>
#include "tests/support/win/screen.h"

inline bool writeBitmap(const char* path, const Screenshot& shot, const RECT& r) {
    int w = r.right - r.left, h = r.bottom - r.top, stride = (w * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + DWORD(stride) * DWORD(h);
    info.biSize = sizeof info;
    info.biWidth = w;
    info.biHeight = h;
    info.biPlanes = 1;
    info.biBitCount = 24;
    FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&info, sizeof info, 1, out);
    std::vector<uint8_t> row(size_t(stride), 0);
    for (int y = r.bottom - 1; y >= r.top; --y) {
        for (int x = r.left; x < r.right; ++x) {
            uint32_t p = shot.at(x, y);
            uint8_t* q = &row[size_t(x - r.left) * 3];
            q[0] = uint8_t(p);
            q[1] = uint8_t(p >> 8);
            q[2] = uint8_t(p >> 16);
        }
        std::fwrite(row.data(), row.size(), 1, out);
    }
    return std::fclose(out) == 0;
}

// The volume naming rule, kept apart from the reader so it is tested natively.
#include "runtime/package/volume_name.h"

#include <string.h>

#include "runtime/base/string_scan.h"

bool makeVolumeName(char* path, size_t capacity, int volume) {
    if (volume < 0) return false;
    size_t length = boundedLength(path, capacity);
    if (length >= capacity) return false;
    size_t nameStart = 0;
    for (size_t i = 0; i < length; ++i)
        if (path[i] == '\\') nameStart = i + 1;
    size_t cut = length;
    // The last dot wins, and dots in folder names are not seen: C:\V1.2\SETUP gets its suffix
    // appended.
    for (size_t i = nameStart; i < length; ++i)
        if (path[i] == '.') cut = i;

    char suffix[16] = {'.', 'D'};
    char digits[12];
    int count = 0;
    unsigned v = unsigned(volume);
    do { digits[count++] = char('0' + v % 10); v /= 10; } while (v);
    // Digits are stored lowest first, so this zero ends up in front: volume 1 is written as .D01.
    if (count < 2) digits[count++] = '0';
    size_t s = 2;
    while (count) suffix[s++] = digits[--count];
    // Equality fails too, since the terminating zero needs a byte: SETUP.D01 takes a capacity of
    // 10.
    if (cut + s >= capacity) return false;
    memcpy(path + cut, suffix, s);
    path[cut + s] = 0;
    return true;
}

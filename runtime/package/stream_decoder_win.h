// The stream decoders bound to the package reader and to output files.
#pragma once
#include <windows.h>
#include <stdint.h>

// fileRef holds the caller's handle; when it is the package volume, a read that
// crosses into the next volume stores the new handle there.
int decodeStreamToMemory(uint8_t* destination, HANDLE* fileRef, uint32_t decodedSize, uint32_t streamLength);
int decodeStreamToFile(HANDLE outputFile, HANDLE* fileRef, uint32_t streamLength, uint32_t* byteCount,
                       uint32_t* checksum);

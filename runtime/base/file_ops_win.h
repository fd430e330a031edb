// Thin wrappers over the Win32 file calls that every part of the runtime uses.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "runtime/base/write_result.h"

enum FileMode { FILE_READ = 0, FILE_WRITE = 1, FILE_READ_WRITE = 2 };

// OPEN_EXISTING; mode 0 read (others may read), 1 write (exclusive), 2 both.
HANDLE openFile(const char* path, int mode);
// CREATE_ALWAYS, write, exclusive.
HANDLE createOutputFile(const char* path);
// 0 when all n bytes were read, 1 otherwise.
int readExact(HANDLE file, void* buffer, uint32_t n);
// Bytes read (fewer at the end of the file; 0 on failure).
uint32_t readUpTo(HANDLE file, void* buffer, uint32_t n);
// WRITE_DONE when all n bytes were written, WRITE_FAILED when WriteFile
// failed, WRITE_SHORT when it wrote fewer.
int writeExact(HANDLE file, const void* buffer, uint32_t n);
uint32_t filePosition(HANDLE file);
// The seeks return the new position, INVALID_SET_FILE_POINTER on failure.
uint32_t seekTo(HANDLE file, uint32_t offset);
uint32_t seekBy(HANDLE file, int32_t delta);
uint32_t seekFromEnd(HANDLE file, int32_t delta);
// The file's size; the position is left where it was.
uint32_t fileLength(HANDLE file);
void closeFile(HANDLE file);
// Gives an open file (opened with DELETE access) the full path `path` where no
// file is yet, through the handle: MoveFileA would open the file again by its
// name, ask what it is and close it, three more round trips to the file
// system (under Wine most of the time an installed file costs). false where
// the system lacks the call (the Windows 95 family), for a network path, or
// when the name is taken: the caller then goes the way of MoveFileA.
bool renameOpenFile(HANDLE file, const char* path);

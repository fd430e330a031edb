// Path variables such as "#Program Files#" in package strings, and the small
// backslash helpers of the engine.
#pragma once
#include <stddef.h>

enum PathVariable {
    VAR_WINDOWS, VAR_SYSTEM, VAR_PROGRAM_FILES, VAR_COMMON_FILES,
    VAR_INSTALL_DIR, VAR_SOURCE_DIR, VAR_DATE, VAR_USER_PROGRAMS, VAR_UNKNOWN,
};

// Capacity of one variable's value.
constexpr size_t PATH_VALUE_CAPACITY = 260;
constexpr size_t PATH_WORK_CAPACITY = 65500;

// Writes the value of a variable (terminated) and returns true; false keeps the
// token itself in the output.
typedef bool (*PathVariableSource)(void* context, PathVariable variable, char* value, size_t capacity);

// The variable a token names ("#windows#", both '#' included, any case).
PathVariable matchPathVariable(const char* token, size_t length);

// Expands src through work (workCapacity bytes) into dst, cut to dstSize - 1
// characters; dst may be src, or null to measure. Returns the full length.
size_t expandPathVariablesWith(char* dst, const char* src, size_t dstSize, char* work, size_t workCapacity,
                               PathVariableSource source, void* context);

// The runtime's expansion with the machine's folders (path_variables_win.cpp).
size_t expandPathVariables(char* dst, const char* src, size_t dstSize);

// Whether this process may write the machine's settings: an administrator's
// elevated run (a per-user run is refused there, its writes never virtualised).
bool machineWritable();
// Whether Windows is 64-bit: its own Program Files is named.
bool onWindows64();

// Appends "\" unless the text is empty, already ends with one, or it would not fit.
void appendBackslash(char* path, size_t capacity);
// Removes a final "\" when the text is longer than 3 characters (C:\ stays).
void stripBackslash(char* path);

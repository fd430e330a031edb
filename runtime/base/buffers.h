// Heap buffers of the engine: one retry after compacting the heap, and
// references cleared when released.
#pragma once
#include <stddef.h>

bool allocateBuffer(size_t size, void** out);
bool allocateZeroed(size_t size, void** out);
void releaseBuffer(void** ref);

template <class T> bool allocateBuffer(size_t size, T** out) {
    return allocateBuffer(size, reinterpret_cast<void**>(out));
}
template <class T> bool allocateZeroed(size_t size, T** out) {
    return allocateZeroed(size, reinterpret_cast<void**>(out));
}
template <class T> void releaseBuffer(T** ref) { releaseBuffer(reinterpret_cast<void**>(ref)); }

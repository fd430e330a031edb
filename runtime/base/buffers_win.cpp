// Heap buffers on the process heap.
#include <windows.h>
#include "runtime/base/buffers.h"

// Allocates and frees on the process heap. A zero size is requested as one byte, and a failed
// request stores null in the caller's pointer, so releaseBuffer can follow either outcome.
static bool allocate(size_t size, void** out, DWORD flags) {
    HANDLE heap = GetProcessHeap();
    void* p = HeapAlloc(heap, flags, size ? size : 1);
    if (!p) {
        HeapCompact(heap, 0);
        p = HeapAlloc(heap, flags, size ? size : 1);
    }
    *out = p;
    return p != nullptr;
}

bool allocateBuffer(size_t size, void** out) { return allocate(size, out, 0); }
bool allocateZeroed(size_t size, void** out) { return allocate(size, out, HEAP_ZERO_MEMORY); }

void releaseBuffer(void** ref) {
    if (*ref) HeapFree(GetProcessHeap(), 0, *ref);
    *ref = nullptr;
}

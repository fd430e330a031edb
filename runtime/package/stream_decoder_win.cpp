// Binds the portable stream decoder to readPackageData, writeExact and the heap.
#include "runtime/package/stream_decoder_win.h"

#include "runtime/base/buffers.h"
#include "runtime/base/file_ops_win.h"
#include "runtime/package/stream_decoder.h"
#include "runtime/package/volume_reader_win.h"
#include "runtime/state/installer_state_win.h"
#include "runtime/package/own_state.h"

namespace {

struct Channel {
    HANDLE* fileRef;
    HANDLE output;
};

int readInput(void* context, uint8_t* buffer, uint32_t n) {
    return readPackageData(static_cast<Channel*>(context)->fileRef, buffer, n);
}

// The stated bound when no length is given: the whole file for the package
// volume (the read may go on in the next one), what is left of any other file.
uint32_t inputLength(void* context) {
    HANDLE file = *static_cast<Channel*>(context)->fileRef;
    uint32_t length = fileLength(file);
    if (file == ownVolume().volumeHandle) return length;
    uint32_t at = filePosition(file);
    return at < length ? length - at : 0;
}

int writeOutput(void* context, const uint8_t* data, uint32_t n) {
    return writeExact(static_cast<Channel*>(context)->output, data, n);
}

// The large blocks of a decode (the input and output buffers, zlib's window,
// the bzip2 decoder's state and its 3.6 MB array) are kept from one file to
// the next: made anew for every file, each would cost the heap a mapping,
// page faults and an unmapping (under Wine several system calls a file).
// Six places: both methods' blocks, the input buffer shared.
constexpr size_t KEPT_BLOCK_MINIMUM = 32768;
constexpr int KEPT_BLOCKS = 6;
struct KeptBlock {
    void* block;
    size_t size;
    bool inUse;
};
KeptBlock kept[KEPT_BLOCKS];

void* heapAllocate(size_t size) {
    KeptBlock* unused = nullptr;
    if (size >= KEPT_BLOCK_MINIMUM) {
        for (KeptBlock& k : kept) {
            if (k.block && !k.inUse && k.size == size) {
                k.inUse = true;
                return k.block;
            }
            if (!k.block) unused = &k;
        }
    }
    void* block = nullptr;
    allocateBuffer(size, &block);
    if (block && unused) *unused = KeptBlock{block, size, true};
    return block;
}

void heapRelease(void* block) {
    for (KeptBlock& k : kept)
        if (block && k.block == block) {
            k.inUse = false;
            return;
        }
    releaseBuffer(&block);
}

StreamIo makeIo(Channel& channel) {
    return StreamIo{&channel, readInput, inputLength, writeOutput, heapAllocate, heapRelease};
}

}  // namespace

int decodeStreamToMemory(uint8_t* destination, HANDLE* fileRef, uint32_t decodedSize, uint32_t streamLength) {
    Channel channel{fileRef, INVALID_HANDLE_VALUE};
    return decodeStreamInto(makeIo(channel), streamLength, destination, decodedSize);
}

int decodeStreamToFile(HANDLE outputFile, HANDLE* fileRef, uint32_t streamLength, uint32_t* byteCount,
                       uint32_t* checksum) {
    Channel channel{fileRef, outputFile};
    uint32_t at = seekedDataOffset();
    int code = decodeItemStream(makeIo(channel), at, streamLength, byteCount, checksum);
    if (code != STREAM_REWIND) return code;
    // A member behind the open block's position: the block again from its start.
    endSolidBlock();
    if (seekPackageData(at) != 0) return STREAM_READ_FAILED;
    *fileRef = volumeCursor().volumeHandle;
    return decodeItemStream(makeIo(channel), at, streamLength, byteCount, checksum);
}

// Fuzz target: the markup parser with the capacities the renderer gives (which
// must hold everything) and with small ones (which must cut, never overrun),
// in exactly sized heap buffers.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "runtime/text/markup.h"

namespace {

void check(bool condition) {
    if (!condition) abort();
}

struct Buffers {
    std::vector<char> text, links;
    std::vector<MarkupRun> runs;
    MarkupOutput out;
    Buffers(size_t textCapacity, size_t runCapacity, size_t linkCapacity, bool paired)
        : text(textCapacity), links(linkCapacity), runs(runCapacity) {
        out = MarkupOutput{text.data(), textCapacity, runs.data(), runCapacity, 0, links.data(), linkCapacity, 0,
                           paired};
    }
};

// Runs inside the plain text; the link list walks to its end marker and each
// entry is found again by its start.
void checkOutput(const MarkupOutput& out, size_t positions) {
    check(out.runCount <= out.runCapacity);
    for (size_t i = 0; i < out.runCount; ++i) {
        const MarkupRun& run = out.runs[i];
        check(run.row < MARKUP_TAG_COUNT && run.start <= run.end && run.end <= positions);
        check(run.fontSize <= MARKUP_MAX_POINTS);
    }
    if (out.linkCapacity < 4) {
        check(out.linkCount == 0);
        return;
    }
    const char* at = out.links;
    for (size_t i = 0; i < out.linkCount; ++i) {
        int32_t start;
        memcpy(&start, at, 4);
        check(start >= 0 && size_t(start) <= positions);
        check(findLinkTarget(out.links, start) != nullptr);
        linkDocumentType(at + 4);
        at += 4 + strlen(at + 4) + 1;
    }
    int32_t end;
    memcpy(&end, at, 4);
    check(end == -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the small capacities and the line-break counting.
    bool paired = data[0] & 1;
    std::vector<char> input(reinterpret_cast<const char*>(data) + 1, reinterpret_cast<const char*>(data) + size);
    input.push_back(0);
    size_t length = strlen(input.data());

    Buffers full(length + 1, markupRunCapacity(length), markupLinkCapacity(length), paired);
    parseMarkup(input.data(), full.out);
    size_t positions = strlen(full.text.data());
    check(positions <= length);
    checkOutput(full.out, positions);

    // Twice the room finds nothing more: the capacities were enough.
    Buffers roomy(2 * length + 2, 2 * markupRunCapacity(length), 2 * markupLinkCapacity(length), paired);
    parseMarkup(input.data(), roomy.out);
    check(roomy.out.runCount == full.out.runCount && roomy.out.linkCount == full.out.linkCount);
    check(strcmp(roomy.text.data(), full.text.data()) == 0);

    size_t small = data[0] >> 1;
    Buffers cut(small % 16 + 1, small % 5, small, paired);
    parseMarkup(input.data(), cut.out);
    check(strncmp(cut.text.data(), full.text.data(), cut.text.size() - 1) == 0);
    checkOutput(cut.out, positions);
    return 0;
}

// Portable decisions of the wizard's pages.
#include "runtime/wizard/pages/page_logic.h"

#include <string.h>

#include "format/records.h"

namespace {
// A folder between the cut and the tail must be longer than "..." to gain.
constexpr size_t MIDDLE_MIN = 4;
constexpr uint32_t HUGE_MB = 4u << 20;   // 4 TiB
}  // namespace

// With limit 20, "C:\Alpha\Beta\Gamma\f.txt" is cut at the last middle backslash whose index plus
// the tail's 6 characters stays below 20, index 13, giving "C:\Alpha\Beta\...\f.txt".
void shortenPath(char* path, size_t limit) {
    size_t length = strlen(path);
    if (length <= limit) return;
    size_t first = length, last = length;
    for (size_t i = 0; i < length; ++i)
        if (path[i] == '\\') {
            if (first == length) first = i;
            last = i;
        }
    if (first == length || last - first < MIDDLE_MIN) return;
    size_t tail = length - last;
    size_t cut = first;
    for (size_t i = first + 1; i + MIDDLE_MIN <= last; ++i)
        if (path[i] == '\\' && i + tail < limit) cut = i;
    // The cut lies at least 4 characters before the tail: "..." never grows it.
    memcpy(path + cut + 1, "...", 3);
    // The extra byte carries the terminating zero; source and target may overlap, hence memmove.
    memmove(path + cut + 4, path + last, tail + 1);
}

uint32_t availableMb(int32_t freeKb) {
    // Must precede the test for negatives, which would turn -2 into 0.
    if (freeKb == -2) return HUGE_MB;
    if (freeKb < 0) return 0;
    // Rounds up: 1025 KB shows 2 MB.
    return (uint32_t(freeKb) + 1023) >> 10;
}

uint32_t neededMb(uint64_t bytes) {
    // One byte counts as 1 MB, 1048577 bytes as 2; beyond 32 bits the figure stays at the maximum.
    uint64_t mb = (bytes + 0xFFFFF) >> 20;
    return mb > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(mb);
}

FinishOffer finishOffer(uint8_t options, bool restart, bool viewCaption, bool launchCaption, bool viewIntro) {
    FinishOffer offer;
    offer.view = (options & OPTION_VIEW_BUTTON) && viewCaption;
    offer.launch = !restart && (options & OPTION_LAUNCH_CHECKBOX) && launchCaption;
    offer.moveUp = offer.launch && !offer.view && !viewIntro;
    return offer;
}

void trimSpaces(char* text) {
    size_t start = 0, end = strlen(text);
    while (text[start] == ' ') ++start;
    while (end > start && text[end - 1] == ' ') --end;
    // For "  App " start is 2 and end 5, so 3 characters move; only spaces leave an empty text.
    memmove(text, text + start, end - start);
    text[end - start] = 0;
}

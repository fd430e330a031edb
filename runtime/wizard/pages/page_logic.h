// Portable decisions of the wizard's pages: the shortened file path of the
// progress page, the directory page's space figures and the finish page's
// offers.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Shortens path in place when it is longer than limit by putting "..." in
// place of middle folders; the first folder level and the file name stay, so
// the result may exceed limit.
void shortenPath(char* path, size_t limit);

// The available figure in MB from queryFreeSpace's KB: unknown shows 0, and
// 4 TiB or more shows 4 TiB.
uint32_t availableMb(int32_t freeKb);
// The needed figure in MB, rounded up, from the bytes the items occupy.
uint32_t neededMb(uint64_t bytes);

// What the finish page shows after a complete installation.
struct FinishOffer {
    bool view;     // the view button
    bool launch;   // the launch check box
    bool moveUp;   // the check box and its text take the view button's place
};
// options is the language block's option byte; the texts' presence as flags.
FinishOffer finishOffer(uint8_t options, bool restart, bool viewCaption, bool launchCaption, bool viewIntro);

// Removes the spaces before and after a typed folder: Windows drops them from
// a name, so "C:\App " would name another folder than the one created.
void trimSpaces(char* text);

// Every text slot the programs read, by name: the runtime looks texts up
// through these, and the packaging tool checks and fills the same slots, so
// the two cannot disagree about what a number means.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum TextGroupIndex {
    GROUP_WELCOME = 0,
    GROUP_INFORMATION = 1,
    GROUP_LICENCE = 2,
    GROUP_DIRECTORY = 3,
    GROUP_CONFIRMATION = 4,
    GROUP_PROGRESS = 5,
    GROUP_FINISH = 6,
    GROUP_MESSAGES = 7,
    GROUP_BUTTONS = 8,
};

// Every page group starts with its title and its subtitle; its body texts 2
// to 5 go into controls 1000 to 1003.
enum PageText { PAGE_TITLE = 0, PAGE_SUBTITLE = 1, PAGE_BODY_FIRST = 2, PAGE_BODY_LAST = 5 };

// Group 7: the installer's title, questions, notes, and the failure codes.
enum MessageIndex {
    MSG_TITLE = 0,
    MSG_BROWSE_TITLE = 1,
    MSG_CHECKING_SPACE = 4,
    MSG_INVALID_DIRECTORY = 5,
    MSG_CREATE_DIRECTORY = 6,
    MSG_OVERWRITE_PROTECTED = 7,
    MSG_ACCESS_DENIED_OPEN = 9,
    MSG_FILE_IN_USE = 10,
    MSG_NOT_ENOUGH_SPACE = 11,
    MSG_OUT_OF_MEMORY = 12,
    MSG_CANCEL_INSTALL = 13,
    MSG_EXIT_EARLY = 14,
    MSG_NOT_COMPLETED = 15,
    MSG_CANNOT_OPEN = 16,
    MSG_CANNOT_CREATE = 17,
    MSG_FILE_CORRUPT = 18,
    MSG_CANNOT_WRITE = 19,
    MSG_DISK_FULL = 20,
    MSG_CHECKSUM_ERROR = 21,
    MSG_ACCESS_DENIED = 22,
    MSG_STATUS_UPDATED = 23,
    MSG_STATUS_INSTALLED = 25,
    MSG_STATUS_DENIED = 27,
    MSG_INSERT_DISK = 28,
    MSG_NEWER_VERSION = 29,
    MSG_OTHER_LANGUAGE = 30,
    MSG_DAMAGED_PACKAGE = 31,
    MSG_DATA_ERROR = 32,
};

// Group 8: button captions (the BUTTON_ names are the wizard's button bits).
enum ButtonText {
    CAPTION_BACK = 0,
    CAPTION_NEXT = 1,
    CAPTION_EXIT = 2,
    CAPTION_START = 3,
    CAPTION_OK = 4,
    CAPTION_CANCEL = 5,
    CAPTION_RESTART = 6,
    // Optional, after the slots every package has: a package without them
    // shows "..." on the browse button and Exit, Back greyed, on the finish page.
    CAPTION_BROWSE = 7,
    CAPTION_FINISH = 8,
};

// Page texts the runtime reads by slot beyond title and subtitle.
enum InformationText { INFORMATION_NEXT_CAPTION = 3 };
enum LicenceText { LICENCE_AGREE = 4, LICENCE_DISAGREE = 5 };
enum DirectoryText { DIRECTORY_NEEDED = 6, DIRECTORY_AVAILABLE = 7, DIRECTORY_SIZE = 8 };
enum ConfirmationText { CONFIRMATION_DESTINATION = 3 };
enum ProgressText { PROGRESS_FILE = 2 };
enum FinishText {
    FINISH_SUCCESS = 2,
    FINISH_VIEW_INTRO = 3,
    FINISH_LAUNCH_INTRO = 4,
    FINISH_FAILURE = 5,
    FINISH_VIEW = 6,
    FINISH_LAUNCH = 7,
    FINISH_RESTART = 8,
    FINISH_ALWAYS_RESTART = 9,
};

// How many slots each group has (group 9 belongs to no page).
constexpr int TEXT_GROUP_SLOTS[10] = {6, 6, 6, 9, 6, 6, 10, 33, 7, 6};

// A slot whose text the runtime formats: the one conversion it fills in ('s' a
// path, 'd' a number) and the longest text that fits the runtime's buffer
// with the value put in (0: no limit beyond the record's).
struct TextSlotRule {
    uint8_t group, index;
    char conversion;
    uint16_t limit;
};

// Buffers of the runtime these texts are formatted into: the volume prompt 200
// bytes, the confirmation text and the finish page's halves 1024, the window
// caption 1024 for "title - page title". Formatted values are at most 259
// characters (a path) or 10 digits.
constexpr TextSlotRule TEXT_SLOT_RULES[] = {
    {GROUP_DIRECTORY, DIRECTORY_SIZE, 'd', 60},
    {GROUP_CONFIRMATION, CONFIRMATION_DESTINATION, 's', 762},
    {GROUP_FINISH, FINISH_FAILURE, 's', 360},
    {GROUP_MESSAGES, MSG_INSERT_DISK, 'd', 189},
};
// Group 7's slots 9 to 32 but the volume prompt and the texts shown as they
// stand each take one path.
constexpr int MESSAGE_PATH_FIRST = 9, MESSAGE_PATH_LAST = 32;
constexpr uint16_t MESSAGE_PATH_LIMIT = 400;
// A page title (slot 0 of groups 0 to 7) goes into the window caption.
constexpr uint16_t TITLE_LIMIT = 500;

inline TextSlotRule textSlotRule(int group, int index) {
    for (const TextSlotRule& rule : TEXT_SLOT_RULES)
        if (rule.group == group && rule.index == index) return rule;
    // The questions and notes among them are shown as they stand, never filled in.
    bool shownAsIs = index == MSG_NOT_ENOUGH_SPACE || index == MSG_CANCEL_INSTALL || index == MSG_EXIT_EARLY ||
                     index == MSG_NOT_COMPLETED;
    if (group == GROUP_MESSAGES && index >= MESSAGE_PATH_FIRST && index <= MESSAGE_PATH_LAST && !shownAsIs)
        return {uint8_t(group), uint8_t(index), 's', MESSAGE_PATH_LIMIT};
    if (index == 0 && group >= 0 && group <= GROUP_MESSAGES)
        return {uint8_t(group), uint8_t(index), 0, TITLE_LIMIT};
    return {uint8_t(group), uint8_t(index), 0, 0};
}

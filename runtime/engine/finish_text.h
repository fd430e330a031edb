// Portable text decisions of the end of an installation: command lines and
// their quoting, association templates, RunOnce value names, the commands of
// the installer's temporary copies, shortcut extensions and group lists.
#pragma once
#include <stddef.h>

// Appends path to a command line, in double quotes when it holds a space (a
// short 8.3 form is not always there to avoid it). False, dst unchanged, when
// it does not fit.
bool appendCommandPath(char* dst, size_t capacity, const char* path);
// program as above, then one space and the arguments when there are any.
bool buildCommandLine(char* dst, size_t capacity, const char* program, const char* arguments);
// "regsvr32 /s " and the path, quoted when it holds a space.
bool buildRegisterCommand(char* dst, size_t capacity, const char* path);

// Cuts an association's command template at its first "\"%1\"", else at its
// first "%1": the document is appended in their place, later options are lost.
void cutAtPlaceholder(char* command);
// The extension of a document for the association lookup: the text from the
// last '.' of the path on, "." when it has none.
const char* documentExtension(const char* path);

// The RunOnce value name: "MirelLaunch" and counter as three digits (16 bytes).
constexpr size_t RUN_ONCE_NAME_CAPACITY = 16;
void formatRunOnceName(char* out, int counter);

// copy /B<language> /DEL, with /N when the launch option was switched off.
bool buildAfterRestartCommand(char* dst, size_t capacity, const char* copyPath, int languageNumber,
                              bool noLaunchAtEnd);
// copy /S"package" /DEL, followed by extra (the user's switches to pass on).
bool buildHandOverCommand(char* dst, size_t capacity, const char* copyPath, const char* packagePath,
                          const char* extra);

// When both names have an extension (from the last '.' of their last
// component) and saved's is not longer, copies it over name's in place.
void adoptSavedExtension(char* name, const char* saved);

// Walks a group list split at ';': an empty list is one empty group, an empty
// text after a ';' ends the list.
struct GroupCursor {
    const char* at;
    bool started;
};
// The next group into out; false when the list has ended or a group does not fit.
bool nextGroup(GroupCursor& cursor, char* out, size_t capacity);
// The depth the log records for a group: 0 for "#Start Menu#" and "#Startup#"
// (special), else the number of backslashes in it.
int groupDepth(const char* group, bool special);

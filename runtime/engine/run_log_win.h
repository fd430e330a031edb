// The text log of a run (/L=path): the package, the mode, the destination,
// each item with its destination and outcome, the failure and the exit code.
#pragma once

// Creates (replaces) the file at path, the user's own choice; nothing when
// path is empty or the file cannot be created, and the run goes on without it.
void openRunLog(const char* path);
// Writes the whole log and closes it; items only when the package was loaded.
void writeRunLog(int exitCode, bool loaded);
// Notes the switch (/D= or /L=) whose value the run refused.
void logRefusedSwitch(const char* name);

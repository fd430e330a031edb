// The command line as WinMain would receive it, for programs that bring their
// own entry.
#pragma once

// The text after the program name (quoted or not); the blanks after it stay.
const char* skipProgramName(const char* commandLine);

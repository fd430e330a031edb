// The installation loop shared by the silent run and the wizard: preparation,
// one item per step, finalisation; the host shows progress and keeps the
// interface alive.
#pragma once

struct InstallHost {
    void (*pump)();
    void (*showFile)(const char* path);
    void (*showPercent)(unsigned percent);
};

// Preparation; false when it failed or was declined.
bool beginInstallation(const InstallHost* host);
// Installs one item; true while items remain. When none remain or the run was
// stopped it finalises, or closes the reader, and returns false.
bool continueInstallation();
// The whole loop (the silent host).
void runInstallation(const InstallHost* host);

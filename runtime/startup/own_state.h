// Start-up's writable part of the installer state; no other folder includes it.
#pragma once
#include "runtime/state/installer_state_win.h"

struct StartupOwner {
    static constexpr StartupPart& part() { return InstallerState::startup_; }
};
inline constexpr StartupPart& ownStartup() { return StartupOwner::part(); }

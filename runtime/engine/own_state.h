// The engine's writable parts of the installer state: the run's outcome and
// its own working state. No other folder includes it.
#pragma once
#include "runtime/state/installer_state_win.h"

struct EngineOwner {
    static constexpr RunOutcome& outcome() { return InstallerState::outcome_; }
    static constexpr EnginePart& engine() { return InstallerState::engine_; }
};
inline constexpr RunOutcome& ownOutcome() { return EngineOwner::outcome(); }
inline constexpr EnginePart& ownEngine() { return EngineOwner::engine(); }

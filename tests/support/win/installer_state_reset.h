// The tests' reset of every part of the installer state (all zero), and the
// writable references the fixtures set up, whichever layer owns them.
#pragma once
#include "runtime/engine/own_state.h"
#include "runtime/package/own_state.h"
#include "runtime/startup/own_state.h"
#include "runtime/state/installer_state_win.h"
#include "runtime/wizard/own_state.h"

struct StateReset {
    static void all() {
        InstallerState::startup_ = StartupPart();
        InstallerState::package_ = PackagePart();
        InstallerState::volume_ = VolumeCursor();
        InstallerState::outcome_ = RunOutcome();
        InstallerState::engine_ = EnginePart();
        InstallerState::wizard_ = WizardPart();
    }
};
inline void resetInstallerState() { StateReset::all(); }

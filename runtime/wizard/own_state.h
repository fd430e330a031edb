// The wizard's writable part of the installer state; no other folder includes it.
#pragma once
#include "runtime/state/installer_state_win.h"

struct WizardOwner {
    static constexpr WizardPart& part() { return InstallerState::wizard_; }
};
inline constexpr WizardPart& ownWizard() { return WizardOwner::part(); }

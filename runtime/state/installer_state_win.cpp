// The one instance of each part of the installer state.
#include "runtime/state/installer_state_win.h"

StartupPart InstallerState::startup_;
PackagePart InstallerState::package_;
VolumeCursor InstallerState::volume_;
RunOutcome InstallerState::outcome_;
EnginePart InstallerState::engine_;
WizardPart InstallerState::wizard_;

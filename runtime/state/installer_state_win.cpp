// The one instance of the installer state.
#include "runtime/state/installer_state.h"

InstallerState state;

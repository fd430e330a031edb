// The package layer's writable parts of the installer state: the loader's
// results and the volume cursor. No other folder includes it.
#pragma once
#include "runtime/state/installer_state_win.h"

struct PackageOwner {
    static constexpr PackagePart& package() { return InstallerState::package_; }
    static constexpr VolumeCursor& volume() { return InstallerState::volume_; }
};
inline constexpr PackagePart& ownPackage() { return PackageOwner::package(); }
inline constexpr VolumeCursor& ownVolume() { return PackageOwner::volume(); }

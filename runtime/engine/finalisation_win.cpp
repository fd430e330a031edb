// The end of the install loop.
#include "runtime/engine/engine.h"
#include "runtime/package/volume_reader_win.h"

void finaliseInstallation() { closeVolume(); }

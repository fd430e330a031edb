// The installation without wizard, and the question whether anything of the
// current item list must run after a restart.
#pragma once

// Preparation, one item after another with the waiting messages dispatched in
// between, then finalisation. installResult tells how it ended.
void runUnattendedInstallation();
bool hasAfterRestartItems();

// pavo build --metadata: what deployment tools need to know of a built setup,
// written from the project and the setup itself: winget's installer, locale
// and version manifests, an Intune detection rule and return-code table, and
// a Chocolatey install line.
#pragma once
#include <string>
#include <vector>

#include "tool/project/project.h"

// The identifier the project gives, or one made of publisher and name
// ("The Pavo Project", "Pavo Example" -> "ThePavoProject.PavoExample");
// empty when neither makes a valid one.
std::string packageIdentifier(const Project& project);

// Writes the files into `folder` (made when missing) and returns their paths;
// `warnings` gets what the project leaves to be filled in by hand.
std::vector<std::string> writeMetadata(const Project& project, const std::string& setup, const std::string& folder,
                                       std::vector<std::string>& warnings);

// Exit codes of an unattended (/Q) run, as every deployment tool reads them.
constexpr int QUIET_SUCCESS = 0, QUIET_RESTART = 3010, QUIET_CANCELLED = 1602, QUIET_FAILED = 1603,
              QUIET_IN_PROGRESS = 1618;

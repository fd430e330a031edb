// The names the project file writes and inspect prints for the package's
// numbers: pages, text groups, item flags, run events, destination kinds and
// registry roots, one table each for reading and for showing.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

// Page names by PageType.
extern const std::vector<std::string> PAGE_NAMES;
// Text group names by group number.
extern const std::vector<std::string> GROUP_NAMES;

struct FlagName { const char* name; uint32_t bit; };
// The item flags a [[files]] entry may list.
extern const std::vector<FlagName> ITEM_FLAGS;
// Run events by their value in the item flags.
extern const std::vector<std::string> RUN_NAMES;
// Destination kinds by value (empty where a value has no name).
extern const std::vector<std::string> KIND_NAMES;
// Registry roots by the remembered folder's root index, and their HKEY values.
extern const std::vector<std::string> ROOT_NAMES;
extern const uint32_t ROOT_HANDLES[4];

std::string pageName(uint8_t page);
std::string destinationKindName(uint32_t kind);
// The readable names of the item flags set in `flags`.
std::vector<std::string> itemFlagNames(uint32_t flags);
std::vector<std::string> languageOptionNames(uint8_t options);
std::vector<std::string> appearanceFlagNames(uint32_t flags);

// The name of `names` a misspelling of `word` most likely meant (one or two
// letters wrong, added, missing or swapped), or empty when none is that close.
std::string nearestName(const std::string& word, const std::vector<std::string>& names);
// " (did you mean 'x'?)" for nearestName, or empty.
std::string didYouMean(const std::string& word, const std::vector<std::string>& names);
// The non-empty names joined by ", ".
std::string nameList(const std::vector<std::string>& names);

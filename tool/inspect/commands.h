// The subcommands other than build, as functions the tests call directly.
#pragma once
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

nlohmann::ordered_json inspectJson(const std::string& installer);
// Writes the inspection as indented text or JSON; returns the exit code.
int runInspect(const std::string& installer, bool json, std::ostream& out);
// Decodes every record and every stream; prints the problems; returns 0 or EXIT_DAMAGED.
int runVerify(const std::string& installer, std::ostream& out);
// Writes the items of one language below `folder`; refuses (EXIT_UNSAFE_PATH,
// before writing anything) any item whose path would leave it or whose name
// the runtime would not install, naming each.
int runExtract(const std::string& installer, const std::string& folder, int language, std::ostream& out);

// Writes a commented project that builds as it stands into `folder` (made
// when missing), naming `schema` (when not empty) for TOML editors; refuses
// to overwrite a pavo.toml.
int runNew(const std::string& folder, const std::string& schema, std::ostream& out);

struct ItemView;
// Empty when the runtime installs the item under its name
// (format/install_names.h); else why it refuses it. Items not copied, which
// are only looked for beside the package, have no installed name.
std::string installedNameFault(const ItemView& item);

// True when `name` (a package path with backslashes or slashes) stays inside
// the folder it is written to; `why` says what is wrong otherwise.
bool safeRelativePath(const std::string& name, std::string& why);

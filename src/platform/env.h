#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The environment, in UTF-8. Empty when the variable is not set.
std::string getEnv(const std::string& name);

// Sets (or, with an empty value, removes) a variable of this process's environment; for tests.
void setEnv(const std::string& name, const std::string& value);

// The user's home folder (USERPROFILE or the profile folder on Windows, $HOME on Linux), or
// empty when the platform cannot name it.
std::string homeFolder();

// The user's configuration folder (%AppData% on Windows; $XDG_CONFIG_HOME or ~/.config on
// Linux), or empty when the platform cannot name it.
std::string configFolder();

// The user's Documents folder as the platform reports it (the known folder on Windows, which
// may have been moved or synced elsewhere; XDG_DOCUMENTS_DIR, from the environment or
// user-dirs.dirs, on Linux), or empty when it names none.
std::string documentsFolder();

// The platform's path separator: '\\' on Windows, '/' elsewhere.
char pathSeparator();

// The command-line arguments after the program name, in UTF-8.
std::vector<std::string> commandLineArgs(int argc, char** argv);

}  // namespace platform

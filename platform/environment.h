#pragma once
// The process's surroundings: environment values and the working folder.
// Tests answer both from tables of their own (environment_control.h), so
// they need not change the process's environment, which other threads may
// be reading. Every call is thread-safe.
#include <optional>
#include <string>

namespace plat {

// The value of an environment variable; nothing when it is unset. A value
// set empty is an empty string.
std::optional<std::string> EnvironmentValue(const char* name);
// The folder relative paths start from; "" when it cannot be read.
std::string WorkingFolder();

}  // namespace plat

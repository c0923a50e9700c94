#pragma once
// Test controls of the environment: values and a working folder that answer
// in place of the process's own until cleared.
#include <optional>
#include <string>

#include "platform/environment.h"

namespace plat::environment {

// `value` answers EnvironmentValue(name); nothing makes the name unset.
void SetOverride(const std::string& name, std::optional<std::string> value);
void ClearOverride(const std::string& name);
// The folder WorkingFolder() answers; nothing gives the process's own again.
void SetWorkingFolderOverride(std::optional<std::string> folder);
// Every override gone.
void Reset();

}  // namespace plat::environment

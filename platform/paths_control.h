#pragma once
// Test controls of the paths: the data root and the settings and save
// folders pointed at folders of the test's own.
#include <string>

#include "platform/paths.h"

namespace plat {
void SetDataRoot(const std::string& root);
void SetConfigFolder(const std::string& folder);
void SetSaveFolder(const std::string& folder);
}  // namespace plat

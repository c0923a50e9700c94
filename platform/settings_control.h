#pragma once
// Test controls of the settings store.
#include "platform/settings.h"

namespace plat::settings {
// Keep everything in memory and never touch the file; Clear forgets it all.
void SetMemoryOnly(bool memoryOnly);
void Clear();
}  // namespace plat::settings

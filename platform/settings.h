#pragma once
// The settings store for machine and user values: one "key=value" text
// file, settings.cfg, in the config folder. Keys are slash-separated paths,
// e.g. "machine/LANGUAGE" or "user/Display/Width".
// Thread-safe; values read back exactly as written.
#include <cstdint>
#include <optional>
#include <string>

namespace plat::settings {
// Loads the file on first use. Missing file: an empty store.
std::optional<std::string> GetString(const std::string& key);
std::optional<int64_t> GetInt(const std::string& key);
void SetString(const std::string& key, const std::string& value);
void SetInt(const std::string& key, int64_t value);
bool Remove(const std::string& key);
// Writes the store back atomically; false when the folder cannot be written.
bool Save();
// Forgets what is held and reads the file again on the next use.
void Reload();
}  // namespace plat::settings

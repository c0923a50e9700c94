// The settings reader over arbitrary file bytes; then a setting taken from the
// input is stored, saved and read back unchanged.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/paths_control.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/settings.h"

namespace {

// Never destroyed, so the exit handler can still remove the folder.
const std::string& FuzzRoot() {
  static const std::string* root = [] {
    char tmpl[] = "/tmp/settings_fuzz_XXXXXX";
    const char* made = mkdtemp(tmpl);
    auto* kept = new std::string(made ? made : "/tmp/settings_fuzz_failed");
    if (made) std::atexit([] { std::filesystem::remove_all(FuzzRoot()); });
    return kept;
  }();
  return *root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    plat::SetConfigFolder(FuzzRoot());
    return true;
  }();
  (void)once;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (FILE* f = std::fopen((FuzzRoot() + "/settings.cfg").c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  plat::settings::Reload();
  (void)plat::settings::GetString("user/Display/Width");
  (void)plat::settings::GetInt("user/Display/Width");

  // The first line's two halves as a key and a value: whatever is accepted
  // must come back the same after a save and a reload.
  const size_t end = text.find('\n');
  const std::string line = text.substr(0, end == std::string::npos ? text.size() : end);
  const std::string key = line.substr(0, line.size() / 2);
  const std::string value = line.substr(line.size() / 2);
  plat::settings::SetString(key, value);
  const auto stored = plat::settings::GetString(key);
  if (stored && plat::settings::Save()) {
    plat::settings::Reload();
    const auto back = plat::settings::GetString(key);
    if (!back || *back != *stored) __builtin_trap();
  }
  plat::ClearLog();
  return 0;
}

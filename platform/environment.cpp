/*
 * Answers environment lookups and the working folder from overrides first and from the process
 * second. One mutex guards both the override table and the folder override; the functions in the
 * environment namespace only change that shared state, so a new override shows at the next query.
 */
#include "platform/environment.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "platform/environment_control.h"

namespace plat {

namespace {
std::mutex g_mutex;
// A key mapped to nullopt forces the variable to read as unset, while a missing key lets getenv
// answer.
std::map<std::string, std::optional<std::string>> g_overrides;
std::optional<std::string> g_workingFolder;
}  // namespace

std::optional<std::string> EnvironmentValue(const char* name) {
  if (!name) return std::nullopt;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (auto it = g_overrides.find(name); it != g_overrides.end()) return it->second;
  // Nothing here or elsewhere in the program changes the environment, so
  // reading it under our own lock is safe.
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string WorkingFolder() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_workingFolder) return *g_workingFolder;
  }
  std::vector<char> buf(4096);
  // The buffer grows fourfold on ERANGE: 4096, 16384, 65536, then 262144 bytes on the last try.
  // Another error ends the loop at once.
  for (int tries = 0; tries < 4; ++tries) {
    if (getcwd(buf.data(), buf.size())) return std::string(buf.data());
    if (errno != ERANGE) break;
    buf.resize(buf.size() * 4);
  }
  return std::string();
}

namespace environment {

void SetOverride(const std::string& name, std::optional<std::string> value) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_overrides[name] = std::move(value);
}

void ClearOverride(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_overrides.erase(name);
}

void SetWorkingFolderOverride(std::optional<std::string> folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_workingFolder = std::move(folder);
}

void Reset() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_overrides.clear();
  g_workingFolder.reset();
}

}  // namespace environment
}  // namespace plat

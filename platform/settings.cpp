#include "platform/settings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/log.h"
#include "platform/paths.h"

namespace plat::settings {
namespace {
std::mutex g_mutex;
std::map<std::string, std::string> g_values;
bool g_loaded = false;
bool g_memoryOnly = false;

std::string FilePath() { return ConfigFolder() + "/settings.cfg"; }

void LoadLocked() {
  if (g_loaded) return;
  g_loaded = true;
  if (g_memoryOnly) return;
  std::ifstream in(FilePath());
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    g_values[line.substr(0, eq)] = line.substr(eq + 1);
  }
}
}  // namespace

std::optional<std::string> GetString(const std::string& key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  LoadLocked();
  auto it = g_values.find(key);
  if (it == g_values.end()) return std::nullopt;
  return it->second;
}

std::optional<int64_t> GetInt(const std::string& key) {
  auto s = GetString(key);
  if (!s || s->empty()) return std::nullopt;
  char* end = nullptr;
  long long v = strtoll(s->c_str(), &end, 10);
  if (!end || *end != 0) return std::nullopt;
  return static_cast<int64_t>(v);
}

void SetString(const std::string& key, const std::string& value) {
  if (key.empty() || key.find_first_of("=\n") != std::string::npos ||
      value.find('\n') != std::string::npos) {
    Log("settings: refused key '%s'", key.c_str());
    return;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  LoadLocked();
  g_values[key] = value;
}

void SetInt(const std::string& key, int64_t value) {
  SetString(key, std::to_string(value));
}

bool Remove(const std::string& key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  LoadLocked();
  return g_values.erase(key) > 0;
}

bool Save() {
  std::lock_guard<std::mutex> lock(g_mutex);
  LoadLocked();
  if (g_memoryOnly) return true;
  std::ostringstream out;
  for (const auto& [k, v] : g_values) out << k << '=' << v << '\n';
  std::string text = out.str();
  if (!EnsureFolder(ConfigFolder())) return false;
  return WriteFileAtomic(FilePath(), text.data(), text.size());
}

void Reload() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_values.clear();
  g_loaded = false;
}

void SetMemoryOnly(bool memoryOnly) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_memoryOnly = memoryOnly;
  g_values.clear();
  g_loaded = false;
}

void Clear() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_values.clear();
  g_loaded = true;
}
}  // namespace plat::settings

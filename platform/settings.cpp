/*
 * Keeps settings as text pairs in a map, filled from a file of key=value lines on first use and
 * written back whole by Save. Getters and setters take the mutex and then run the loader, which
 * does its work once until it is re-armed. Changes live only in memory until Save, so a Reload
 * before that drops them. The same checks screen the file's lines and new settings.
 */
#include "platform/disk_file.h"
#include "platform/settings.h"
#include "platform/settings_control.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// A settings file is a few hundred bytes; anything far larger is not ours
// and is not read into memory.
constexpr int64_t kMaxFileSize = 1 << 20;
constexpr size_t kMaxKey = 256;
constexpr size_t kMaxValue = 4096;

std::string FilePath() { return ConfigFolder() + "/settings.cfg"; }

// What could not be written and read back as one "key=value" line.
const char* KeyProblem(const std::string& key) {
  if (key.empty()) return "empty";
  if (key.size() > kMaxKey) return "too long";
  // The loader skips lines that open with '#', so such a key would be lost on the next load.
  if (key[0] == '#') return "starts like a comment";
  for (char c : key) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '=') return "holds '='";
    if (u < 0x20 || u == 0x7F) return "holds a control byte";
  }
  return nullptr;
}

const char* ValueProblem(const std::string& value) {
  if (value.size() > kMaxValue) return "too long";
  for (char c : value) {
    unsigned char u = static_cast<unsigned char>(c);
    // A line break would split the setting in two. Bytes from 0x80 up pass, so UTF-8 text is kept.
    if ((u < 0x20 && c != '\t') || u == 0x7F) return "holds a control byte";
  }
  return nullptr;
}

// The caller holds g_mutex.
void LoadLocked() {
  if (g_loaded) return;
  // Set before the file is tried, so a missing or unreadable one is not opened again on every
  // call.
  g_loaded = true;
  if (g_memoryOnly) return;
  if (ConfigFolder().empty()) {
    Log("settings: no home folder; settings are kept in memory for this run");
    // This outlasts Reload; only SetMemoryOnly(false) lets the file be used again.
    g_memoryOnly = true;
    return;
  }
  const std::string path = FilePath();
  DiskFile file = DiskFile::Open(path, FileAccess::kRead);
  if (!file.IsOpen()) return;
  const int64_t size = file.Size();
  if (size < 0 || size > kMaxFileSize) {
    Log("settings: '%s' is not a settings file (size %lld); starting empty", path.c_str(),
        static_cast<long long>(size));
    return;
  }
  // Never more than the size allows, even if the file grows under us.
  std::string text(static_cast<size_t>(size), '\0');
  const int64_t got = file.Read(text.data(), text.size());
  if (got < 0) {
    Log("settings: '%s' cannot be read; starting empty", path.c_str());
    return;
  }
  text.resize(static_cast<size_t>(got));
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  int skipped = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // edited elsewhere
    if (line.empty() || line[0] == '#') continue;
    // The first '=' ends the key, so a=b=c loads as key a with value b=c.
    size_t eq = line.find('=');
    std::string key = eq == std::string::npos ? std::string() : line.substr(0, eq);
    std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    if (eq == std::string::npos || KeyProblem(key) || ValueProblem(value)) {
      // Only the first 8 bad lines are logged, and the good lines around them still load.
      if (++skipped <= 8)
        Log("settings: '%s' line %d is not a setting; skipped", path.c_str(), lineNo);
      continue;
    }
    // When a key appears twice, the later line wins.
    g_values[key] = value;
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
  errno = 0;
  long long v = strtoll(s->c_str(), &end, 10);
  // The number must reach the end of the text: "12" gives 12, "12x" stops at the x and gives
  // nothing, and so does a value out of range.
  if (!end || *end != 0 || errno == ERANGE) return std::nullopt;
  return static_cast<int64_t>(v);
}

void SetString(const std::string& key, const std::string& value) {
  if (const char* why = KeyProblem(key)) {
    Log("settings: refused key (%s)", why);
    return;
  }
  if (const char* why = ValueProblem(value)) {
    Log("settings: refused value for '%s' (%s)", key.c_str(), why);
    return;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  // Loading comes first; otherwise a later load would put the file's old value over the new one.
  LoadLocked();
  g_values[key] = value;
}

void SetInt(const std::string& key, int64_t value) { SetString(key, std::to_string(value)); }

bool Remove(const std::string& key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  LoadLocked();
  return g_values.erase(key) > 0;
}

bool Save() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // If Save is the first call, this brings in the file's settings, so they are written back and
  // not replaced by an empty map.
  LoadLocked();
  if (g_memoryOnly) return true;
  if (ConfigFolder().empty()) return true;  // kept in memory; said so on load
  std::ostringstream out;
  for (const auto& [k, v] : g_values) out << k << '=' << v << '\n';
  std::string text = out.str();
  if (!EnsureFolder(ConfigFolder())) {
    Log("settings: cannot create '%s'", ConfigFolder().c_str());
    return false;
  }
  return WriteFileAtomic(FilePath(), text.data(), text.size());
}

void Reload() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_values.clear();
  // The file is read again at the next access, not here.
  g_loaded = false;
}

void SetMemoryOnly(bool memoryOnly) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_memoryOnly = memoryOnly;
  // Values do not carry over between the modes, so unsaved changes go too.
  g_values.clear();
  g_loaded = false;
}

void Clear() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_values.clear();
  // Counting as loaded keeps the file's settings from coming back at the next access.
  g_loaded = true;
}
}  // namespace plat::settings

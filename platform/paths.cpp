#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/log.h"

namespace plat {
namespace {
std::mutex g_mutex;
bool g_moduleFails = false;
std::string g_dataRoot;
std::string g_configFolder;
std::string g_saveFolder;

std::string StripSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string HomeFallback(const char* xdgVar, const char* homeSuffix) {
  const char* xdg = getenv(xdgVar);
  std::string base;
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + homeSuffix;
  }
  return StripSlash(base) + "/zgame";
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Finds the entry of `dir` whose name matches `name` ignoring ASCII case; an
// exact match wins so that a tree with both spellings stays predictable.
std::optional<std::string> FindEntry(const std::string& dir, const std::string& name) {
  struct stat st;
  std::string exact = dir + "/" + name;
  if (lstat(exact.c_str(), &st) == 0) return name;
  DIR* d = opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = readdir(d)) {
    if (EqualNoCase(e->d_name, name)) {
      if (!found || std::string(e->d_name) < *found) found = e->d_name;
    }
  }
  closedir(d);
  return found;
}
}  // namespace

bool GetModuleFileName(std::string* out) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_moduleFails) return false;
  }
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return false;
  buf[n] = 0;
  if (out) *out = buf;
  return true;
}

void SetModuleFileNameFails(bool fails) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_moduleFails = fails;
}

std::string DataRoot() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_dataRoot.empty()) return g_dataRoot;
  }
  const char* env = getenv("GAME_DATA_ROOT");
  if (env && *env) return StripSlash(env);
  std::string exe;
  if (GetModuleFileName(&exe)) {
    size_t slash = exe.rfind('/');
    if (slash != std::string::npos) return slash == 0 ? "/" : exe.substr(0, slash);
  }
  return ".";
}

void SetDataRoot(const std::string& root) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_dataRoot = root.empty() ? root : StripSlash(root);
}

std::string ConfigFolder() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_configFolder.empty()) return g_configFolder;
  }
  return HomeFallback("XDG_CONFIG_HOME", "/.config");
}

std::string SaveFolder() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_saveFolder.empty()) return g_saveFolder;
  }
  return HomeFallback("XDG_DATA_HOME", "/.local/share");
}

void SetConfigFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_configFolder = folder.empty() ? folder : StripSlash(folder);
}

void SetSaveFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_saveFolder = folder.empty() ? folder : StripSlash(folder);
}

bool EnsureFolder(const std::string& folder) {
  if (folder.empty()) return false;
  std::string path;
  size_t pos = 0;
  while (pos <= folder.size()) {
    size_t next = folder.find('/', pos);
    if (next == std::string::npos) next = folder.size();
    path = folder.substr(0, next);
    if (!path.empty() && mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
    pos = next + 1;
  }
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> ResolveDataPath(std::string_view name, bool forWrite) {
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  if (s.empty() || s[0] == '/' || (s.size() >= 2 && s[1] == ':')) {
    Log("file: refused data name '%.*s' (absolute)", static_cast<int>(name.size()), name.data());
    return std::nullopt;
  }
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= s.size()) {
    size_t next = s.find('/', pos);
    if (next == std::string::npos) next = s.size();
    std::string part = s.substr(pos, next - pos);
    if (part == "..") {
      Log("file: refused data name '%.*s' (leaves the data root)", static_cast<int>(name.size()),
          name.data());
      return std::nullopt;
    }
    if (!part.empty() && part != ".") parts.push_back(part);
    pos = next + 1;
  }
  if (parts.empty()) return std::nullopt;
  std::string path = DataRoot();
  bool missing = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::optional<std::string> entry;
    if (!missing) entry = FindEntry(path, parts[i]);
    if (!entry) {
      if (!forWrite) return std::nullopt;
      missing = true;
      entry = parts[i];
    }
    path += "/" + *entry;
  }
  return path;
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  std::string tmp = path + ".tmp";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      unlink(tmp.c_str());
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (fsync(fd) != 0 || close(fd) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace plat

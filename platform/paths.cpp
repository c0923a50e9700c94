#include "platform/paths.h"
#include "platform/paths_control.h"
#include "platform/environment.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/faults.h"
#include "platform/log.h"

namespace plat {
namespace {
std::mutex g_mutex;
std::string g_dataRoot;
std::string g_configFolder;
std::string g_saveFolder;

std::string StripSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The user's home: HOME, else the user database. Never a shared folder such
// as /tmp, where another user could plant our settings or saves: empty when
// there is none.
std::string HomeFolder() {
  const std::optional<std::string> home = EnvironmentValue("HOME");
  if (home && home->starts_with('/')) return *home;
  struct passwd pw;
  struct passwd* found = nullptr;
  std::vector<char> buf(16384);
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return std::string();
}

// "" when there is no home to put the folder under.
std::string HomeFallback(const char* xdgVar, const char* homeSuffix) {
  const std::optional<std::string> xdg = EnvironmentValue(xdgVar);
  std::string base;
  if (xdg && xdg->starts_with('/')) {
    base = *xdg;
  } else {
    const std::string home = HomeFolder();
    if (home.empty()) return std::string();
    base = home + homeSuffix;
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

// The entries of `dir` other than `name` itself that match it ignoring
// ASCII case, in name order.
std::vector<std::string> OtherSpellings(const std::string& dir, const std::string& name) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (EqualNoCase(e->d_name, name) && name != e->d_name) out.push_back(e->d_name);
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A path whose every part is on disk. The exact spelling is tried first; a
// folder the tree holds in more than one letter case is tried in each
// spelling until one leads to the whole name.
std::optional<std::string> FindExisting(const std::string& dir,
                                        const std::vector<std::string>& parts, size_t i) {
  if (i == parts.size()) return dir;
  struct stat st;
  const std::string exact = dir + "/" + parts[i];
  if (lstat(exact.c_str(), &st) == 0)
    if (auto found = FindExisting(exact, parts, i + 1)) return found;
  for (const std::string& entry : OtherSpellings(dir, parts[i]))
    if (auto found = FindExisting(dir + "/" + entry, parts, i + 1)) return found;
  return std::nullopt;
}
}  // namespace

bool ExecutablePath(std::string* out) {
  if (TakeFault(Fault::kModuleFileName)) return false;
  // Grown until the whole path fits: readlink cuts a long one short silently.
  std::vector<char> buf(PATH_MAX);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0) return false;
    if (static_cast<size_t>(n) < buf.size()) {
      if (out) out->assign(buf.data(), static_cast<size_t>(n));
      return true;
    }
    if (buf.size() >= (size_t{1} << 20)) return false;
    buf.resize(buf.size() * 2);
  }
}

std::string DataRoot() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_dataRoot.empty()) return g_dataRoot;
  }
  const std::optional<std::string> env = EnvironmentValue("GAME_DATA_ROOT");
  if (env && !env->empty()) return StripSlash(*env);
  std::string exe;
  if (ExecutablePath(&exe)) {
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
    // mkdir may report EACCES or EROFS for a folder that is already there.
    if (!path.empty() && mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
      const int err = errno;
      struct stat st;
      if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Log("file: cannot create folder '%s': %s", path.c_str(), strerror(err));
        return false;
      }
    }
    pos = next + 1;
  }
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {
// Longest data name and component we take; longer ones cannot be real data
// and would only run into the system's own limits further down.
constexpr size_t kMaxDataName = 1024;
constexpr size_t kMaxComponent = NAME_MAX;

std::optional<std::string> RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string out(real);
  free(real);
  return out;
}

bool Inside(const std::string& real, const std::string& rootReal) {
  if (real == rootReal) return true;
  if (rootReal == "/") return true;
  return real.size() > rootReal.size() && real.compare(0, rootReal.size(), rootReal) == 0 &&
         real[rootReal.size()] == '/';
}

void Refuse(std::string_view name, const char* why) {
  Log("file: refused data name '%s' (%s)", PrintableName(name).c_str(), why);
}
}  // namespace

std::optional<std::string> ResolveDataPath(std::string_view name, bool forWrite) {
  if (name.empty()) {
    Refuse(name, "empty");
    return std::nullopt;
  }
  if (name.size() > kMaxDataName) {
    Refuse(name, "too long");
    return std::nullopt;
  }
  if (name.find('\0') != std::string_view::npos) {
    Refuse(name, "holds a NUL byte");
    return std::nullopt;
  }
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  if (s[0] == '/' || (s.size() >= 2 && s[1] == ':')) {
    Refuse(name, "absolute");
    return std::nullopt;
  }
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= s.size()) {
    size_t next = s.find('/', pos);
    if (next == std::string::npos) next = s.size();
    std::string part = s.substr(pos, next - pos);
    if (part == "..") {
      Refuse(name, "leaves the data root");
      return std::nullopt;
    }
    // Doubled separators collapse into one; a trailing one names no file.
    if (part.empty() && next < s.size()) {
      pos = next + 1;
      continue;
    }
    if (part.empty()) {
      Refuse(name, "empty component");
      return std::nullopt;
    }
    if (part.size() > kMaxComponent) {
      Refuse(name, "component too long");
      return std::nullopt;
    }
    if (part != ".") parts.push_back(part);
    pos = next + 1;
  }
  if (parts.empty()) {
    Refuse(name, "names the data root itself");
    return std::nullopt;
  }
  const std::string root = DataRoot();
  std::string path = root;
  std::string existing = root;  // deepest part of the path that is on disk
  bool missing = false;
  if (std::optional<std::string> found = FindExisting(root, parts, 0)) {
    path = existing = *found;
    parts.clear();
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    std::optional<std::string> entry;
    if (!missing) entry = FindEntry(path, parts[i]);
    if (!entry) {
      if (!forWrite) return std::nullopt;
      missing = true;
      entry = parts[i];
    }
    path += "/" + *entry;
    if (!missing) existing = path;
  }
  // Symbolic links inside the tree are followed only while they stay inside
  // it; one that leads out, or leads nowhere (a write would create its
  // target wherever it points), is refused.
  if (existing != root) {
    std::optional<std::string> rootReal = RealPath(root);
    std::optional<std::string> real = RealPath(existing);
    if (!rootReal || !real || !Inside(*real, *rootReal)) {
      Refuse(name, "leads outside the data root");
      return std::nullopt;
    }
  }
  return path;
}

}  // namespace plat

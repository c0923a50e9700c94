#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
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

// A name as it can safely go into a log line: control bytes escaped, cut short.
std::string Printable(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size() && out.size() < 200; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (out.size() >= 200) out += "...";
  return out;
}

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
  Log("file: refused data name '%s' (%s)", Printable(name).c_str(), why);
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
    // A doubled or trailing separator names nothing we could open.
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

namespace {
std::atomic<uint64_t> g_tempCounter{0};
std::atomic<bool> g_writeFails{false};
}  // namespace

void SetWriteFileFails(bool fails) { g_writeFails.store(fails); }

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  if (path.empty() || path.back() == '/' || path.find('\0') != std::string::npos ||
      (!data && size > 0)) {
    Log("file: refused to write '%s' (bad path or data)", Printable(path).c_str());
    return false;
  }
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base == "." || base == "..") {
    Log("file: refused to write '%s' (not a file name)", Printable(path).c_str());
    return false;
  }
  // The temporary sits beside the target so the rename cannot cross file
  // systems; process id and a counter keep two writers (threads or programs)
  // off each other's file, and O_EXCL makes sure of it.
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    tmp = (dir == "/" ? "" : dir) + "/." + base.substr(0, 64) + "." +
          std::to_string(static_cast<long long>(getpid())) + "." +
          std::to_string(g_tempCounter.fetch_add(1)) + ".tmp";
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    Log("file: cannot write '%s': %s", Printable(path).c_str(), strerror(errno));
    return false;
  }
  auto fail = [&](const char* what, int err) {
    if (fd >= 0) close(fd);
    unlink(tmp.c_str());
    Log("file: cannot write '%s' (%s): %s", Printable(path).c_str(), what, strerror(err));
    return false;
  };
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  if (g_writeFails.load() && left > 0) {
    // A full disk: part of the data lands, then the write fails.
    size_t half = left / 2;
    while (half > 0) {
      ssize_t n = write(fd, p, half);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      p += n;
      half -= static_cast<size_t>(n);
    }
    return fail("write", ENOSPC);
  }
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("write", errno);
    if (n == 0) return fail("write", EIO);
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (fsync(fd) != 0) return fail("flush", errno);
  const int closed = close(fd);
  fd = -1;
  if (closed != 0) return fail("close", errno);
  if (rename(tmp.c_str(), path.c_str()) != 0) return fail("rename", errno);
  // The rename itself is only durable once the folder is flushed too.
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

}  // namespace plat

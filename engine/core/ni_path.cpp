/*
 * Works on paths as plain text, asking the system only for the working folder when no base
 * directory is given. Standardize gives one separator style, RemoveDotDots builds on it, and the
 * conversions to absolute and relative form build on both. Results go into the caller's buffer,
 * and the conversions return the length without the terminator, or 0 on failure. NiFilename splits
 * a path into fixed-size parts, which can be replaced one by one and joined again by GetFullPath.
 */
#include "engine/core/ni_path.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ni_system.h"
#include "platform/environment.h"

namespace {
bool IsSep(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void CopyBounded(char* out, size_t size, const char* text) {
  if (!size) return;
  size_t n = text ? std::strlen(text) : 0;
  // Long text is cut to leave room for the terminator: "abcdef" into 4 bytes becomes "abc".
  if (n >= size) n = size - 1;
  if (n) std::memcpy(out, text, n);
  out[n] = 0;
}

size_t RootLength(const char* path) { return size_t(NiPath::SkipRoot(path) - path); }

// Splits at backslashes only, so the text must be standardized first. The loop runs one step past
// the end to collect the last part, and empty parts are dropped.
std::vector<std::string> Components(const std::string& s) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == '\\') {
      if (i > start) parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}
}  // namespace

bool NiPath::Standardize(char* path) {
  if (!path) return false;
  bool changed = false;
  size_t w = 0;
  for (size_t r = 0; path[r]; ++r) {
    char c = path[r];
    if (c == '/') {
      c = '\\';
      changed = true;
    }
    // A doubled separator survives only at the very start, where it marks a network path:
    // "//srv//a" becomes "\\srv\a". The write index never passes the read index, so editing in
    // place works.
    if (c == '\\' && w >= 2 && path[w - 1] == '\\') {
      changed = true;
      continue;
    }
    path[w++] = c;
  }
  path[w] = 0;
  return changed;
}

bool NiPath::IsRelative(const char* path) {
  // Anything shorter than two characters counts as relative, even a lone separator.
  if (!path || std::strlen(path) < 2) return true;
  if (IsSep(path[0])) return false;
  if (IsLetter(path[0]) && path[1] == ':') return false;
  return true;
}

const char* NiPath::SkipRoot(const char* path) {
  if (!path) return path;
  // The root of a network path ends after the server name, so "\\srv\share\a" continues at
  // "share".
  if (IsSep(path[0]) && IsSep(path[1])) {
    const char* p = path + 2;
    while (*p && !IsSep(*p)) ++p;
    return *p ? p + 1 : p;
  }
  if (IsSep(path[0])) return path + 1;
  if (IsLetter(path[0]) && path[1] == ':') return IsSep(path[2]) ? path + 3 : path + 2;
  return path;
}

void NiPath::RemoveDotDots(char* path) {
  if (!path) return;
  Standardize(path);
  std::string s(path);
  // "\.\" collapses to "\".
  for (size_t at; (at = s.find("\\.\\")) != std::string::npos;) s.erase(at, 2);
  size_t keep = RootLength(path);
  // Leading dots of a relative path are put out of reach, so "..\..\a" is not folded against
  // itself, while "..\a\..\b" still becomes "..\b".
  if (keep == 0)
    while (keep < s.size() && (s[keep] == '.' || s[keep] == '\\')) ++keep;
  for (;;) {
    size_t at = s.find("\\..", keep ? keep - 1 : 0);
    // Two dots count as a parent step only when a separator or the end follows; a name such as
    // "..cache" is passed over.
    while (at != std::string::npos && at + 3 < s.size() && s[at + 3] != '\\')
      at = s.find("\\..", at + 1);
    // A parent step right at the root has nothing above it and stays in the text, as in "C:\..\a".
    if (at == std::string::npos || at < keep) break;
    // The directory name before it starts after the previous separator.
    size_t nameStart = at;
    while (nameStart > keep && s[nameStart - 1] != '\\') --nameStart;
    if (nameStart == at) break;  // nothing to remove it against
    size_t end = at + 3;
    // One separator must go along with the name. "a\..\b" has none in front, so the one behind
    // goes and "b" remains; "C:\a\b\..\c" loses "\b\.." and becomes "C:\a\c".
    if (nameStart == 0 || s[nameStart - 1] != '\\') {
      if (end < s.size()) ++end;  // drop the separator that follows instead
      s.erase(nameStart, end - nameStart);
    } else {
      s.erase(nameStart - 1, end - (nameStart - 1));
    }
  }
  // Steps above only erase, so the result fits the caller's buffer.
  std::memcpy(path, s.c_str(), s.size() + 1);
}

bool NiPath::IsCanonicalAbsolute(const char* path) {
  if (!path || IsRelative(path)) return false;
  // Rejects two dots anywhere after the root, even inside a name such as "a..b".
  if (std::strstr(SkipRoot(path), "..")) return false;
  char copy[NI_MAX_PATH * 2 + 4];
  CopyBounded(copy, sizeof(copy), path);
  return !Standardize(copy);
}

size_t NiPath::ConvertToAbsolute(char* out, size_t outSize, const char* relativePath,
                                 const char* baseDirectory) {
  if (!out || !outSize) return 0;
  std::string cwd;
  if (!baseDirectory || !*baseDirectory) {
    // The string is declared outside this block because baseDirectory points into it until the
    // join is done.
    cwd = plat::WorkingFolder();
    baseDirectory = cwd.c_str();
  }
  if (!relativePath) relativePath = "";
  const size_t baseLength = std::strlen(baseDirectory);
  const bool addSep = baseLength == 0 || !IsSep(baseDirectory[baseLength - 1]);
  // Measured before parent steps are folded, since the unfolded join is written to out first.
  // "C:\g" and "a.nif" give 4 + 1 + 5 = 10, so out needs at least 11 bytes.
  const size_t total = baseLength + (addSep ? 1 : 0) + std::strlen(relativePath);
  if (outSize <= total) {
    out[0] = 0;
    return 0;
  }
  std::string joined(baseDirectory);
  if (addSep) joined += '\\';
  joined += relativePath;
  std::memcpy(out, joined.c_str(), joined.size() + 1);
  RemoveDotDots(out);
  return std::strlen(out);
}

size_t NiPath::ConvertToAbsolute(char* path, size_t size, const char* baseDirectory) {
  // Converts in a separate buffer, so path keeps its old text when the conversion fails or the
  // result does not fit.
  char work[524];
  const size_t n = ConvertToAbsolute(work, 522, path, baseDirectory);
  if (n == 0 || n >= size) return 0;
  std::memcpy(path, work, n + 1);
  return n;
}

size_t NiPath::ConvertToAbsolute(char* path, size_t size) {
  return ConvertToAbsolute(path, size, nullptr);
}

size_t NiPath::ConvertToRelative(char* out, size_t outSize, const char* absolutePath,
                                 const char* baseDirectory) {
  if (!out || !outSize || !absolutePath || !baseDirectory) return 0;
  const size_t length = std::strlen(absolutePath);
  if (length >= outSize || length >= NI_MAX_PATH || std::strlen(baseDirectory) >= NI_MAX_PATH)
    return 0;
  const size_t rootA = RootLength(absolutePath), rootB = RootLength(baseDirectory);
  // No relative path can lead from one drive or server to another.
  if (rootA != rootB || NiStrnicmp(absolutePath, baseDirectory, rootA) != 0) return 0;
  char a[NI_MAX_PATH + 1], b[NI_MAX_PATH + 1];
  CopyBounded(a, sizeof(a), absolutePath);
  CopyBounded(b, sizeof(b), baseDirectory);
  RemoveDotDots(a);
  RemoveDotDots(b);
  const std::vector<std::string> pa = Components(a + RootLength(a));
  const std::vector<std::string> pb = Components(b + RootLength(b));
  size_t common = 0;
  while (common < pa.size() && common < pb.size() &&
         NiStricmp(pa[common].c_str(), pb[common].c_str()) == 0)
    ++common;
  // For "C:\g\art\x.nif" seen from "C:\g\src", only "g" is common: one step up for "src", then the
  // rest, gives ".\..\art\x.nif".
  std::string result = ".\\";
  for (size_t i = common; i < pb.size(); ++i) result += "..\\";
  for (size_t i = common; i < pa.size(); ++i) {
    result += pa[i];
    if (i + 1 < pa.size()) result += '\\';
  }
  if (result.size() >= outSize) return 0;
  std::memcpy(out, result.c_str(), result.size() + 1);
  return result.size();
}

// --- Split names -------------------------------------------------------------------

NiFilename::NiFilename(const char* path) {
  if (!path) return;
  const char* p = path;
  if (IsLetter(p[0]) && p[1] == ':') {
    m_drive[0] = p[0];
    p += 2;
  }
  const char* lastSep = nullptr;
  for (const char* q = p; *q; ++q)
    if (IsSep(*q)) lastSep = q;
  const char* name = p;
  if (lastSep) {
    // The directory part keeps its final separator: "C:\a\b.c" splits into drive "C", directory
    // "\a\", name "b" and extension ".c".
    const size_t n = size_t(lastSep + 1 - p);
    std::string dir(p, n < sizeof(m_dir) ? n : sizeof(m_dir) - 1);
    CopyBounded(m_dir, sizeof(m_dir), dir.c_str());
    name = lastSep + 1;
  }
  // Searching from the name, not from the whole path, keeps a dot in a folder name from starting
  // the extension.
  const char* dot = std::strrchr(name, '.');
  if (dot) {
    std::string base(name, size_t(dot - name));
    CopyBounded(m_fname, sizeof(m_fname), base.c_str());
    CopyBounded(m_ext, sizeof(m_ext), dot);
  } else {
    CopyBounded(m_fname, sizeof(m_fname), name);
  }
}

void NiFilename::SetDir(const char* dir) { CopyBounded(m_dir, sizeof(m_dir), dir); }
void NiFilename::SetFilename(const char* name) { CopyBounded(m_fname, sizeof(m_fname), name); }
void NiFilename::SetExt(const char* ext) { CopyBounded(m_ext, sizeof(m_ext), ext); }
void NiFilename::SetPlatformSubDir(const char* subDir) {
  CopyBounded(m_subDir, sizeof(m_subDir), subDir);
}

bool NiFilename::GetFullPath(char* out, size_t size) const {
  if (!out || !size) return false;
  std::string s;
  if (m_drive[0]) {
    s += m_drive;
    s += ':';
  }
  if (m_dir[0]) {
    s += m_dir;
    // A directory set with or without a final separator gives the same result. The test on the
    // part also guarantees that back() has a character to look at.
    if (!IsSep(s.back())) s += '\\';
  }
  if (m_subDir[0]) {
    s += m_subDir;
    if (!IsSep(s.back())) s += '\\';
  }
  s += m_fname;
  if (m_ext[0]) {
    // The constructor stores the extension with its dot, but SetExt takes any text, so "nif" and
    // ".nif" both work.
    if (m_ext[0] != '.') s += '.';
    s += m_ext;
  }
  // A result that does not fit leaves out untouched rather than cut short.
  if (s.size() >= size) return false;
  std::memcpy(out, s.c_str(), s.size() + 1);
  return true;
}

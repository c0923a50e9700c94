/*
 * Builds candidate paths, one per successful call, with m_state remembering which comes next.
 * Setting the reference or base path does not rewind it, so Reset is needed before searching for
 * another file. The default folder is one static buffer shared by all search objects.
 */
#include "engine/core/ni_search_path.h"

#include <cstring>
#include <string>

namespace {
char g_defaultPath[NI_MAX_PATH];

void CopyStandardized(char* out, const char* text) {
  out[0] = 0;
  if (!text || !*text) return;
  size_t n = std::strlen(text);
  if (n > NI_MAX_PATH - 1) n = NI_MAX_PATH - 1;
  std::memcpy(out, text, n);
  out[n] = 0;
  NiPath::Standardize(out);
}

// Folders joined by backslashes, then the name.
std::string Join(std::initializer_list<const char*> parts) {
  std::string s;
  for (const char* p : parts) {
    // Empty parts add nothing, and a separator goes in only where one is missing: "data\", "" and
    // "a.tga" give "data\a.tga".
    if (!p || !*p) continue;
    if (!s.empty() && s.back() != '\\' && s.back() != '/') s += '\\';
    s += p;
  }
  return s;
}
}  // namespace

void NiFileSearchPath::SetReferencePath(const char* path) {
  CopyStandardized(m_referencePath, path);
}

void NiFileSearchPath::SetBasePath(const char* filePath) {
  m_basePath[0] = 0;
  if (!filePath || !*filePath) return;
  NiFilename name(filePath);
  name.SetFilename("");
  name.SetExt("");
  char folder[NI_MAX_PATH];
  if (name.GetFullPath(folder, sizeof folder)) CopyStandardized(m_basePath, folder);
}

bool NiFileSearchPath::GetNextSearchPath(char* out, size_t size) {
  if (!out || size == 0) return false;
  const NiFilename ref(m_referencePath);
  std::string bare = ref.GetFilename();
  if (ref.GetExt()[0]) bare += ref.GetExt();
  // A candidate too long for the buffer is passed over for the next one.
  for (;;) {
    std::string candidate;
    switch (m_state) {
      case 0:
        candidate = m_referencePath;
        break;
      case 1:
        candidate = bare;
        break;
      case 2:
        candidate = Join({m_basePath, ref.GetDir(), bare.c_str()});
        break;
      case 3:
        candidate = Join({m_basePath, bare.c_str()});
        break;
      case 4:
        // Returns without advancing the state, so a default folder set later is still tried by the
        // next call.
        if (!g_defaultPath[0]) return false;
        candidate = Join({g_defaultPath, bare.c_str()});
        break;
      default:
        return false;
    }
    // Advancing before the length test lets `continue` move on to the next place. The test is
    // strict to leave room for the terminating zero.
    ++m_state;
    if (candidate.size() >= size || candidate.size() >= NI_MAX_PATH) continue;
    std::memcpy(out, candidate.c_str(), candidate.size() + 1);
    NiPath::Standardize(out);
    return true;
  }
}

void NiFileSearchPath::SetDefaultPath(const char* folder) {
  CopyStandardized(g_defaultPath, folder);
}
const char* NiFileSearchPath::GetDefaultPath() { return g_defaultPath; }

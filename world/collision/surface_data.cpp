/*
 * Parses the surface text into a single instance made on first use. The first surfaceDataMgr()
 * call creates the object, reads the whole file into memory and passes it to Load, which goes
 * through three stages: an entry count, that many rows of six flags, then one class number per
 * surface type. Load sets `loaded` even when the text is empty, so a file that could not be opened
 * is not tried again until Release drops the instance.
 */
#include "world/collision/surface_data.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/core/file_mgr.h"
#include "platform/log.h"

namespace {

std::unique_ptr<SurfaceDataMgr> g_mgr;

// The line with its leading blanks skipped; null for a line that is then
// empty or a comment.
const char* Counted(const char* line) {
  while (*line == '\t' || *line == '\n' || *line == '\r' || *line == ' ') ++line;
  return (*line == '\0' || *line == '#') ? nullptr : line;
}

}  // namespace

void SurfaceDataMgr::Load(const char* text, uint32_t size) {
  properties.clear();
  std::memset(classes, 0, sizeof classes);
  uint32_t position = 0;
  char line[256];
  int32_t stage = 0;  // 0 count, 1 properties, 2 classes
  int32_t count = 0, read = 0, classIndex = 0;
  // Lines after the last class are ignored; if the text ends early, the remaining classes keep the
  // 0 set above.
  while (classIndex < kSurfaceCount && ReadLineFromMemory(reinterpret_cast<const uint8_t*>(text),
                                                          size, &position, line, sizeof line)) {
    const char* l = Counted(line);
    if (!l) continue;
    if (stage == 0) {
      if (std::sscanf(l, "%d", &count) != 1) count = 0;
      if (count < 0 || count > kSurfaceDataMaxEntries) {
        plat::Log("SURFDATA.DAT: entry count %d refused", count);
        count = 0;
      }
      properties.assign(static_cast<size_t>(count), 0);
      stage = count > 0 ? 1 : 2;
    } else if (stage == 1) {
      // Numbers missing from a short row stay 0 and leave their bits clear. A row "1 0 1 0 0 0"
      // sets bits 0 and 2, giving 5.
      int v[6] = {};
      std::sscanf(l, "%d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
      int32_t bits = 0;
      for (int k = 0; k < 6; ++k)
        if (v[k] != 0) bits |= 1 << k;
      properties[static_cast<size_t>(read)] = bits;
      if (++read == count) stage = 2;
    } else {
      int v = 0;
      std::sscanf(l, "%d", &v);
      classes[classIndex++] = static_cast<uint8_t>(v);
    }
  }
  loaded = 1;
}

SurfaceDataMgr* SurfaceDataMgr::surfaceDataMgr() {
  if (!g_mgr) g_mgr = std::make_unique<SurfaceDataMgr>();
  if (!g_mgr->loaded) {
    std::vector<char> text;
    if (FileHandle f = FileOpen("CONFIG\\Dat\\SURFDATA.DAT", "rb")) {
      char buffer[4096];
      uint32_t n = 0;
      while ((n = FileRead(f, buffer, sizeof buffer)) > 0)
        text.insert(text.end(), buffer, buffer + n);
      FileClose(f);
    }
    g_mgr->Load(text.data(), static_cast<uint32_t>(text.size()));
  }
  return g_mgr.get();
}

void SurfaceDataMgr::Initialise() { surfaceDataMgr(); }

void SurfaceDataMgr::Shutdown() { Release(); }

void SurfaceDataMgr::Release() { g_mgr.reset(); }

#include "app/prop_hierarchies.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "anim/am_manager.h"
#include "app/core/file_buffer.h"
#include "app/core/file_mgr.h"
#include "app/game.h"
#include "platform/log.h"
#include "world/streaming/streaming.h"

namespace {
uint8_t g_sharedFileBuffer[kSharedFileBufferSize];

constexpr int kPropGroupBase = kStandardHierarchyCount;
const char kPropHierarchyList[] = "Config\\Dat\\PropHXDs.dat";
const char kPropHierarchyData[] = "Anim\\hxds.dat";

// A data file opened through the file layer, or null with nothing logged
// when it is missing (a missing data file makes its loader do nothing).
FileHandle OpenData(const char* name) { return FileOpen(name, "rb"); }

// Reads one line of at most 127 characters; a longer line comes back in
// 127-character pieces, each read as a line of its own. The line keeps its
// end, as the loaders expect.
bool ReadLine128(FileHandle f, char (&line)[128]) {
  line[0] = 0;
  size_t n = 0;
  while (n < sizeof line - 1) {
    char c;
    if (FileRead(f, &c, 1) != 1) break;
    line[n++] = c;
    if (c == '\n') break;
  }
  line[n] = 0;
  return n > 0;
}

void TrimLineEnd(char* s) {
  size_t n = std::strlen(s);
  while (n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r' || s[n - 1] == ' ' || s[n - 1] == '\t'))
    s[--n] = 0;
}

// Memory source over the shared file buffer, past its first 4 bytes.
struct MemorySource {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

MemorySource LoadPropHierarchyData() {
  MemorySource src;
  FileHandle f = OpenData(kPropHierarchyData);
  if (!f) return src;
  const size_t got = FileRead(f, g_sharedFileBuffer, sizeof g_sharedFileBuffer);
  uint8_t probe;
  if (got == sizeof g_sharedFileBuffer && FileRead(f, &probe, 1) != 0) {
    plat::Log("%s: larger than the %u-byte file buffer; prop hierarchies not loaded",
              kPropHierarchyData, kSharedFileBufferSize);
    FileClose(f);
    return src;
  }
  FileClose(f);
  if (got < 4) {
    plat::Log("%s: %zu bytes, too short", kPropHierarchyData, got);
    return src;
  }
  src.data = g_sharedFileBuffer + 4;
  src.size = got - 4;
  return src;
}
}  // namespace

int ReadPropHierarchyCount() {
  FileHandle f = OpenData(kPropHierarchyList);
  if (!f) return 0;
  char line[128] = {};
  int n = 0;
  if (ReadLine128(f, line)) {
    char* end = nullptr;
    long v = std::strtol(line, &end, 10);
    if (end == line || v < 0 || v > 10000) {
      plat::Log("%s: bad hierarchy count '%.20s'; no prop hierarchies", kPropHierarchyList, line);
      v = 0;
    }
    n = static_cast<int>(v);
  }
  FileClose(f);
  return n;
}

void LoadPropHierarchies(int count) {
  MemorySource src = LoadPropHierarchyData();
  FileHandle f = OpenData(kPropHierarchyList);
  if (!f) return;
  // One stream over the data: each hierarchy is read where the last ended.
  CDataBlock block{const_cast<uint8_t*>(src.data), static_cast<uint32_t>(src.size)};
  CDataStream* stream =
      src.data ? CDataStream::Open(CDataStream::kKindMemory, CDataStream::kModeRead, &block)
               : nullptr;
  char line[128];
  bool first = true;
  int group = kPropGroupBase;
  while (ReadLine128(f, line)) {
    if (first) {
      first = false;
      continue;
    }
    if (line[0] == '\t' || line[0] == '\n' || line[0] == '#') continue;
    TrimLineEnd(line);
    if (line[0] == 0 || line[0] == '\r') continue;
    if (group >= kPropGroupBase + count) {
      plat::Log("%s: more hierarchies than its count %d; the rest are ignored", kPropHierarchyList,
                count);
      break;
    }
    AM_Hierarchy* package = nullptr;
    if (AM_Manager::LoadHierarchy(true, line, &package, stream) == 0)
      CStreaming::RegisterAnimPackage(package, group);
    ++group;
  }
  FileClose(f);
  if (stream) CDataStream::Close(stream);
}

/*
 * Supplies small services to the effect library: a shared message buffer, owned strings, raw
 * stream transfers, path splitting and a cache of extra data. A message is either formatted at
 * once or kept as a format and three words until it is read, and both ways end in the same buffer.
 * The cache is filled through AddEntry, rewound, then read with GetNextEntry in the same order,
 * since one cursor per row serves both.
 */
#include "engine/dx9/ni_d3d_shader_library.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_memory.h"

NiImplementRTTI(NiSCMExtraData, NiExtraData);

NiD3DShaderLibrary::NiD3DShaderLibrary(const char* name) : NiShaderLibrary(name) {}

NiD3DShaderLibrary::~NiD3DShaderLibrary() { SetShaderLibraryDesc(nullptr); }

namespace {
bool g_bMessages = true;
char g_acMessage[1024];
// A note made on every draw keeps its words and is written out only when
// read: no piece longer than the buffer could change what fits in it.
const char* g_pcLaterFormat = nullptr;
char g_aacLaterWords[3][sizeof g_acMessage];

// Copies at most 1,023 characters and ends the copy with a zero. A null word becomes empty text,
// so the later formatting gets no null for a %s.
void KeepWord(char* to, const char* word) {
  const size_t length = word ? strnlen(word, sizeof g_acMessage - 1) : 0;
  if (length) std::memcpy(to, word, length);
  to[length] = '\0';
}
}  // namespace

void NiD3DXEffectMessage(const char* format, ...) {
  if (!g_bMessages || !format) return;
  // Drops a pending note; left in place, it would be formatted over this newer text at the next
  // read.
  g_pcLaterFormat = nullptr;
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_acMessage, sizeof g_acMessage, format, args);
  va_end(args);
}

void NiD3DXEffectMessageLater(const char* format, const char* first, const char* second,
                              const char* third) {
  if (!g_bMessages || !format) return;
  g_pcLaterFormat = format;
  KeepWord(g_aacLaterWords[0], first);
  KeepWord(g_aacLaterWords[1], second);
  KeepWord(g_aacLaterWords[2], third);
}

void NiD3DXEffectSetMessages(bool on) { g_bMessages = on; }
const char* NiD3DXEffectGetLastMessage() {
  if (g_pcLaterFormat) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(g_acMessage, sizeof g_acMessage, g_pcLaterFormat, g_aacLaterWords[0],
                  g_aacLaterWords[1], g_aacLaterWords[2]);
#pragma GCC diagnostic pop
    // Formatting happens once per pending note, so a second read returns the buffer as it stands.
    g_pcLaterFormat = nullptr;
  }
  return g_acMessage;
}

// The caller keeps the returned capacity for the next call. With 16 held, a 14-character text is
// copied in place and 16 comes back; a 15-character one needs all 16, fails the strict comparison
// and gets a new buffer.
uint32_t SetString(char*& holder, uint32_t capacity, const char* text) {
  if (!text || !*text) {
    NiMemFree(holder);
    holder = nullptr;
    return 0;
  }
  const size_t length = std::strlen(text);
  if (holder && length + 1 < capacity) {
    std::memcpy(holder, text, length + 1);
    return capacity;
  }
  NiMemFree(holder);
  holder = static_cast<char*>(NiMemAlloc(length + 1));
  std::memcpy(holder, text, length + 1);
  return uint32_t(length + 1);
}

uint32_t NiStreamReadRaw(NiBinaryStream& stream, void* buffer, uint32_t count) {
  return stream.Read(buffer, count);
}

uint32_t NiStreamWriteRaw(NiBinaryStream& stream, const void* buffer, uint32_t count) {
  return stream.Write(buffer, count);
}

void CopyMatrix4(const float* source, float* destination) {
  std::memmove(destination, source, 16 * sizeof(float));
}

NiSCMExtraData::NiSCMExtraData(const NiFixedString& name, uint32_t vertexCapacity,
                               uint32_t pixelCapacity, uint32_t spareCapacity) {
  SetName(name);
  const uint32_t capacities[ROW_COUNT] = {vertexCapacity, pixelCapacity, spareCapacity};
  for (uint32_t r = 0; r < ROW_COUNT; ++r) {
    m_akRows[r].capacity = capacities[r];
    if (capacities[r]) m_akRows[r].pairs = new Pair[capacities[r]];
  }
}

NiSCMExtraData::~NiSCMExtraData() {
  for (Row& row : m_akRows) delete[] row.pairs;
}

void NiSCMExtraData::AddEntry(uint32_t reg, uint32_t pass, uint32_t row, NiExtraData* extra,
                              bool global) {
  if (row >= ROW_COUNT) return;
  Row& r = m_akRows[row];
  if (r.cursor >= r.capacity) return;
  r.pairs[r.cursor].key = MakeKey(reg, pass, global);
  r.pairs[r.cursor].extra = extra;
  ++r.cursor;
  // Writing after a rewind replaces old pairs, so the count rises only when the cursor passes it.
  if (r.cursor > r.count) r.count = r.cursor;
}

NiExtraData* NiSCMExtraData::GetNextEntry(uint32_t reg, uint32_t pass, uint32_t row, bool global) {
  if (row >= ROW_COUNT) return nullptr;
  Row& r = m_akRows[row];
  // A mismatch leaves the cursor where it is, so a lookup out of filling order returns null and
  // the next matching one still succeeds. Register 5 in pass 2 has the key 0x20005, and as a
  // global entry 0xFF0005.
  if (r.cursor >= r.count || r.pairs[r.cursor].key != MakeKey(reg, pass, global)) return nullptr;
  return r.pairs[r.cursor++].extra;
}

void NiSCMExtraData::Rewind() {
  for (Row& row : m_akRows) row.cursor = 0;
}

namespace {
bool IsSep(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
void CopyBounded(char* out, size_t size, const std::string& text) {
  if (!out || !size) return;
  const size_t n = text.size() < size ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}
}  // namespace

// The last separator ends the directory and the last dot after it starts the extension:
// C:/fx/water.v2.fx gives C:, /fx/, water.v2 and .fx. A dot in a folder name does not count.
bool NiPath::SplitPath(const char* path, char* drive, char* directory, char* fileName,
                       char* extension) {
  if (!path) path = "";
  const size_t start = IsLetter(path[0]) && path[1] == ':' ? 2 : 0;
  CopyBounded(drive, 3, std::string(path, start));
  const char* name = path + start;
  for (const char* c = name; *c; ++c)
    if (IsSep(*c)) name = c + 1;
  CopyBounded(directory, 260, std::string(path + start, name));
  const char* dot = std::strrchr(name, '.');
  if (!dot) dot = name + std::strlen(name);
  CopyBounded(fileName, 260, std::string(name, dot));
  CopyBounded(extension, 256, std::string(dot));
  return true;
}

bool NiPath::GetExtension(const char* path, char* out, size_t outSize) {
  char ext[256];
  SplitPath(path, nullptr, nullptr, nullptr, ext);
  CopyBounded(out, outSize, ext);
  return true;
}

bool NiPath::GetBaseName(const char* path, char* out, size_t outSize) {
  char name[260];
  SplitPath(path, nullptr, nullptr, name, nullptr);
  const size_t n = std::strlen(name);
  if (!out || n + 1 > outSize) return false;
  std::memcpy(out, name, n + 1);
  return true;
}

/*
 * Supplies loaders with whole files held in memory, streams that read from either an open file or
 * a memory block, and data lines with commas blanked; it also fills and empties a table of name
 * slots. Memory reads copy what is left and advance a position, so running out shows as a short
 * count. Both data-line readers share g_lineBuffer, so their use has to stay on one thread at a
 * time. Names are registered first, then a pool is installed, and only then can CreateFixedNames
 * fill the slots.
 */
#include "app/core/file_buffer.h"

#include <cstring>
#include <new>

#include "platform/log.h"

bool CFileBuffer::LoadFile(const char* name) {
  // The members are set again only after every byte has arrived, so each failure return below
  // leaves an empty buffer rather than the previous file.
  Free();
  FileHandle file = FileOpen(name, "rb");
  if (!file) return false;
  int64_t length = -1;
  if (FileSeek(file, 0, kFileSeekEnd)) length = FileTell(file);
  // The length is still -1 if the seek to the end failed, so this one test covers a failed seek, a
  // failed tell and an empty file. The upper limit also keeps the cast to 32 bits lossless.
  if (length <= 0 || length > INT32_MAX || !FileSeek(file, 0, kFileSeekStart)) {
    if (length > INT32_MAX) plat::Log("file: '%s' is too large to load whole", name);
    FileClose(file);
    return false;
  }
  uint32_t bytes = static_cast<uint32_t>(length);
  uint8_t* block = new (std::nothrow) uint8_t[bytes];
  if (!block) {
    plat::Log("file: no memory to load '%s' (%u bytes)", name, bytes);
    FileClose(file);
    return false;
  }
  uint32_t got = FileRead(file, block, bytes);
  FileClose(file);
  if (got != bytes) {
    // A half-loaded file is no use to any reader.
    plat::Log("file: short read of '%s' (%u of %u bytes)", name, got, bytes);
    delete[] block;
    return false;
  }
  data = block;
  size = bytes;
  position = 0;
  return true;
}

uint32_t CFileBuffer::Read(void* buffer, uint32_t length) {
  if (!buffer || !data || position >= size) return 0;
  // Subtracting first avoids an overflow in position + length. With size 10, position 7 and length
  // 5, three bytes are copied.
  uint32_t n = size - position;
  if (length < n) n = length;
  memcpy(buffer, data + position, n);
  position += n;
  return n;
}

bool CFileBuffer::ReadLine(char* buffer, uint32_t bufferSize) {
  return ReadLineFromMemory(data, size, &position, buffer, bufferSize);
}

void CFileBuffer::Free() {
  delete[] data;
  data = nullptr;
  size = 0;
  position = 0;
}

CDataStream* CDataStream::Open(int kind, int mode, const void* source) {
  if (kind == kKindFile) {
    // Opening with "w" truncates, so any mode other than kModeRead empties an existing file.
    FileHandle file = FileOpen(static_cast<const char*>(source), mode == kModeRead ? "r" : "w");
    if (!file) return nullptr;
    CDataStream* stream = new (std::nothrow) CDataStream;
    if (!stream) {
      FileClose(file);
      return nullptr;
    }
    stream->file = file;
    stream->mode = mode;
    return stream;
  }
  if (kind == kKindMemory) {
    if (!source || mode == 3) return nullptr;
    const CDataBlock* block = static_cast<const CDataBlock*>(source);
    CDataStream* stream = new (std::nothrow) CDataStream;
    if (!stream) return nullptr;
    stream->data = block->data;
    // A block without data counts as empty whatever size it states.
    stream->size = block->data ? block->size : 0;
    stream->mode = mode;
    return stream;
  }
  return nullptr;
}

bool CDataStream::Close(CDataStream* stream, CDataBlock* out) {
  // The block is copied out before the record that holds its address is deleted.
  if (out) {
    out->data = stream ? stream->data : nullptr;
    out->size = stream ? stream->size : 0;
  }
  if (!stream) return true;
  if (stream->file) FileClose(stream->file);
  delete stream;
  return true;
}

uint32_t ReadFileOrMemory(CDataStream* stream, void* destination, uint32_t size) {
  if (!stream || !destination) return 0;
  // FileReadItems returns bytes, not items, so both branches report in the same unit.
  if (stream->file) return FileReadItems(destination, size, 1, stream->file);
  if (!stream->data || stream->position >= stream->size) return 0;
  uint32_t n = stream->size - stream->position;
  if (size < n) n = size;
  memcpy(destination, stream->data + stream->position, n);
  stream->position += n;
  return n;
}

// The table is filled by static initialisers of other files, so it relies
// only on zero initialisation; the first registration clears it.
namespace {
struct FixedNameEntry {
  const char** slot;
  const char* name;
};
FixedNameEntry g_fixedNames[kMaxFixedNames];
int g_fixedNameCount;
bool g_fixedNamesStarted;
FixedNamePool g_pool;
}  // namespace

void SetFixedNamePool(const FixedNamePool& pool) { g_pool = pool; }

// Forgets the registrations but leaves the slots as they are; ReleaseFixedNames can no longer
// reach a slot registered before this call.
void ClearFixedNameTable() {
  for (FixedNameEntry& e : g_fixedNames) e = FixedNameEntry{};
  g_fixedNameCount = 0;
  g_fixedNamesStarted = true;
}

int RegisterFixedName(const char** slot, const char* name) {
  if (!g_fixedNamesStarted) ClearFixedNameTable();
  if (!slot || !name) return -1;
  if (g_fixedNameCount >= kMaxFixedNames) {
    plat::Log("names: fixed-name table full, '%s' not registered", name);
    return -1;
  }
  g_fixedNames[g_fixedNameCount] = FixedNameEntry{slot, name};
  return g_fixedNameCount++;
}

int GetFixedNameCount() { return g_fixedNameCount; }

void CreateFixedNames() {
  for (int i = 0; i < g_fixedNameCount; ++i) {
    FixedNameEntry& e = g_fixedNames[i];
    // Skipping a slot that already holds its text means a repeated call takes no second reference.
    if (*e.slot && strcmp(*e.slot, e.name) == 0) continue;
    if (!g_pool.add) {
      plat::Log("names: no shared-name pool; fixed names not created");
      return;
    }
    // The slot gets its new name before the old one is released, so it does not point at a
    // released entry in between.
    const char* old = *e.slot;
    *e.slot = g_pool.add(e.name);
    if (old && g_pool.remove) g_pool.remove(old);
  }
}

void ReleaseFixedNames() {
  for (int i = 0; i < g_fixedNameCount; ++i) {
    FixedNameEntry& e = g_fixedNames[i];
    const char* old = *e.slot;
    *e.slot = nullptr;
    if (old && g_pool.remove) g_pool.remove(old);
  }
}

// --- Data lines ------------------------------------------------------------------

namespace {
char g_lineBuffer[kDataLineSize];

// Control characters, bytes of 128 or more (negative as signed characters)
// and commas read as blanks.
void Blank(char* p) {
  // The cast to int8_t gives the same result whether plain char is signed or not: byte 200 becomes
  // -56 and is blanked.
  for (; *p; ++p)
    if (static_cast<int8_t>(*p) < ' ' || *p == ',') *p = ' ';
}

char* SkipBlanks(char* p) {
  while (*p && static_cast<int8_t>(*p) <= ' ') ++p;
  return p;
}
}  // namespace

char* ReadDataLine(FileHandle file) {
  std::memset(g_lineBuffer, 0, sizeof g_lineBuffer);
  if (!FileReadLine(file, g_lineBuffer, sizeof g_lineBuffer)) return nullptr;
  Blank(g_lineBuffer);
  return SkipBlanks(g_lineBuffer);
}

char* ReadDataLineFromBuffer(const char* text, uint32_t bytesLeft, uint32_t* consumed) {
  uint32_t n = bytesLeft < kDataLineSize ? bytesLeft : kDataLineSize;
  if (!text) n = 0;
  if (n) std::memcpy(g_lineBuffer, text, n);
  uint32_t i = 0, used = 0;
  for (;; ++i) {
    // A line that fills the buffer is cut short so its terminator fits.
    if (i >= n || i == kDataLineSize - 1) {
      used = i;
      break;
    }
    const char c = g_lineBuffer[i];
    // A zero byte ends the line as well, and is consumed with it.
    if (c == 0) {
      used = i + 1;
      break;
    }
    if (c == '\r' || c == '\n') {
      used = i + 1;
      // Only CR followed by LF counts as one line end: "ab\r\n" consumes 4 bytes. Two LFs are two
      // ends here, so a blank line survives, whereas ReadLineFromMemory swallows the second.
      if (c == '\r' && i + 1 < n && g_lineBuffer[i + 1] == '\n') used = i + 2;
      break;
    }
    if (static_cast<int8_t>(c) < ' ' || c == ',') g_lineBuffer[i] = ' ';
  }
  g_lineBuffer[i] = 0;
  if (consumed) *consumed = used;
  return SkipBlanks(g_lineBuffer);
}

char* CFileBuffer::ReadDataLine() {
  // At the end of the data the result is an empty string, not null, so a loop must compare
  // position with size to know when to stop.
  const uint32_t left = position < size ? size - position : 0;
  uint32_t used = 0;
  char* line = ReadDataLineFromBuffer(reinterpret_cast<const char*>(data) + (data ? position : 0),
                                      left, &used);
  position += used < left ? used : left;
  return line;
}

/*
 * Parses the surface effect text into one flat array of effect ids and answers look-ups in it.
 * Read clears the earlier state, then runs the section parser four times over one shared read
 * position. The first header found fixes the columns and allocates the array, and the rows after
 * it fill it in. Names are turned into ids while the rows are read, so the finder has to be set
 * before loading.
 */
#include "world/entities/surface_effect_table.h"

#include <cstring>
#include <new>

#include "app/core/file_buffer.h"
#include "app/core/name_hash.h"
#include "platform/log.h"

namespace {

struct Table {
  int32_t nameKeys[kSurfaceEffectColumnsMax] = {};
  int32_t nameCount = 0;
  bool headerRead = false;
  uint16_t* table = nullptr;  // nameCount x 268 entries
  int32_t rowCounter = 0;
  int32_t section = 0;
};
Table g;
uint16_t (*g_find)(const char*) = nullptr;

// A data line: tabs, control characters and commas become blanks, leading
// blanks are skipped, and the line is cut at 349 characters.
bool ReadDataLine(const uint8_t* data, uint32_t size, uint32_t& pos,
                  char (&line)[kSurfaceEffectLineMax + 1], uint32_t& length) {
  if (pos >= size) return false;
  length = 0;
  bool leading = true;
  while (pos < size && data[pos] != '\n' && data[pos] != '\r') {
    char c = static_cast<char>(data[pos++]);
    if (c == ',' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    if (leading && c == ' ') continue;
    leading = false;
    // Characters past the limit are still consumed, so the next read starts on the next line.
    if (length < kSurfaceEffectLineMax) line[length++] = c;
  }
  // Takes a carriage return and line feed pair as one line end, and either of them alone too.
  if (pos < size && data[pos] == '\r') ++pos;
  if (pos < size && data[pos] == '\n') ++pos;
  line[length] = '\0';
  return true;
}

// The field at `pos` (up to the next blank), never past the line's end; the
// next field begins one character after it. False when no field is left.
bool NextField(const char* line, uint32_t length, uint32_t& pos, char* field, uint32_t capacity) {
  if (pos >= length) return false;
  uint32_t n = 0;
  while (pos + n < length && line[pos + n] != ' ') ++n;
  const uint32_t kept = n < capacity - 1 ? n : capacity - 1;
  std::memcpy(field, line + pos, kept);
  field[kept] = '\0';
  // Skips a single blank, so two blanks in a row give an empty field that still takes up a column.
  pos += n + 1;
  return true;
}

void ReadHeader(const char* line, uint32_t length) {
  char field[kSurfaceEffectLineMax + 1];
  uint32_t pos = 0;
  // The first field labels the line and is not a column.
  NextField(line, length, pos, field, sizeof field);
  if (g.headerRead) return;  // later headers change no column
  g.headerRead = true;
  while (NextField(line, length, pos, field, sizeof field)) {
    if (g.nameCount == kSurfaceEffectColumnsMax) {
      plat::Log("%s: the header names more than %d effects; the rest are ignored",
                kSurfaceEffectFile, kSurfaceEffectColumnsMax);
      break;
    }
    g.nameKeys[g.nameCount++] = static_cast<int32_t>(ComputeNameHash(field));
  }
  if (g.nameCount == 0) return;
  const size_t entries =
      static_cast<size_t>(g.nameCount) * kSurfaceEffectRows * kSurfaceEffectSections;
  g.table = new (std::nothrow) uint16_t[entries];
  if (!g.table) {
    plat::Log("%s: no memory for the table", kSurfaceEffectFile);
    // With no columns, rows store nothing and look-ups give no effect.
    g.nameCount = 0;
    return;
  }
  // Rows and columns the data never reaches keep this value.
  for (size_t i = 0; i < entries; ++i) g.table[i] = kSurfaceEffectNone;
}

void ReadRow(const char* line, uint32_t length) {
  char field[kSurfaceEffectLineMax + 1];
  uint32_t pos = 0;
  NextField(line, length, pos, field, sizeof field);
  if (g.table && g.rowCounter < kSurfaceEffectRows) {
    for (int32_t c = 0; c < g.nameCount; ++c) {
      // A short row leaves its missing columns without an effect.
      if (!NextField(line, length, pos, field, sizeof field)) break;
      if (field[0] == '\0' || std::strcmp(field, "NONE") == 0) continue;
      // With 10 columns, section 1, row 2, column 3 lands at 3 + (1 * 67 + 2) * 10 = 693.
      const size_t at =
          static_cast<size_t>(c) +
          static_cast<size_t>(g.section * kSurfaceEffectRows + g.rowCounter) * g.nameCount;
      g.table[at] = g_find ? g_find(field) : kSurfaceEffectNone;
    }
  }
  // Counts even when nothing was stored, because the count is what ends the section.
  ++g.rowCounter;
}

void ReadSection(const uint8_t* data, uint32_t size, uint32_t& pos) {
  g.rowCounter = 0;
  if (pos >= size) return;
  // Each section has its own header line to step over, while g.headerRead stays set for the whole
  // file.
  bool headerSeen = false;
  char line[kSurfaceEffectLineMax + 1];
  uint32_t length = 0;
  while (ReadDataLine(data, size, pos, line, length)) {
    // Tested after the read, so the line following the 67th row is used up whatever it holds.
    if (g.rowCounter >= kSurfaceEffectRows) break;  // the separator line is dropped
    if (length != 0 && line[0] != '#') {
      if (!headerSeen) {
        headerSeen = true;
        ReadHeader(line, length);
      } else {
        ReadRow(line, length);
      }
    }
    if (pos >= size) break;
  }
}

}  // namespace

void SetSurfaceEffectFinder(uint16_t (*findDefinition)(const char* name)) {
  g_find = findDefinition;
}

void CSurfaceEffectTable::ResetState() {
  // Freed before the assignment below overwrites the only pointer to it. g_find is outside the
  // struct and survives.
  delete[] g.table;
  g = Table{};
}

void CSurfaceEffectTable::Read(const uint8_t* data, uint32_t size) {
  ResetState();
  g.rowCounter = 0;
  uint32_t pos = 0;
  for (int32_t s = 0; s < kSurfaceEffectSections; ++s) {
    g.section = s;
    // Null data counts as empty, whatever size was passed.
    ReadSection(data, data ? size : 0, pos);
  }
}

void CSurfaceEffectTable::Load() {
  CFileBuffer file;
  file.LoadFile(kSurfaceEffectFile);  // a missing file reads as empty
  Read(file.data, file.size);
}

void CSurfaceEffectTable::Release() { ResetState(); }

bool CSurfaceEffectTable::HasEffectName(int32_t nameKey) {
  for (int32_t i = 0; i < g.nameCount; ++i)
    if (g.nameKeys[i] == nameKey) return true;
  return false;
}

int32_t CSurfaceEffectTable::GetNameCount() { return g.nameCount; }
int32_t CSurfaceEffectTable::GetNameKey(int32_t column) {
  return column >= 0 && column < g.nameCount ? g.nameKeys[column] : 0;
}

uint16_t CSurfaceEffectTable::GetEffect(int32_t section, int32_t row, int32_t column) {
  if (!g.table || section < 0 || section >= kSurfaceEffectSections || row < 0 ||
      row >= kSurfaceEffectRows || column < 0 || column >= g.nameCount)
    return kSurfaceEffectNone;
  return g.table[column + (section * kSurfaceEffectRows + row) * g.nameCount];
}

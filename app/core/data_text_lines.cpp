/*
 * Walks a text buffer by the caller's `pos`, copying each line into a fixed buffer with separators
 * turned to blanks.
 */
#include "app/core/data_text_lines.h"

bool NextDataTextLine(const char* text, uint32_t size, uint32_t& pos, DataTextLine& line) {
  if (pos >= size) return false;
  uint32_t n = 0;
  while (pos < size && text[pos] != '\r' && text[pos] != '\n') {
    const char c = text[pos++];
    // Bytes past the limit are still consumed, so a long line's tail is dropped, not returned as
    // another line.
    if (n < kDataLineSize) line[n++] = (static_cast<uint8_t>(c) < ' ' || c == ',') ? ' ' : c;
  }
  // CR, LF or the pair ends one line.
  if (pos < size && text[pos] == '\r') ++pos;
  if (pos < size && text[pos] == '\n') ++pos;
  line[n] = 0;
  return true;
}

const char* NextDataLine(const char* text, uint32_t size, uint32_t& pos, DataTextLine& line) {
  while (NextDataTextLine(text, size, pos, line)) {
    const char* p = line;
    while (*p == ' ') ++p;
    if (*p && *p != '#') return p;
  }
  return nullptr;
}

#pragma once
// Description lines: each function makes one line in a new engine-allocated
// buffer, formatted with truncation to the buffer's size.
#include <cstdint>

#include "engine/core/ni_containers.h"

// Owns its lines and frees them with NiMemFree.
class NiViewerStringsArray {
 public:
  NiViewerStringsArray() = default;
  ~NiViewerStringsArray();
  NiViewerStringsArray(const NiViewerStringsArray&) = delete;
  NiViewerStringsArray& operator=(const NiViewerStringsArray&) = delete;
  void Add(char* line);
  uint32_t GetSize() const { return m_lines.size(); }
  const char* GetAt(uint32_t i) const { return i < m_lines.size() ? m_lines[i] : nullptr; }

 private:
  NiVector<char*> m_lines;
};

char* NiMakeViewerHeader(const char* className);
char* NiMakeViewerBool(const char* label, bool value);
char* NiMakeViewerByte(const char* label, uint8_t value);
char* NiMakeViewerUShort(const char* label, uint16_t value);
char* NiMakeViewerInt(const char* label, int32_t value);
char* NiMakeViewerUInt(const char* label, uint32_t value);
char* NiMakeViewerFloat(const char* label, float value);
char* NiMakeViewerPointer(const char* label, const void* address);
char* NiMakeViewerText(const char* label, const char* text);
// A line in any format, sized for its text (for the types of other classes).
char* NiMakeViewerFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

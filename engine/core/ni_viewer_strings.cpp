/*
 * Builds one-line text descriptions of values and collects them in an array that owns them. The
 * makers for single values work out a buffer size from the label and the widest value, then let
 * Print allocate and format; NiMakeViewerFormatted measures its text first instead. A line belongs
 * to the caller until Add takes it.
 */
#include "engine/core/ni_viewer_strings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
size_t Len(const char* s) { return s ? std::strlen(s) : 0; }

char* Print(size_t size, const char* format, ...) __attribute__((format(printf, 2, 3)));
char* Print(size_t size, const char* format, ...) {
  auto* out = static_cast<char*>(NiMemAlloc(size));
  if (!out) return nullptr;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(out, size, format, args);
  va_end(args);
  // The buffer's contents are not to be relied on after a formatting error, so it becomes an empty
  // line.
  if (n < 0) out[0] = 0;
  return out;
}
const char* Safe(const char* s) { return s ? s : ""; }
}  // namespace

NiViewerStringsArray::~NiViewerStringsArray() {
  for (char* line : m_lines) NiMemFree(line);
}

void NiViewerStringsArray::Add(char* line) {
  // Ownership passes in even on failure: a line that cannot be stored is freed, and a null from a
  // failed allocation is skipped.
  if (line && !m_lines.push_back(line)) NiMemFree(line);
}

char* NiMakeViewerHeader(const char* className) {
  return Print(Len(className) + 9, "--- %s ---", Safe(className));
}
char* NiMakeViewerBool(const char* label, bool value) {
  return Print(Len(label) + 9, value ? "%s = true" : "%s = false", Safe(label));
}
char* NiMakeViewerByte(const char* label, uint8_t value) {
  return Print(Len(label) + 7, "%s = %u", Safe(label), unsigned(value));
}
char* NiMakeViewerUShort(const char* label, uint16_t value) {
  return Print(Len(label) + 9, "%s = %hu", Safe(label), value);
}
char* NiMakeViewerInt(const char* label, int32_t value) {
  // Room for " = ", the 11 characters of -2147483648 and the terminator: 3 + 11 + 1 = 15.
  return Print(Len(label) + 15, "%s = %d", Safe(label), value);
}
char* NiMakeViewerUInt(const char* label, uint32_t value) {
  return Print(Len(label) + 14, "%s = %u", Safe(label), value);
}
char* NiMakeViewerFloat(const char* label, float value) {
  return Print(Len(label) + 20, "%s = %g", Safe(label), double(value));
}
char* NiMakeViewerPointer(const char* label, const void* address) {
  // A 64-bit address needs more room than the 32-bit original gave it.
  return Print(Len(label) + 4 + 2 * sizeof(void*) + 3, "%s = %p", Safe(label), address);
}
char* NiMakeViewerText(const char* label, const char* text) {
  if (!text) return Print(Len(label) + 8, "%s = NULL", Safe(label));
  return Print(Len(label) + Len(text) + 4, "%s = %s", Safe(label), text);
}

char* NiMakeViewerFormatted(const char* format, ...) {
  va_list args, copy;
  va_start(args, format);
  va_copy(copy, args);
  // Measuring uses up a va_list, so it runs on the copy and leaves args for the second pass.
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  char* out = nullptr;
  if (n >= 0 && (out = static_cast<char*>(NiMemAlloc(size_t(n) + 1))))
    std::vsnprintf(out, size_t(n) + 1, format, args);
  va_end(args);
  return out;
}

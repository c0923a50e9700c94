/*
 * Messages are built in a stack buffer from a fixed prefix and a printf-style detail, closed with
 * a newline by Compose, and then copied into static buffers. The getters return pointers to those
 * buffers, so the text behind a pointer changes with the next report. Warnings are stored at any
 * time, errors only between NiD3D10CreateErrorRecord and NiD3D10DestroyErrorRecord. All state is
 * in plain globals without a lock.
 */
#include "engine/d3d10/ni_d3d10_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct ErrorRecord {
  uint32_t code = 0;
  char text[1024] = {};  // room kept for the error's text; left zero
};

std::unique_ptr<ErrorRecord> g_record;
char g_lastError[256] = {};
char g_lastWarning[1024] = {};
uint32_t g_warnings = 0;

// Indexed by NiD3D10Error values 0 to 17, so the order must match the enum and a new code needs
// its text at the same position.
const char* const kTexts[] = {
    "No error.",
    "Error with the NiD3D10Error system.",
    "Error loading D3D10 library.",
    "Error loading DXGI library.",
    "Error creating D3D10 device.",
    "Error creating DXGI factory.",
    "Error creating swap chain resource.",
    "Error creating 2D texture resource.",
    "Error creating buffer resource.",
    "Error creating render target view.",
    "Error creating depth stencil view.",
    "Error creating blend state object.",
    "Error creating depth stencil state object.",
    "Error creating rasterizer state object.",
    "Error creating sampler object.",
    "Error creating input layout object.",
    "Error displaying swap chain.",
    "Error obtaining buffer from swap chain.",
};

// Writes the formatted detail after `used` characters of `buffer`, cuts the
// whole to `keep` characters and ends it with one newline.
void Compose(char* buffer, size_t size, size_t used, size_t keep, const char* format,
             va_list args) {
  if (format && used < size) {
    va_list copy;
    // Formatting consumes a va_list, so a copy is used and the caller's list stays valid for its
    // own va_end.
    va_copy(copy, args);
    std::vsnprintf(buffer + used, size - used, format, copy);
    va_end(copy);
  }
  size_t length = std::strlen(buffer);
  // `keep` must be at most size - 2, to leave room for the newline and the terminator. With 1024
  // and 1022, the worst case writes bytes 1022 and 1023.
  if (length > keep) buffer[length = keep] = '\0';
  // The zero test comes first so that an empty text does not read before the buffer. A newline
  // already at the end is not doubled.
  if (length == 0 || buffer[length - 1] != '\n') {
    buffer[length] = '\n';
    buffer[length + 1] = '\0';
  }
}

}  // namespace

void NiD3D10Warning(const char* format, ...) {
  char message[1024];
  const int prefix = std::snprintf(message, sizeof message, "NiD3D10Renderer WARNING: ");
  va_list args;
  va_start(args, format);
  Compose(message, sizeof message, size_t(prefix), 1022, format, args);
  va_end(args);
  // Copies the whole array, which relies on both buffers being 1024 bytes.
  std::memcpy(g_lastWarning, message, sizeof g_lastWarning);
  ++g_warnings;
}

void NiD3D10ReportError(uint32_t code, const char* format, ...) {
  // Without a record the last-error string also keeps its old text.
  if (!g_record) return;
  g_record->code = code;
  char message[2048];
  const int prefix = std::snprintf(message, sizeof message, "NiD3D10Renderer ERROR: %s",
                                   NiD3D10GetErrorText(code));
  va_list args;
  va_start(args, format);
  Compose(message, sizeof message, size_t(prefix), 2046, format, args);
  va_end(args);
  // At most 255 characters and a terminator fit. A longer message loses its tail, including the
  // closing newline.
  std::snprintf(g_lastError, sizeof g_lastError, "%.255s", message);
}

const char* NiD3D10GetErrorText(uint32_t code) {
  return code < sizeof kTexts / sizeof kTexts[0] ? kTexts[code] : "Missing error text.";
}

// A new record replaces an existing one and starts with code 0. Neither creating nor destroying a
// record clears the last-error string.
void NiD3D10CreateErrorRecord() { g_record = std::make_unique<ErrorRecord>(); }
void NiD3D10DestroyErrorRecord() { g_record.reset(); }
bool NiD3D10HasErrorRecord() { return g_record != nullptr; }

uint32_t NiD3D10GetLastErrorCode() { return g_record ? g_record->code : 0; }
const char* NiD3D10GetLastErrorString() { return g_lastError; }
const char* NiD3D10GetLastWarning() { return g_lastWarning; }
uint32_t NiD3D10GetWarningCount() { return g_warnings; }

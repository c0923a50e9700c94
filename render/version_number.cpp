/*
 * Turns the first bytes of a small text file into a version number. ReadVersionFile fills a fixed
 * buffer, ParseVersionBytes takes a number from its second line, and GetVersionNumber joins the
 * two counters left behind. Before any read, or after a reset, both counters and so the result are
 * 0.
 */
#include "render/version_number.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "app/core/file_mgr.h"
#include "platform/call_record.h"
#include "platform/log.h"

namespace {
int32_t g_major = 0;
int32_t g_minor = 0;
constexpr size_t kReadBytes = 16;
constexpr int32_t kMinor = 200;
}  // namespace

bool ParseVersionBytes(const uint8_t* bytes, size_t size, int32_t* major) {
  *major = 0;
  if (!bytes) return false;
  size = std::min(size, kReadBytes);
  size_t i = 0;
  while (i < size && bytes[i] != '\n' && bytes[i] != 255) ++i;
  // A first line that fills the whole buffer or meets a 255 leaves no second line.
  if (i >= size || bytes[i] != '\n') return false;
  std::string second;
  for (++i; i < size && bytes[i] != '\n' && bytes[i] != 255; ++i)
    if (bytes[i] != '\r' && bytes[i] != 0) second += char(bytes[i]);
  // atoi's reading, without its overflow: digits past int range stop growing.
  const char* p = second.c_str();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t value = 0;
  // The cap of 2^31 is one past INT32_MAX, so a minus sign can still reach INT32_MIN.
  for (; *p >= '0' && *p <= '9'; ++p) value = std::min<int64_t>(value * 10 + (*p - '0'), 1LL << 31);
  value = negative ? -value : value;
  *major = int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  return true;
}

void ReadVersionFile(const char* name) {
  plat::RecordCall("ReadVersionFile");
  FileHandle f = FileOpen(name ? name : "", "rb");
  if (!f) {
    plat::Log("version file '%s' not found", name ? name : "(null)");
    return;
  }
  uint8_t bytes[kReadBytes] = {};
  const uint32_t got = FileRead(f, bytes, sizeof bytes);
  FileClose(f);
  int32_t major = 0;
  if (!ParseVersionBytes(bytes, got, &major))
    plat::Log("version file '%s' has no second line: the version is 0", name ? name : "(null)");
  g_major = major;
  g_minor = kMinor;
}

float GetVersionNumber() {
  // A second line of "3" gives 200 / 1000 + 3 = 3.2.
  return static_cast<float>(static_cast<long double>(g_minor) / 1000.0L + g_major);
}

void ResetVersionNumber() {
  g_major = 0;
  g_minor = 0;
}

/*
 * Packs named byte blobs into one buffer, reserving the header and entry table first and filling
 * each entry as its record is appended.
 */
#include "tools/lib/htb_writer.h"

#include <cstring>

namespace {
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

std::vector<uint8_t> BuildHtb(const std::vector<HtbRecordSpec>& records) {
  size_t header = 8 + 24 * records.size();
  std::vector<uint8_t> out(header, 0);
  PutU32(out, 4, static_cast<uint32_t>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    const HtbRecordSpec& r = records[i];
    if (r.name.size() >= 22 || out.size() > 0xFFFF) return {};
    size_t entry = 8 + 24 * i;
    memcpy(&out[entry], r.name.data(), r.name.size());
    // Must run before the insert, while the size still equals this record's offset: 56 for the
    // first of two.
    out[entry + 22] = static_cast<uint8_t>(out.size());
    out[entry + 23] = static_cast<uint8_t>(out.size() >> 8);
    out.insert(out.end(), r.bytes.begin(), r.bytes.end());
  }
  return out;
}

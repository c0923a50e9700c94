/*
 * Encodes note charts byte by byte with shifts, so the result is big-endian on any host: four
 * header bytes, then 36 for each record.
 */
#include "tools/lib/music_chart_writer.h"

#include <cstring>

namespace {
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}
// Text past 16 characters is cut, and a field that is full has no terminator.
void PutField(std::vector<uint8_t>& out, const std::string& text) {
  for (size_t i = 0; i < 16; ++i) out.push_back(i < text.size() ? uint8_t(text[i]) : uint8_t(' '));
}
}  // namespace

std::vector<uint8_t> EncodeMusicChart(const std::vector<MusicChartRecordSpec>& records) {
  // Three records give a header of 2; an empty list gives -1, stored as 0xFFFFFFFF.
  return EncodeMusicChart(records, int32_t(records.size()) - 1);
}

std::vector<uint8_t> EncodeMusicChart(const std::vector<MusicChartRecordSpec>& records,
                                      int32_t header) {
  std::vector<uint8_t> out;
  Put32(out, uint32_t(header));
  for (const MusicChartRecordSpec& r : records) {
    PutField(out, r.command);
    PutField(out, r.note);
    uint32_t bits;
    std::memcpy(&bits, &r.time, sizeof bits);
    Put32(out, bits);
  }
  return out;
}

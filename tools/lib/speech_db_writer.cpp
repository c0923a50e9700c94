/*
 * Serialises speech packages into one little-endian byte buffer: a 32-bit count, then each package
 * as an 8-byte header followed directly by its 4-byte samples.
 */
#include "tools/lib/speech_db_writer.h"

namespace {
void Put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
  // Low half first, so 0x00010002 goes out as 02 00 01 00.
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
}  // namespace

Bytes WriteSpeechDatabase(const std::vector<SpeechPackage>& packages) {
  Bytes out;
  Put32(out, static_cast<uint32_t>(packages.size()));
  for (const SpeechPackage& p : packages) {
    Put16(out, p.event);
    Put16(out, static_cast<uint32_t>(p.lines.size()));
    out.push_back(0);
    out.push_back(p.flags);
    Put16(out, 0);
    for (const SpeechSample& s : p.lines) {
      out.push_back(s.voice);
      out.push_back(s.lineGroup);
      Put16(out, s.sample);
    }
  }
  return out;
}

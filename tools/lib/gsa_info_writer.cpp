/*
 * Lays out areas and their lights as a packed little-endian byte table. WriteGsaInfo writes the
 * area count, then for each area a 72-byte header followed by its lights at 224 bytes each. The
 * small helpers append to one buffer, so the order of the calls is the file layout.
 */
#include "tools/lib/gsa_info_writer.h"

#include <cstring>

namespace {
void U8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
// Low byte first: 0x1234 is stored as 34 12.
void U16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void U32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void F32(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  // Copies the bit pattern, where a cast would convert the value: 1.0f is stored as 00 00 80 3F.
  std::memcpy(&bits, &f, sizeof bits);
  U32(out, bits);
}
void Floats(std::vector<uint8_t>& out, const float* f, int n) {
  for (int i = 0; i < n; ++i) F32(out, f[i]);
}
void Text(std::vector<uint8_t>& out, const std::string& text, size_t bytes) {
  // One byte is kept back for a terminating zero. In a 64-byte field, a 70-character name keeps 63
  // characters, and a 5-character one is followed by 59 zeros.
  const size_t kept = text.size() < bytes - 1 ? text.size() : bytes - 1;
  out.insert(out.end(), text.begin(), text.begin() + long(kept));
  out.insert(out.end(), bytes - kept, 0);
}
}  // namespace

std::vector<uint8_t> WriteGsaInfo(const std::vector<GsaInfoArea>& areas, int64_t areaCount) {
  std::vector<uint8_t> out;
  U32(out, uint32_t(areaCount < 0 ? int64_t(areas.size()) : areaCount));
  for (const GsaInfoArea& a : areas) {
    U32(out, a.code);
    Text(out, a.path, 64);
    // An explicit count changes only this number; the lights written below still follow the list.
    U32(out, uint32_t(a.count < 0 ? int64_t(a.lights.size()) : a.count));
    for (const GsaInfoLight& l : a.lights) {
      F32(out, l.radius);
      F32(out, l.lowerLimit);
      F32(out, l.upperLimit);
      U32(out, 0);
      U8(out, l.active);
      U8(out, l.cutsceneOnly);
      U8(out, l.flicker);
      U8(out, l.flickerPhase);
      U32(out, l.nextFlickerTime);
      U8(out, l.ownColour);
      U8(out, l.dayLight);
      // Two zero bytes fill the entry up to offset 28, where the name starts.
      U16(out, 0);
      Text(out, l.name, 64);
      U32(out, uint32_t(l.kind));
      Floats(out, l.ambient, 3);
      Floats(out, l.diffuse, 3);
      Floats(out, l.specular, 3);
      Floats(out, l.rotation, 9);
      Floats(out, l.translation, 3);
      F32(out, l.scale);
      Floats(out, l.attenuation, 3);
      F32(out, l.dimmer);
      F32(out, l.outerAngle);
      F32(out, l.innerAngle);
      F32(out, l.exponent);
      U8(out, l.castShadows);
      U8(out, l.staticShadows);
      U16(out, l.sizeHint);
      U8(out, l.strictSizeHint);
      U8(out, l.renderBackfaces);
      U8(out, l.useDefaultDepthBias);
      U8(out, 0);
      F32(out, l.depthBias);
    }
  }
  return out;
}

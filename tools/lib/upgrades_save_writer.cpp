/*
 * Lays the image out as little-endian words around the raw flag bytes: 12 bytes of header, 72
 * flags, 64 reserved, 148 in all.
 */
#include "tools/lib/upgrades_save_writer.h"

namespace {

void Put(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> WriteUpgradesSaveSection(const UpgradesSaveImage& image) {
  std::vector<uint8_t> b;
  b.reserve(148);
  Put(b, image.version);
  Put(b, image.size);
  Put(b, image.count);
  b.insert(b.end(), image.flags, image.flags + 72);
  for (uint32_t w : image.reserved) Put(b, w);
  return b;
}

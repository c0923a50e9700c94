/*
 * Packs the mouth samples of all lines into one block, then lays out the header, the fixed-size
 * records and that block. The block is built first because the header needs its length and each
 * record its offset into it.
 */
#include "tools/lib/lip_file_writer.h"

#include <cstring>

namespace {
// Overwrites bytes in place, so the buffer must already reach past at + 1.
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

std::vector<uint8_t> BuildLipFile(const std::vector<LipLineSpec>& lines) {
  std::vector<uint8_t> block;
  std::vector<uint16_t> offsets;
  for (const LipLineSpec& l : lines) {
    // Counted from the start of the block and kept in 16 bits, so the block must stay below 65,536
    // bytes.
    offsets.push_back(static_cast<uint16_t>(block.size()));
    const size_t first = block.size();
    block.resize(first + (l.samples.size() + 3) / 4, 0);
    // Samples 1, 2, 3, 0 become 01 10 11 00, or 0x6C; a fifth sample opens a new byte.
    for (size_t k = 0; k < l.samples.size(); ++k)
      block[first + k / 4] |= static_cast<uint8_t>((l.samples[k] & 3) << (6 - 2 * (k % 4)));
  }
  std::vector<uint8_t> out(4 + 24 * lines.size() + block.size(), 0);
  Put16(out, 0, static_cast<uint32_t>(lines.size()));
  Put16(out, 2, static_cast<uint32_t>(block.size()));
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t r = 4 + 24 * i;
    uint32_t bits;
    std::memcpy(&bits, &lines[i].duration, sizeof bits);
    Put16(out, r, lines[i].line);
    Put32(out, r + 4, bits);
    Put16(out, r + 8, static_cast<uint32_t>(lines[i].samples.size()));
    Put16(out, r + 10, offsets[i]);
    Put32(out, r + 12, lines[i].audioFirst);
    Put32(out, r + 16, lines[i].audioSecond);
  }
  if (!block.empty()) std::memcpy(out.data() + 4 + 24 * lines.size(), block.data(), block.size());
  return out;
}

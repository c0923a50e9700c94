#pragma once
// Writes lip files: the line count, the sample block's length, one 24-byte
// record a line and the block of 2-bit mouth samples, four to a byte with the
// first in the high bits. Each line's samples start on a byte of their own.
#include <cstdint>
#include <vector>

struct LipLineSpec {
  uint16_t line = 0;
  float duration = 1.0f;
  std::vector<uint8_t> samples;  // each 0..3
  uint32_t audioFirst = 0;
  uint32_t audioSecond = 0;
};

std::vector<uint8_t> BuildLipFile(const std::vector<LipLineSpec>& lines);

#pragma once
// The music lesson's note charts: a big-endian header N, then N + 1 records
// of a 16-byte command name and a 16-byte note name, space-padded, and the
// note's time as a big-endian float.
#include <cstdint>
#include <string>
#include <vector>

struct MusicChartRecordSpec {
  std::string command;  // "COMMAND_LEFT", "COMMAND_RIGHT", "COMMAND_DOWN", "COMMAND_END"
  std::string note;
  float time = 0.0f;
};

// The chart's bytes; the header is the record count less one unless given.
std::vector<uint8_t> EncodeMusicChart(const std::vector<MusicChartRecordSpec>& records);
std::vector<uint8_t> EncodeMusicChart(const std::vector<MusicChartRecordSpec>& records,
                                      int32_t header);

#pragma once
// Writes the high-score section of the save block ("MinigameSaveData",
// 1,004 bytes, little-endian) for tests, fuzz seeds and benchmarks.
#include <cstdint>
#include <string>
#include <vector>

struct HighScoreSpec {
  // Game-major, best first; initials of up to three 8-bit letters.
  std::string initials[10][5];
  uint32_t scores[10][5] = {};
};

// The table the game starts with.
HighScoreSpec DefaultHighScoreSpec();
std::vector<uint8_t> EncodeMinigameSaveData(const HighScoreSpec& spec);

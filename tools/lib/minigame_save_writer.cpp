/*
 * Supplies a starting high-score table and encodes such a table into a fixed-size block. Initials
 * and scores lie in two separate areas, both indexed by game and then by rank.
 */
#include "tools/lib/minigame_save_writer.h"

namespace {
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

HighScoreSpec DefaultHighScoreSpec() {
  HighScoreSpec spec;
  const uint32_t arcade[5] = {1010, 875, 723, 641, 320};
  const uint32_t small[5] = {3, 2, 1, 0, 0};
  const uint32_t second[5] = {333, 224, 118, 85, 30};
  const uint32_t third[5] = {69900, 29800, 10600, 8500, 1000};
  const char* names[5] = {"JIM", "PET", "GRY", "ZOE", "EDN"};
  for (int g = 0; g < 10; ++g)
    for (int e = 0; e < 5; ++e) {
      // Games 0 and 5 share a row, 1 and 2 have their own, and the rest use the small one.
      const uint32_t* row = g == 0 || g == 5 ? arcade : g == 1 ? second : g == 2 ? third : small;
      spec.scores[g][e] = row[e];
      spec.initials[g][e] = names[e];
    }
  return spec;
}

std::vector<uint8_t> EncodeMinigameSaveData(const HighScoreSpec& spec) {
  std::vector<uint8_t> out(1004, 0);
  const uint32_t header[5] = {1, 1004, 10, 5, 3};
  for (int i = 0; i < 5; ++i) Put32(out, 4 * i, header[i]);
  for (int g = 0; g < 10; ++g)
    for (int e = 0; e < 5; ++e) {
      // Game 1, rank 2 gives n = 7: letters at 76, 78 and 80, with zeros between, and the score at
      // 448.
      const int n = g * 5 + e;
      const std::string& s = spec.initials[g][e];
      for (size_t c = 0; c < 3 && c < s.size(); ++c)
        out[20 + 8 * n + 2 * c] = static_cast<uint8_t>(s[c]);
      Put32(out, 420 + 4 * n, spec.scores[g][e]);
    }
  return out;
}

#pragma once
// Writes the text of the ped-type file (one faction a line with its five
// values and two integers) and of the ped statistics file (one named set a
// line with its 64 words).
#include <array>
#include <string>
#include <utility>
#include <vector>

struct PedTypeLine {
  std::string type;  // a faction name, e.g. "PLAYER1"
  std::array<float, 5> values{};
  std::array<int, 2> integers{};
};

std::string WritePedTypes(const std::vector<PedTypeLine>& lines);

struct PedStatsLine {
  std::string name;
  // Words by column; columns not given take their neutral word: "none" for
  // the model, "unarmed" for weapons, "init" for missions, "Generic" for the
  // fighting style, "0" for the rest.
  std::vector<std::pair<int, std::string>> words;
};

std::string WritePedStats(const std::vector<PedStatsLine>& sets);

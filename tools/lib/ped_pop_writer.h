#pragma once
// Writes the text of a population file: the outdoor line (six distances, the
// interior height band, the reserved number and the samples per link), the
// interior line, then one block per area: its name and four period rows of
// a total and twelve faction counts.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PedPopArea {
  std::string name;
  // Day, class, night, curfew: {total, count 0, ..., count 11}.
  std::array<std::array<int32_t, 13>, 4> rows{};
};

struct PedPopText {
  std::array<float, 6> outdoor{};
  float heightBand = 0.0f;
  int32_t reserved = 0;
  int32_t samplesPerLink = 0;
  std::array<float, 6> interior{};
  std::vector<PedPopArea> areas;
  // Separate the numbers of the period rows with commas.
  bool commas = false;
};

std::string WritePedPop(const PedPopText& text);

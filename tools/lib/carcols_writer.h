#pragma once
// Writes the text of a vehicle colour file: the colour section, then one car
// line per model with its colour-index pairs.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct CarColoursLine {
  std::string model;
  std::vector<int> indices;  // primary, secondary, primary, ...
};

std::string WriteCarColours(const std::vector<std::array<int, 3>>& colours,
                            const std::vector<CarColoursLine>& cars);

#pragma once
// Writes the text of the weather zone file: a comment line, then one zone a
// line, "minX minY minZ maxX maxY maxZ flags".
#include <array>
#include <string>
#include <vector>

struct WeatherZoneLine {
  std::array<int, 3> min;
  std::array<int, 3> max;
  int flags;
};

std::string WriteWeatherZones(const std::vector<WeatherZoneLine>& zones);

#pragma once
// Writes the text of a vehicle population file: a comment line, then one block per area: its
// name and four period lines (day, class, night, curfew) of a total and the CAR, BIKE and
// POLICECAR counts. Also the text of a trigger's "AMBIENTVEHICLEDATA" block as the text archive
// lays it out.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct VehPopArea {
  std::string name;
  // Day, class, night, curfew: {total, CAR, BIKE, POLICECAR}.
  std::array<std::array<int32_t, 4>, 4> rows{};
};

struct VehPopText {
  std::vector<VehPopArea> areas;
  // Separate the numbers with commas.
  bool commas = false;
};

std::string WriteVehPop(const VehPopText& text);
// The block at `depth` tabs: "AMBIENTVEHICLEDATA", "BEGIN", the four period blocks, "END".
std::string WriteAmbientVehicleBlock(const std::array<std::array<int32_t, 4>, 4>& rows, int depth);

/*
 * Writes two sections, each closed by its own end line, with a carriage return and line feed after
 * each line.
 */
#include "tools/lib/carcols_writer.h"

std::string WriteCarColours(const std::vector<std::array<int, 3>>& colours,
                            const std::vector<CarColoursLine>& cars) {
  std::string out = "# vehicle colours\r\ncol\r\n";
  for (const auto& c : colours)
    out += std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "\r\n";
  out += "end\r\ncar\r\n";
  for (const CarColoursLine& car : cars) {
    out += car.model;
    // Indices {1, 2} are added after the model as " 1 2".
    for (int index : car.indices) out += " " + std::to_string(index);
    out += "\r\n";
  }
  out += "end\r\n";
  return out;
}

/*
 * Prints four-by-four rows of vehicle counts in two forms, a flat list with CRLF line ends and a
 * nested, tab-indented BEGIN/END block with LF ones.
 */
#include "tools/lib/vehpop_writer.h"

namespace {
const char* const kPeriods[4] = {"AMBIENTVEHICLES_DAY", "AMBIENTVEHICLES_CLASS",
                                 "AMBIENTVEHICLES_NIGHT", "AMBIENTVEHICLES_CURFEW"};
const char* const kKeys[4] = {"TOTAL", "CAR", "BIKE", "POLICECAR"};

// A negative depth gives no tabs; cast to size_t as it is, it would ask for an enormous string.
std::string Tabs(int n) { return std::string(static_cast<size_t>(n < 0 ? 0 : n), '\t'); }
}  // namespace

std::string WriteVehPop(const VehPopText& t) {
  std::string out = "# Ambient vehicles: per area, day, class, night and curfew lines\r\n";
  for (const VehPopArea& a : t.areas) {
    out += a.name + "\r\n";
    for (const auto& row : a.rows) {
      for (size_t i = 0; i < row.size(); ++i) {
        if (i) out += t.commas ? ", " : " ";
        out += std::to_string(row[i]);
      }
      out += "\r\n";
    }
  }
  return out;
}

std::string WriteAmbientVehicleBlock(const std::array<std::array<int32_t, 4>, 4>& rows, int depth) {
  std::string out = Tabs(depth) + "AMBIENTVEHICLEDATA\n" + Tabs(depth + 1) + "BEGIN\n";
  // p picks both the period name and the row, k both the key and the column: rows[2][1] is the
  // night CAR count.
  for (int p = 0; p < 4; ++p) {
    out += Tabs(depth + 2) + kPeriods[p] + "\n" + Tabs(depth + 3) + "BEGIN\n";
    for (int k = 0; k < 4; ++k)
      out += Tabs(depth + 4) + kKeys[k] + " " + std::to_string(rows[p][k]) + "\n";
    out += Tabs(depth + 3) + "END\n";
  }
  out += Tabs(depth + 1) + "END\n";
  return out;
}

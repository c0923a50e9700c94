/*
 * Formats a population file: the outdoor line, the interior line, then a block for each area after
 * a blank line. The commas option affects only the period rows; the two distance lines keep their
 * spaces.
 */
#include "tools/lib/ped_pop_writer.h"

#include <cstdio>

std::string WritePedPop(const PedPopText& t) {
  std::string out =
      "# Population: distances, then areas with day, class, night and curfew rows\r\n";
  char b[256];
  // The format must match the arguments in number and type: seven floats passed as doubles, then
  // two integers.
  std::snprintf(b, sizeof b, "%g %g %g %g %g %g %g %d %d\r\n", static_cast<double>(t.outdoor[0]),
                static_cast<double>(t.outdoor[1]), static_cast<double>(t.outdoor[2]),
                static_cast<double>(t.outdoor[3]), static_cast<double>(t.outdoor[4]),
                static_cast<double>(t.outdoor[5]), static_cast<double>(t.heightBand), t.reserved,
                t.samplesPerLink);
  out += b;
  std::snprintf(b, sizeof b, "%g %g %g %g %g %g\r\n", static_cast<double>(t.interior[0]),
                static_cast<double>(t.interior[1]), static_cast<double>(t.interior[2]),
                static_cast<double>(t.interior[3]), static_cast<double>(t.interior[4]),
                static_cast<double>(t.interior[5]));
  out += b;
  for (const PedPopArea& a : t.areas) {
    out += "\r\n" + a.name + "\r\n";
    for (const auto& row : a.rows) {
      // The first of the 13 numbers is the total, written as given and not summed from the twelve
      // counts.
      for (size_t i = 0; i < row.size(); ++i) {
        if (i) out += t.commas ? ", " : " ";
        out += std::to_string(row[i]);
      }
      out += "\r\n";
    }
  }
  return out;
}

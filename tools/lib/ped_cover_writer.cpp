/*
 * Formats cover profiles as text lines and supplies two demo rows. No placeholder marks a missing
 * value, so integers reach their own columns only after all seven floats.
 */
#include "tools/lib/ped_cover_writer.h"

#include <cstdio>

std::string WritePedCover(const std::vector<PedCoverRow>& rows, bool commas) {
  std::string out = "# Cover profiles: name, seven floats, four integers, flag\r\n";
  // The gap goes before each value, also after the name: "Guard, 0.5, 12".
  const char* gap = commas ? ", " : " ";
  for (const PedCoverRow& r : rows) {
    out += r.name;
    char b[64];
    // Values past the seventh are ignored.
    for (size_t i = 0; i < r.values.size() && i < 7; ++i) {
      std::snprintf(b, sizeof b, "%s%g", gap, static_cast<double>(r.values[i]));
      out += b;
    }
    for (size_t i = 0; i < r.ints.size() && i < 5; ++i) {
      std::snprintf(b, sizeof b, "%s%d", gap, r.ints[i]);
      out += b;
    }
    out += "\r\n";
  }
  return out;
}

std::vector<PedCoverRow> DemoPedCover() {
  return {{"Guard", {0.5f, 12.0f, 2.0f, 1.0f, 4.0f, 0.25f, 0.2f}, {2, 3, 1, 4, 0}},
          {"Skirmish", {0.75f, 8.0f}, {}}};
}

/*
 * Builds two small text files in memory with CRLF line ends: a tab-separated grip table and a
 * space-separated list of names and hardnesses.
 */
#include "tools/lib/surface_dat_writer.h"

#include <cstdio>

std::string WriteSurfaceDat(const std::array<std::string, 6>& names,
                            const std::array<std::vector<float>, 6>& rows) {
  std::string out = "; grip between the six adhesion groups\r\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    out += names[i];
    for (float v : rows[i]) {
      char text[32];
      // The sign decides before formatting: -1 becomes a dash, while 0 stays a number, 0.00.
      if (v < 0.0f)
        std::snprintf(text, sizeof text, "\t-");
      else
        std::snprintf(text, sizeof text, "\t%.2f", static_cast<double>(v));
      out += text;
    }
    out += "\r\n";
  }
  return out;
}

std::string WriteHardnessFile(const std::vector<std::pair<std::string, std::string>>& surfaces) {
  std::string out = "# surface hardness\r\nSURFACE HARDNESS\r\n";
  for (const auto& [name, hardness] : surfaces) out += name + " " + hardness + "\r\n";
  return out;
}

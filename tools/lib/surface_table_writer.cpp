#include "tools/lib/surface_table_writer.h"

#include "world/entities/surface_effect_table.h"

std::string WriteSurfaceTable(const std::vector<SurfaceTableSection>& sections) {
  std::string out;
  for (size_t s = 0; s < sections.size(); ++s) {
    out += "# section " + std::to_string(s) + "\r\n";
    std::string header = "SURFACE";
    for (const std::string& e : sections[s].effects) header += "\t" + e;
    out += header + "\r\n";
    // A section followed by another is filled to its 67 rows with empty ones.
    std::vector<std::vector<std::string>> rows = sections[s].rows;
    if (s + 1 < sections.size())
      rows.resize(kSurfaceEffectRows, std::vector<std::string>(sections[0].effects.size(), "NONE"));
    for (size_t r = 0; r < rows.size(); ++r) {
      std::string row = "surface_" + std::to_string(r);
      for (const std::string& f : rows[r]) row += "\t" + f;
      out += row + "\r\n";
    }
    // A full section is followed by one line that is never read.
    if (rows.size() >= static_cast<size_t>(kSurfaceEffectRows)) out += "# end of section\r\n";
  }
  return out;
}

/*
 * Builds both tables as one string each. The separator goes before each cell but the first, so no
 * row ends in a comma; empty input still yields the opening line.
 */
#include "tools/lib/ai_tables_writer.h"

std::string WriteAttitudeTable(const std::vector<std::array<std::string, 13>>& rows) {
  std::string text = "# attitude towards PREFECT .. ZELKO, then PLAYER1\n";
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i) text += ", ";
      text += row[i];
    }
    text += "\n";
  }
  return text;
}

std::string WriteExcluderTable(const std::vector<std::pair<std::string, std::string>>& zones) {
  std::string text = "EXCLUDERS\n";
  for (const auto& [category, zone] : zones) text += category + " " + zone + "\n";
  return text;
}

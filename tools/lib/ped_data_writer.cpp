/*
 * Formats ped types and ped statistics as blank-separated lines. Columns count by position, so
 * names and words must be non-empty and free of blanks.
 */
#include "tools/lib/ped_data_writer.h"

#include <cstdio>

namespace {
constexpr int kStatColumns = 64;

// Columns count from 0 and leave out the set's name, which stands before them.
std::string NeutralWord(int column) {
  switch (column) {
    case 0:
      return "none";
    case 17:
      return "Generic";
    case 40:
    case 45:
    case 49:
    case 53:
    case 57:
      return "unarmed";
    case 48:
    case 52:
    case 56:
    case 60:
      return "init";
    default:
      return "0";
  }
}
}  // namespace

std::string WritePedTypes(const std::vector<PedTypeLine>& lines) {
  std::string out = "# type  values x5  integers x2\n";
  char buffer[64];
  for (const PedTypeLine& l : lines) {
    out += l.type;
    for (float v : l.values) {
      std::snprintf(buffer, sizeof buffer, " %g", static_cast<double>(v));
      out += buffer;
    }
    for (int i : l.integers) out += " " + std::to_string(i);
    out += "\n";
  }
  return out;
}

std::string WritePedStats(const std::vector<PedStatsLine>& sets) {
  std::string out = "# name and 64 statistics\n";
  for (const PedStatsLine& s : sets) {
    std::string words[kStatColumns];
    for (int i = 0; i < kStatColumns; ++i) words[i] = NeutralWord(i);
    // Pairs apply in order, so the last one given for a column wins; column numbers outside 0 to
    // 63 are skipped.
    for (const auto& [column, word] : s.words)
      if (column >= 0 && column < kStatColumns) words[column] = word;
    out += s.name;
    for (const std::string& w : words) out += " " + w;
    out += "\n";
  }
  return out;
}

/*
 * Builds the table as one string with CRLF line ends, closed by a lone "*" line.
 */
#include "tools/lib/col_areas_writer.h"

std::string WriteColAreas(const std::vector<ColAreaGroup>& groups) {
  std::string out = "; collision files by area\r\n";
  for (const ColAreaGroup& g : groups) {
    out += g.area + "\r\n";
    for (const std::string& f : g.files) out += "\t" + f + "\r\n";
  }
  out += "*\r\n";
  return out;
}

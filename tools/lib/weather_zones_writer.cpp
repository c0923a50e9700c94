/*
 * Prints each zone as seven integers on a CRLF line, both corners as given, with no check that min
 * is below max.
 */
#include "tools/lib/weather_zones_writer.h"

std::string WriteWeatherZones(const std::vector<WeatherZoneLine>& zones) {
  std::string out = "# minX minY minZ maxX maxY maxZ flags\r\n";
  for (const WeatherZoneLine& z : zones) {
    for (int v : z.min) out += std::to_string(v) + " ";
    for (int v : z.max) out += std::to_string(v) + " ";
    out += std::to_string(z.flags) + "\r\n";
  }
  return out;
}

#include "tools/lib/radar_files_writer.h"

#include <cstdio>

namespace {
std::string Number(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", double(v));
  return buffer;
}
}  // namespace

std::string BuildExitLocations(const std::vector<RadarExitSpec>& exits) {
  std::string out = "# area exit x y z\r\n";
  for (const RadarExitSpec& e : exits)
    out += e.area + " " + std::to_string(e.exit) + " " + Number(e.x) + ", " + Number(e.y) + ", " +
           Number(e.z) + "\r\n";
  return out;
}

std::string BuildBlipRoutes(const std::vector<RadarRouteSpec>& routes) {
  std::string out = "# area, then the exit towards each area\r\n";
  for (const RadarRouteSpec& r : routes) {
    out += r.area;
    for (int v : r.exits) out += " " + std::to_string(v);
    out += "\r\n";
  }
  return out;
}

std::string BuildAreaBoxes(const std::vector<RadarAreaBoxSpec>& boxes) {
  std::string out = "# area xmin xmax ymin ymax zmin zmax type\r\n";
  for (const RadarAreaBoxSpec& b : boxes)
    out += b.area + " " + Number(b.xMin) + " " + Number(b.xMax) + " " + Number(b.yMin) + " " +
           Number(b.yMax) + " " + Number(b.zMin) + " " + Number(b.zMax) + " " + b.type + "\r\n";
  return out;
}

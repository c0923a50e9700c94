/*
 * Builds radar data in two forms, returned to the caller and not written to disk. Three functions
 * turn lists into text, with a comment line first and then one line per item in the given order,
 * ended by a carriage return and line feed. BuildRadarRecord instead stores the spec's fields at
 * fixed offsets of a zeroed binary record.
 */
#include "tools/lib/radar_files_writer.h"

#include <cstdio>
#include <cstring>

namespace {
// Six significant digits, without trailing zeros: 2.0 gives "2", and 1234567 gives "1.23457e+06".
std::string Number(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", double(v));
  return buffer;
}
}  // namespace

// Commas separate the coordinates but not the area and exit, as in "Yard 2 1.5, -3, 0".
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
    // A value's place in the line says which area it leads to, so leaving one out would shift the
    // rest.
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

namespace {
// The cast to unsigned gives negative values their two's complement bytes: -20 is stored as EC FF.
void PutI16(std::vector<uint8_t>& r, size_t at, int16_t v) {
  r[at] = uint8_t(uint16_t(v) & 0xFF);
  r[at + 1] = uint8_t(uint16_t(v) >> 8);
}
// Copies the bit pattern instead of converting the number, so 1.0 is stored as 00 00 80 3F.
void PutF32(std::vector<uint8_t>& r, size_t at, float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, 4);
  for (int i = 0; i < 4; ++i) r[at + size_t(i)] = uint8_t(bits >> (8 * i));
}
// Shorter names rely on the record being zeroed beforehand for their padding. A name of eight
// characters has no terminator, longer ones are cut, and null leaves the field zero.
void PutName8(std::vector<uint8_t>& r, size_t at, const char* name) {
  for (size_t i = 0; i < 8 && name && name[i]; ++i) r[at + i] = uint8_t(name[i]);
}
}  // namespace

std::vector<uint8_t> BuildRadarRecord(const RadarRecordSpec& s) {
  // Bytes that no line below stores stay zero, such as 64 to 67 and 100 to 109. The Put helpers
  // check no bounds, so a new field must lie within these 212 bytes.
  std::vector<uint8_t> r(212, 0);
  for (int i = 0; i < 4; ++i) PutF32(r, size_t(4 * i), s.frameInsets[i]);
  PutF32(r, 16, s.rangeStep);
  for (int i = 0; i < 5; ++i)
    for (int c = 0; c < 4; ++c) r[size_t(20 + 4 * i + c)] = s.pedColours[i][c];
  PutI16(r, 40, s.tilePixelSize);
  PutI16(r, 42, s.tilesPerSide);
  PutI16(r, 44, s.radarX);
  PutI16(r, 46, s.radarY);
  PutI16(r, 48, s.radarWidth);
  PutI16(r, 50, s.radarHeight);
  PutI16(r, 52, s.radius);
  PutI16(r, 54, s.iconSize);
  for (int i = 0; i < 4; ++i) PutI16(r, size_t(56 + 2 * i), s.zooms[i]);
  PutI16(r, 68, s.mapTileWidth);
  PutI16(r, 70, s.mapTileHeight);
  PutI16(r, 74, s.frameScale);
  PutI16(r, 76, s.framedX);
  PutI16(r, 78, s.framedY);
  PutI16(r, 80, s.framedWidth);
  PutI16(r, 82, s.framedHeight);
  for (int i = 0; i < 4; ++i) PutI16(r, size_t(84 + 2 * i), s.ranges[i]);
  PutI16(r, 92, s.legendX);
  PutI16(r, 94, s.legendY);
  PutI16(r, 96, s.legendWidth);
  PutI16(r, 98, s.legendHeight);
  PutI16(r, 110, s.legendLineSpacing);
  PutI16(r, 112, s.hintX);
  PutI16(r, 114, s.hintY);
  PutI16(r, 124, s.hintIconSize);
  PutI16(r, 130, s.hintTextY);
  // Five pairs of 8-byte names fill 132 to 211; the last name starts at 204 and ends the record
  // exactly.
  for (int p = 0; p < 5; ++p) {
    PutName8(r, size_t(132 + 16 * p), s.anchors[p][0]);
    PutName8(r, size_t(140 + 16 * p), s.anchors[p][1]);
  }
  return r;
}

#pragma once
// Writes the radar's three text files: the exits of each area, the routes
// from each area towards the others, and the area boxes with their types.
#include <string>
#include <vector>

struct RadarExitSpec {
  std::string area;
  int exit = 0;
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct RadarRouteSpec {
  std::string area;
  std::vector<int> exits;  // value i: the exit towards area i
};

struct RadarAreaBoxSpec {
  std::string area;
  float xMin = 0.0f, xMax = 0.0f, yMin = 0.0f, yMax = 0.0f, zMin = 0.0f, zMax = 0.0f;
  std::string type = "Outdoor";
};

// "Config\Dat\ExitLocs.dat": "area exit x y z" a line.
std::string BuildExitLocations(const std::vector<RadarExitSpec>& exits);
// "Config\Dat\BlipLocs.dat": the area, then its route values.
std::string BuildBlipRoutes(const std::vector<RadarRouteSpec>& routes);
// "Config\Dat\areabbox.dat": "area xMin xMax yMin yMax zMin zMax type".
std::string BuildAreaBoxes(const std::vector<RadarAreaBoxSpec>& boxes);

#include <cstdint>

// The radar's record of the HUD table ("Radar", 212 bytes).
struct RadarRecordSpec {
  float frameInsets[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  float rangeStep = 2.0f;
  uint8_t pedColours[5][4] = {};
  int16_t tilePixelSize = 64;
  int16_t tilesPerSide = 20;
  int16_t radarX = 20, radarY = -20, radarWidth = 100, radarHeight = 100;
  int16_t radius = 50;
  int16_t iconSize = 16;
  int16_t zooms[4] = {1, 1, 1, 1};  // kept, start, largest, smallest
  int16_t mapTileWidth = 128, mapTileHeight = 128;
  int16_t frameScale = 1;
  int16_t framedX = 0, framedY = 40, framedWidth = 400, framedHeight = 400;
  int16_t ranges[4] = {40, 80, 160, 30};  // minimum, normal, maximum, indoor
  int16_t legendX = -16, legendY = 40, legendWidth = 200, legendHeight = 140;
  int16_t legendLineSpacing = 20;
  // Both hint heights are stored 15 short, as the record keeps them.
  int16_t hintX = 0, hintY = -45, hintTextY = -30;
  int16_t hintIconSize = 24;
  // Five anchor pairs: radar, map position, framed map, legend, hints.
  const char* anchors[5][2] = {
      {"Left", "Bottom"}, {"Left", "Top"}, {"Left", "Top"}, {"Right", "Top"}, {"Center", "Bottom"}};
};
std::vector<uint8_t> BuildRadarRecord(const RadarRecordSpec& spec);

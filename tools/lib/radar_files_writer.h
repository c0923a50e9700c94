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

#pragma once
// Writes world data files (perimeters with their triggers, paths, point lists) as
// text archives, and the "Dat/Trigger" archive that holds them.
#include <cstdint>
#include <array>
#include <string>
#include <utility>
#include <vector>

struct DatTriggerSpec {
  std::string name;
  int32_t areaCode = 0;
  float position[3] = {0, 0, 0};
  float yaw = 0.0f;
  float zHeight = 1.0f;
  bool missionSpecific = false, locked = false;
  // Its own population: day, class, night and curfew rows of a total and the
  // twelve faction counts; none when empty.
  std::vector<std::array<int32_t, 13>> population;
};

struct DatPerimeterSpec {
  std::string placement;
  float height = 10.0f, depth = 1.0f;
  std::vector<std::pair<float, float>> points;
  std::vector<DatTriggerSpec> triggers;
};

struct DatPointSpec {
  float position[3] = {0, 0, 0};
  float heading = 0.0f;
  std::string sfx, mission;
  float volume = 0.0f;
  int32_t sml = 0;
};

struct DatPointListSpec {
  std::string name;
  int32_t areaCode = 0;
  std::vector<DatPointSpec> points;
};

struct DatPathActionSpec {
  int32_t type = 0;
  float orientation[3] = {0, 0, 0};
  float waitTime = 0.0f;
};

struct DatPathPointSpec {
  float position[3] = {0, 0, 0};
  float yawPitchRoll[3] = {0, 0, 0};
  float waitTime = 0.0f;
  int32_t unid = 0;
  std::vector<DatPathActionSpec> actions;
};

struct DatPathSpec {
  std::string name;
  int32_t areaCode = 255;
  int32_t patrolType = 255;
  std::vector<DatPathPointSpec> points;
};

// A point of interest: names of its tables (empty ones are written empty),
// heading in degrees, the school-period keys it is in use for.
struct DatPOISpec {
  std::string gender, name, type, pedType;
  int32_t max = 0;
  float position[3] = {0, 0, 0};
  float heading = 0.0f;
  std::vector<std::string> periods;
  bool useRadius = false;
  float radius = 0.0f;
  bool ignorePopulation = false;
  int32_t overrideLimit = 0;
};

struct DatPOIListSpec {
  std::string name;
  int32_t areaCode = 0;
  std::vector<DatPOISpec> pois;
};

struct DatFileSpec {
  std::vector<DatPerimeterSpec> perimeters;
  std::vector<DatPathSpec> paths;
  std::vector<DatPointListSpec> pointLists;
  std::vector<DatPOIListSpec> poiLists;
};

std::string WriteDatText(const DatFileSpec& spec);
// "<root>/Dat/Trigger.DIR" and ".IMG", one item per (name, text).
bool WriteTriggerArchive(const std::string& root,
                         const std::vector<std::pair<std::string, std::string>>& files);

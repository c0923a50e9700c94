#pragma once
// The radar's fixed records and built-in tables: the blip slot, the 39
// icons (look, legend category, layer, arrows), the legend categories, the
// area boxes and the area types. The blip code, the drawing and the tests
// all read these one tables.
#include <cstdint>

constexpr int kRadarBlipCount = 300;
constexpr int kRadarIconCount = 39;
constexpr int kRadarLegendCount = 10;
constexpr int kRadarAreaCount = 64;
constexpr int kRadarExitCount = 36;
constexpr float kRadarWorldSize = 1600.0f;

// slot | generation << 12; -1 for none.
using BlipHandle = int32_t;
constexpr BlipHandle kNoBlip = -1;

enum RadarBlipFlag : uint8_t {
  kBlipInUse = 2,
  kBlipShortRanged = 4,
  kBlipConeAlwaysOn = 8,
  kBlipCanSee = 16,
};

// One slot of the blip table, kept as the 48-byte record it has always been.
struct RadarBlip {
  int32_t target;  // entity or pickup handle; 0 for coordinate blips
  float x, y, z;
  int32_t collectible;  // object id of a collectible's blip
  int32_t generation;
  uint32_t blinkUntil;  // game ms
  float markerSize;
  int32_t kind;     // what target means; 0 free
  int32_t display;  // radar / marker / both
  int32_t icon;     // 0-38; -1 free
  int16_t tag;
  uint8_t size;
  uint8_t flags;  // RadarBlipFlag
};
static_assert(sizeof(RadarBlip) == 48, "blip slot layout");

struct RadarIconInfo {
  const char* texture;  // "" draws as a shape, or not at all
  int8_t legend;        // legend category; -1 none
  uint8_t layer;        // 0-7, drawn in ascending order
  uint8_t red, green, blue;
  bool floorArrows;
  bool heightArrows;
  bool anyArea;
};
extern const RadarIconInfo kRadarIcons[kRadarIconCount];

struct RadarLegendCategory {
  const char* textKey;
  uint8_t shown;
  uint8_t available;
};
// The legend as a new game starts it.
extern const RadarLegendCategory kRadarLegendDefaults[kRadarLegendCount];

enum RadarAreaType : int32_t {
  kAreaOutdoor = 0,
  kAreaIndoorFirstFloor = 1,
  kAreaIndoorSecondFloor = 2,
  kAreaIndoorThirdFloor = 3,
  kAreaIndoorMultiFloor = 4,
  kAreaRingOnly = 5,
  kAreaNone = 6,
};
constexpr int kRadarAreaTypeCount = 7;

struct RadarAreaBox {
  float xMin = 0.0f, xMax = 0.0f, yMin = 0.0f, yMax = 0.0f;
  float zMin = 0.0f, zMax = 0.0f;
  int32_t type = kAreaNone;  // -1 for a type name not in the list
  float rotation = 0.0f;     // radians added to the radar's turn
  // Whether the area-box file gave the area a line: an area it leaves out
  // holds nowhere, so its empty box never claims the ground by the origin.
  bool listed = false;
};

// The built-in turn of an area with a line in the area-box file; 0 when it
// has none.
float RadarAreaRotation(int32_t areaCode);
// The type by its name (case-sensitive); -1 when it is not one of the seven.
int32_t RadarAreaTypeFromName(const char* name);

// The icons (the two dots and the script ped's) a blip takes only on a ped.
inline bool IsPedOnlyIcon(int32_t icon) { return icon == 2 || icon == 17 || icon == 27; }
inline bool IsPedBlipKind(int32_t kind) { return kind == 2 || kind == 6 || kind == 13; }

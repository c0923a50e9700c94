/*
 * Reads three text tables and uses them to tell which area and floor a point lies in and where a
 * blip there is shown. The route table gives an exit number for a pair of areas, the exit table
 * turns that number into a position, and the area boxes turn coordinates into an area code. Rows
 * are matched by name through the shell service, so the area names must be available before
 * Initialise runs. The rest maps world points to tiles and tiles to texture dictionary slots.
 */
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/core/file_buffer.h"
#include "hud/hud_manager.h"
#include "hud/hud_radar.h"
#include "hud/hud_state.h"
#include "platform/call_record.h"
#include "platform/log.h"
#include "render/objects/txd_store.h"
#include "services/shell_service.h"

namespace {
constexpr float kBoxMargin = 3.0f;

// Whitespace-separated words of one data line, read in place.
class Words {
 public:
  explicit Words(char* line) : p_(line) {}
  // The next word, or null at the line's end.
  char* Next() {
    while (*p_ == ' ' || *p_ == '\t') ++p_;
    if (!*p_) return nullptr;
    char* start = p_;
    while (*p_ && *p_ != ' ' && *p_ != '\t') ++p_;
    // Ends the word by overwriting its separator, so the line must be writable; at the line's end
    // the pointer stays on the terminator and later calls give null.
    if (*p_) *p_++ = 0;
    return start;
  }
  bool Int(int32_t& out) {
    const char* w = Next();
    if (!w) return false;
    char* end = nullptr;
    errno = 0;
    // Trailing characters are ignored, so "12abc" reads as 12; a word with no leading number
    // fails, yet is still consumed.
    const long v = std::strtol(w, &end, 10);
    if (end == w) return false;
    // Out of range reads as a value no table holds.
    out = (errno == ERANGE || v > INT32_MAX || v < INT32_MIN) ? -1 : static_cast<int32_t>(v);
    return true;
  }
  bool Float(float& out) {
    const char* w = Next();
    if (!w) return false;
    char* end = nullptr;
    out = std::strtof(w, &end);
    return end != w;
  }

 private:
  char* p_;
};

bool IsComment(const char* line) { return !line[0] || line[0] == '#'; }

// Each data line of a text, in the file layer's line rules.
template <class Fn>
void ForEachDataLine(const char* text, uint32_t size, Fn fn) {
  CFileBuffer buffer;
  // The buffer only borrows the text; it is handed back before it is freed.
  buffer.data = reinterpret_cast<uint8_t*>(const_cast<char*>(text));
  // A null text counts as empty, so the loop below never runs.
  buffer.size = text ? size : 0;
  while (buffer.position < buffer.size) {
    char* line = buffer.ReadDataLine();
    if (!IsComment(line)) fn(line);
  }
  buffer.data = nullptr;
  buffer.size = 0;
}

// The bounds are strict and height plays no part: a box from x 10 to 20 takes points with 7 < x <
// 23.
bool InBox(const RadarAreaBox& b, float x, float y) {
  return b.xMin - kBoxMargin < x && x < b.xMax + kBoxMargin && b.yMin - kBoxMargin < y &&
         y < b.yMax + kBoxMargin;
}
}  // namespace

int32_t RadarAreaCodeFromName(const char* name) {
  // ReadBlipRoutes passes its first word on unchecked and relies on null giving -1 here.
  if (!name) return -1;
  for (int32_t code = 0; code < kRadarAreaCount; ++code) {
    const char* known = svc::Shell().AreaName(code);
    if (known && std::strcmp(known, name) == 0) return code;
  }
  return -1;
}

// Unlike the routes, the table is not cleared first: an exit with no line keeps its old position,
// and a later line for the same exit wins.
void HUDRadar::ReadExitLocations(const char* text, uint32_t size) {
  ForEachDataLine(text, size, [this](char* line) {
    Words w(line);
    const char* name = w.Next();
    int32_t exit = -1;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!name || !w.Int(exit) || !w.Float(x) || !w.Float(y) || !w.Float(z)) return;
    const int32_t area = RadarAreaCodeFromName(name);
    if (area < 0 || exit < 0 || exit >= kRadarExitCount) return;
    exitLocations[area][exit] = CVector(x, y, z);
  });
}

// Each row names the area the viewer is in, then lists exit numbers by destination: after the
// name, "0 2 1" means exit 0 towards area 0, exit 2 towards area 1 and exit 1 towards area 2.
// Destinations past the end of a short row stay at 0, which is itself an exit number and not
// "none".
void HUDRadar::ReadBlipRoutes(const char* text, uint32_t size) {
  std::memset(blipRoutes, 0, sizeof blipRoutes);
  ForEachDataLine(text, size, [this](char* line) {
    Words w(line);
    const int32_t area = RadarAreaCodeFromName(w.Next());
    if (area < 0) return;
    int32_t value = 0;
    // Values past the 64th have no area to lead to.
    for (int32_t i = 0; i < kRadarAreaCount && w.Int(value); ++i) blipRoutes[area][i] = value;
  });
}

void HUDRadar::ReadAreaBoxes(const char* text, uint32_t size) {
  RadarAreaBox* boxes = RadarAreaBoxes();
  for (int32_t i = 0; i < kRadarAreaCount; ++i) boxes[i] = RadarAreaBox{};
  ForEachDataLine(text, size, [boxes](char* line) {
    Words w(line);
    const char* name = w.Next();
    // Filled locally and stored only once the whole line has parsed, so a broken line leaves the
    // area unlisted instead of half set. The file gives the limits axis by axis, minimum before
    // maximum.
    RadarAreaBox b;
    if (!name || !w.Float(b.xMin) || !w.Float(b.xMax) || !w.Float(b.yMin) || !w.Float(b.yMax) ||
        !w.Float(b.zMin) || !w.Float(b.zMax))
      return;
    const char* type = w.Next();
    if (!type) return;
    const int32_t area = RadarAreaCodeFromName(name);
    if (area < 0) return;
    b.type = RadarAreaTypeFromName(type);
    b.rotation = RadarAreaRotation(area);
    b.listed = true;
    boxes[area] = b;
  });
}

int32_t FindRadarArea(float x, float y, float) {
  const RadarAreaBox* boxes = RadarAreaBoxes();
  // Most areas have no box: unrolled, the walk past them is a test each.
#pragma GCC unroll 8
  for (int32_t code = 2; code < kRadarAreaCount; ++code) {
    if (!boxes[code].listed || !InBox(boxes[code], x, y)) continue;
    // The lowest code wins where boxes overlap, and a hit on 31 ends the walk too, so a higher
    // area under it is not reached.
    return code == 31 ? 0 : code;
  }
  return 0;
}

int32_t HUDRadar::GetLevel(float x, float y, float z) {
  return GetLevelInArea(FindRadarArea(x, y, z), z);
}

int32_t HUDRadar::GetLevelInArea(int32_t area, float z) {
  // Area 0 is outdoors; one outside the table is taken as outdoors too.
  if (area <= 0 || area >= kRadarAreaCount) return 0;
  const RadarAreaBox& b = RadarAreaBoxes()[area];
  // Other types are returned as the level itself, so callers get either an area type or, for a
  // multi-floor area, a floor from 1 to 3.
  if (b.type != kAreaIndoorMultiFloor) return b.type;
  // Floors are equal thirds of the box: from 0 to 9, z 2 is floor 1, z 3 is floor 2 and z 6 is
  // floor 3. Heights below the box count as floor 1 and those above it as floor 3.
  const float height = b.zMax - b.zMin;
  const float up = z - b.zMin;
  if (up < height / 3.0f) return 1;
  if (up < height * 2.0f / 3.0f) return 2;
  return 3;
}

CVector HUDRadar::GetBlipDisplayPosition(const CVector& point) const {
  return GetBlipDisplayPosition(point, FindRadarArea(point.x, point.y, point.z));
}

CVector HUDRadar::GetBlipDisplayPosition(const CVector& point, int32_t area) const {
  if (area < 0 || area >= kRadarAreaCount) return point;  // no area: where it is
  // A route naming no exit shows the blip where it is.
  const auto exitOf = [this, &point](int32_t from, int32_t to) {
    const int32_t exit = blipRoutes[from][to];
    if (exit < 0 || exit >= kRadarExitCount) return point;
    return exitLocations[from][exit];
  };
  // The map views show the world from outdoors, so an indoor point moves to the exit that area 0
  // has for it, wherever the player is.
  if (viewMode != 0) {
    const int32_t type = RadarAreaBoxes()[area].type;
    if (type != kAreaOutdoor && type != kAreaNone) return exitOf(0, area);
    return point;
  }
  // With the radar in area 5 and blipRoutes[5][0] at 2, an outdoor blip is shown at
  // exitLocations[5][2]. trackedArea indexes the table unchecked, so it must hold a valid area
  // code.
  if (area != trackedArea) return exitOf(trackedArea, area);
  return point;
}

int32_t HUDRadar::TileColumn(float x) const {
  // Not clamped: with 20 tiles, x = 0 is column 10, and points west of the world give negative
  // columns.
  return static_cast<int32_t>(std::floor((x + kRadarWorldSize / 2) / TileSize()));
}
int32_t HUDRadar::TileRow(float y) const {
  // Rows count down from the top while y grows upwards: with 20 tiles, y = 0 is row 9 and the
  // bottom edge is row 19.
  return static_cast<int32_t>(
      std::ceil(float(tileCount - 1) - (y + kRadarWorldSize / 2) / TileSize()));
}

void HUDRadar::CreateTileTables() {
  const size_t tiles = size_t(tileCount) * size_t(tileCount);
  tileSlots.assign(tiles, -1);
  exteriorSlots.assign((tiles + 1) / 2, -1);
  winterSlots.assign((tiles + 1) / 2, -1);
  char name[32];
  for (size_t i = 0; i < tiles; ++i) {
    std::snprintf(name, sizeof name, "radar%03d", int(i));
    tileSlots[i] = CTxdStore::FindSlot(name);
    const size_t pair = i / 2;
    // Two neighbouring tiles share one exterior, named after the odd index: tiles 6 and 7 both use
    // "EXTradar007". The second tile skips the lookup once the first has found it.
    if (exteriorSlots[pair] != -1) continue;
    std::snprintf(name, sizeof name, "EXTradar%03d", int(i | 1));
    exteriorSlots[pair] = CTxdStore::FindSlot(name);
    std::snprintf(name, sizeof name, "EXTwinradar%03d", int(i | 1));
    winterSlots[pair] = CTxdStore::FindSlot(name);
  }
  const auto named = [](const std::vector<int32_t>& table, std::vector<uint32_t>& out) {
    out.clear();
    for (size_t i = 0; i < table.size(); ++i)
      if (table[i] >= 0) out.push_back(uint32_t(i));
  };
  named(tileSlots, namedTileSlots);
  named(exteriorSlots, namedExteriorSlots);
  named(winterSlots, namedWinterSlots);
}

namespace {
// The whole file, or false (leaving the tables) when it is missing.
template <class Fn>
void ReadRadarFile(const char* path, Fn fn) {
  // The buffer lives only for this call, so the reader must copy whatever it keeps.
  CFileBuffer file;
  if (!file.LoadFile(path)) return;
  fn(reinterpret_cast<const char*>(file.data), file.size);
}
}  // namespace

void HUDRadar::Initialise() {
  Reset();
  ResetBlips();
  CreateTileTables();
  ReadRadarFile("Config\\Dat\\ExitLocs.dat",
                [this](const char* t, uint32_t n) { ReadExitLocations(t, n); });
  ReadRadarFile("Config\\Dat\\BlipLocs.dat",
                [this](const char* t, uint32_t n) { ReadBlipRoutes(t, n); });
  ReadRadarFile("Config\\Dat\\areabbox.dat",
                [](const char* t, uint32_t n) { ReadAreaBoxes(t, n); });
}

void HUDRadar::Reset() {
  HUDComponent::Reset();
  SetVisible(true);
  // Taken from the live ranges, which stay as they are here, as do the blips and tiles.
  currentRange = float(liveRanges[kRangeNormal]);
  highlightedSlot = -1;
  highlightEnd = 0;
  floorLock = false;
  pointLock = false;
  playerOverride = false;
  suppressIcons = false;
  hidePlayerBlip = false;
  showNearestBusStop = true;
}

void HUDRadar::Shutdown() {
  plat::RecordCall("HUDRadar::Shutdown");
  if (HUDRadar* radar = HUDManager::Get<HUDRadar>(kHudRadar)) {
    radar->ReleaseAllTiles();
    radar->ReleaseSprites();
  }
}

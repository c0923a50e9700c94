/*
 * Runs the radar's frame: Render saves the render states, lets Update choose the tracked point,
 * turn and range and draw the tiles, then adds the ring or the map view and walks the blip table.
 * A point goes from world to radar space, is pulled to the disc's rim in the HUD view, and then
 * goes to the screen. Those steps read the view centre, range and rotation that Update sets, so
 * Update has to run before anything is placed. LoadBinary supplies the layout and ranges they
 * depend on. The area test at the top of Render works on the area found the frame before, since
 * the new one is looked up only after Update.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "camera/camera_manager.h"
#include "hud/hud_radar.h"
#include "hud/hud_radar_kept.h"
#include "hud/hud_state.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "peds/player_vehicle.h"
#include "platform/call_record.h"
#include "platform/log.h"
#include "render/objects/render_states.h"
#include "render/world_markers.h"
#include "services/ai_service.h"
#include "services/ped_service.h"

namespace {
constexpr float kPi = 3.14159265f;
// World units from the centre to the rim on foot. It is also the least range outdoors on foot and
// the fallback when the range is not positive.
constexpr float kOnFootRange = 40.0f;
// The most tiles a side the tables are made for: past it a record is read
// as a broken one.
constexpr int32_t kMaxTilesPerSide = 100;

float HFactor() { return CPreferences::s_scale2D[kScale2DX]; }
float VFactor() { return CPreferences::s_scale2D[kScale2DY]; }

// The horizontal name sits at the offset and the vertical one eight bytes on. Each buffer has one
// byte more than the name.
void Name8Pair(const uint8_t* r, uint32_t offset, char h[9], char v[9]) {
  hudrec::Name8(r, offset, h);
  hudrec::Name8(r, offset + 8, v);
}
}  // namespace

// Without a record every member keeps the value it had. Each SetAnchors call comes just before the
// conversions meant for its pair, so the blocks below can't be reordered freely.
void HUDRadar::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "radar");
  if (!r) return;
  // The record is raw bytes with no promise of alignment, so the floats are copied out bit by bit
  // instead of being read through a float pointer.
  for (int i = 0; i < 4; ++i) {
    uint32_t bits = 0;
    std::memcpy(&bits, r + 4 * i, 4);
    std::memcpy(&frameInsets[i], &bits, 4);
  }
  std::memcpy(&rangeStep, r + 16, 4);
  // Five colours at indices 0 to 4; PedBlipColour answers 1 to 5, so its callers subtract one.
  for (int i = 0; i < 5; ++i) pedColours[i] = hudrec::Colour(r, 20 + 4 * uint32_t(i));
  tilePixelSize = hudrec::I16(r, 40);
  // A count below 1 would give the tile clamps an upper bound under their lower one, so a bad
  // count is logged and the old one stays.
  const int32_t count = hudrec::I16(r, 42);
  if (count < 1 || count > kMaxTilesPerSide) {
    plat::Log("HUD radar: %d tiles a side is not 1-%d; the radar keeps %d", count, kMaxTilesPerSide,
              tileCount);
  } else {
    tileCount = count;
  }
  char h[9], v[9];
  // Pair 1 places the radar; the component keeps it.
  Name8Pair(r, 132 + 16 * 0, h, v);
  SetAnchors(h, v);
  radarRect =
      ConvertRect(hudrec::I16(r, 44), hudrec::I16(r, 46), hudrec::I16(r, 48), hudrec::I16(r, 50));
  // Taken from the converted rectangle, so the centre is already in screen units. The radius below
  // stays unscaled, and RadarToScreen applies the scale to it.
  radarCentre = {radarRect.left + radarRect.width / 2, radarRect.top + radarRect.height / 2};
  radius = hudrec::I16(r, 52);
  radiusSquared = radius * radius;
  iconSize = hudrec::I16(r, 54);
  startZoom = hudrec::I16(r, 58);
  largestZoom = hudrec::I16(r, 60);
  smallestZoom = hudrec::I16(r, 62);
  mapTileWidth = hudrec::I16(r, 68);
  mapTileHeight = hudrec::I16(r, 70);
  frameScale = hudrec::I16(r, 74);
  framedMapSize = {float(hudrec::I16(r, 80)), float(hudrec::I16(r, 82))};
  for (int i = 0; i < 4; ++i) layoutRanges[i] = hudrec::I16(r, 84 + 2 * uint32_t(i));
  legendLineSpacing = hudrec::I16(r, 110);
  hintIconSize = hudrec::I16(r, 124);
  // Pair 3 places the framed map, centred across the screen.
  Name8Pair(r, 132 + 16 * 2, h, v);
  SetAnchors(h, v);
  framedMapPosition = ConvertPoint(hudrec::I16(r, 76), hudrec::I16(r, 78));
  // Replaces the converted x and keeps only the converted y. A map 400 wide at a factor of 1
  // starts at 320 - 200 = 120, which leaves equal margins on a screen 640 wide.
  framedMapPosition.x = 320.0f - framedMapSize.x * 0.5f * HFactor();
  // Pair 4 places the legend, pair 5 the button hints, whose two y values
  // are stored 15 short.
  Name8Pair(r, 132 + 16 * 3, h, v);
  SetAnchors(h, v);
  legendRect =
      ConvertRect(hudrec::I16(r, 92), hudrec::I16(r, 94), hudrec::I16(r, 96), hudrec::I16(r, 98));
  Name8Pair(r, 132 + 16 * 4, h, v);
  SetAnchors(h, v);
  hintPosition = ConvertPoint(hudrec::I16(r, 112), float(hudrec::I16(r, 114)) + 15.0f);
  hintTextY = ConvertPoint(hudrec::I16(r, 112), float(hudrec::I16(r, 130)) + 15.0f).y;
  // Back to pair 1, so the anchors left on the component are the radar's own and not those of the
  // hints.
  Name8Pair(r, 132, h, v);
  SetAnchors(h, v);
  // Has to follow the reading of layoutRanges, which it copies.
  RadarRestoreMinMax();
  ComputeMapScales();
}

// Update reads the live ranges, so this drops any change made to them and returns to the loaded
// layout.
void HUDRadar::RadarRestoreMinMax() {
  for (int i = 0; i < 4; ++i) liveRanges[i] = layoutRanges[i];
}

// In the HUD view the result is in units of the range, so the rim lies at length 1: with no turn,
// a centre of (100, 200) and a range of 40, the point (120, 200) gives (0.5, 0). The range must
// not be zero.
void HUDRadar::WorldToRadar(float x, float y, float& u, float& v) const {
  if (viewMode == 0) {
    const float a = (x - viewCentre.x) / currentRange, b = (y - viewCentre.y) / currentRange;
    u = rotCos * a + rotSin * b;
    v = rotCos * b - rotSin * a;
  } else {
    // The map views leave out centre and range, so the result stays in world units. With
    // SetRotation's quarter turn, (100, 50) becomes about (-50, 100).
    u = x * rotCos - y * rotSin;
    v = y * rotCos + x * rotSin;
  }
}

// Undoes the HUD branch of WorldToRadar by turning the other way, then scaling and shifting. It
// relies on rotSin and rotCos being the sine and cosine of one turn, so that their squares sum to
// 1.
void HUDRadar::RadarToWorld(float u, float v, float& x, float& y) const {
  x = (u * rotCos - v * rotSin) * currentRange + viewCentre.x;
  y = (u * rotSin + v * rotCos) * currentRange + viewCentre.y;
}

HUDPoint HUDRadar::RadarToScreen(float u, float v) const {
  if (viewMode != 0) return MapToScreen(u, v);
  // Radar v grows upwards and screen y downwards, hence the subtraction. With centre (80, 400),
  // radius 50 and factors of 1, (0.5, 0.5) lands on (105, 375).
  return {u * radius * HFactor() + radarCentre.x, radarCentre.y - v * radius * VFactor()};
}

// Returns the length from before the clamp, which is how PlaceBlip knows that a point was outside.
// (3, 4) returns 5 and becomes (0.6, 0.8). The division happens only above 1, so the centre itself
// never divides by zero.
float HUDRadar::ClampToDisc(float& u, float& v) const {
  const float length = std::sqrt(u * u + v * v);
  if (viewMode == 0 && length > 1.0f) {
    u /= length;
    v /= length;
  }
  return length;
}

void HUDRadar::SetRotation() {
  float angle = 0.0f;
  // The map views have a fixed quarter turn, whatever the camera does.
  if (viewMode != 0) {
    rotSin = 1.0f;
    rotCos = std::cos(kPi / 2);
    return;
  }
  if (pointLock) {
    rotSin = std::sin(lockHeading);
    rotCos = std::cos(lockHeading);
    return;
  }
  angle = TheCamera.heading;
  // Subtracting pi flips the sine's sign, so the camera's heading turns the radar the opposite way
  // to a lock heading of the same value. A heading of pi/2 gives a sine of -1 and a cosine of
  // about 0.
  rotSin = std::sin(angle - kPi);
  rotCos = std::cos(angle);
}

// True only when the HUD view was brought fully up to date. Rotation, range and view centre are
// all settled before DrawTiles, which places the tiles by them.
bool HUDRadar::Update() {
  // A lock wins over the override, and the override over the player. With none of them the last
  // tracked point stays.
  if (pointLock && viewMode == 0) {
    tracked = lockPoint;
  } else if (playerOverride) {
    tracked = playerOverridePos;
  } else if (const CPlayerPed* player = FindPlayerPed()) {
    tracked = player->GetPosition();
  }
  // Leaves after the tracked point is chosen, so Render still looks up the area of the current
  // position while the picture is letterboxed.
  if (viewMode == 0 && TheCamera.letterboxMode != 0) return false;
  SetRotation();
  currentLevel = GetLevel(tracked.x, tracked.y, tracked.z);
  if (currentLevel != 0) {
    // On a numbered level the range jumps straight to its value; the easing below is for level 0.
    currentRange = float(liveRanges[kRangeIndoor]);
  } else {
    const bool riding = FindPlayerVehicle() != nullptr;
    const float target = riding ? float(liveRanges[kRangeNormal]) : kOnFootRange;
    // The clamp needs its lower bound below its upper one, so the sign of the stored step is
    // dropped.
    const float step = std::fabs(rangeStep);
    // Moves by at most one step a call, not by elapsed time: from 40 towards 100 with a step of 2
    // it goes 42, 44 and so on.
    currentRange += std::clamp(target - currentRange, -step, step);
    // Coming out from an indoor range of 20, the range rises to 40 at once instead of easing up.
    currentRange = std::max(currentRange, kOnFootRange);
    // Applied after the minimum, so when riding a normal range under 40 still wins.
    if (riding) currentRange = std::min(currentRange, float(liveRanges[kRangeNormal]));
  }
  // A zero range would map every point to infinity.
  if (!(currentRange > 0.0f)) currentRange = kOnFootRange;
  // The map views take their own centre and draw no tiles here; Render calls DrawMapView for them
  // afterwards.
  if (viewMode != 0) {
    tilesPending = true;
    viewCentre = mapViewCentre;
    return false;
  }
  viewCentre = {tracked.x, tracked.y};
  if (drawTiles) DrawTiles();
  return true;
}

namespace {
// Sutherland-Hodgman against one edge of the square -1..1: keeps the side
// where sign * coordinate <= 1.
int ClipEdge(const float* in, int n, float* out, int axis, float sign) {
  // Input and output must be different buffers, since later points are still read while earlier
  // ones are written. Clipping a convex polygon against one edge adds at most one point, so four
  // corners can grow to eight over the four edges.
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const float* a = in + 2 * i;
    const float* b = in + 2 * (i + 1 < n ? i + 1 : 0);
    // How far each end lies inside the edge; negative means outside.
    const float da = 1.0f - sign * a[axis], db = 1.0f - sign * b[axis];
    if (da >= 0.0f) {
      out[2 * m] = a[0];
      out[2 * m + 1] = a[1];
      ++m;
    }
    // One end is inside and the other outside, so da - db can't be zero. From 0.5 to 1.5 against
    // the edge at 1, da is 0.5 and db is -0.5, so t is 0.5 and the crossing falls at 1.
    if ((da >= 0.0f) != (db >= 0.0f)) {
      const float t = da / (da - db);
      out[2 * m] = a[0] + (b[0] - a[0]) * t;
      out[2 * m + 1] = a[1] + (b[1] - a[1]) * t;
      ++m;
    }
  }
  return m;
}
}  // namespace

namespace {
// While the player and the camera stand still the tiles meet the square the
// same way frame after frame, so the last few clips are kept by the bits of
// the corners they were given.
struct KeptSquareClip {
  // The corners of an unfilled entry are never set, so they must not be compared until this is
  // true.
  bool used = false;
  float in[8];
  // May be 0: that a tile misses the square is worth keeping too.
  int outCount = 0;
  float out[2 * HUDRadar::kMaxClipVertices];
};
using KeptSquareClips = radar_kept::Ring<KeptSquareClip, 8>;

int PlainClipToSquare(const float in[8], float out[2 * HUDRadar::kMaxClipVertices]) {
  float a[2 * HUDRadar::kMaxClipVertices], b[2 * HUDRadar::kMaxClipVertices];
  std::memcpy(a, in, sizeof(float) * 8);
  // The two buffers take turns as source and target, and the last pass writes straight to the
  // caller's. A polygon clipped away entirely passes through the remaining edges as 0 points.
  int n = 4;
  n = ClipEdge(a, n, b, 0, 1.0f);
  n = ClipEdge(b, n, a, 0, -1.0f);
  n = ClipEdge(a, n, b, 1, 1.0f);
  n = ClipEdge(b, n, out, 1, -1.0f);
  return n;
}
}  // namespace

int HUDRadar::ClipToSquare(const float in[8], float out[2 * kMaxClipVertices]) {
  KeptSquareClips& kept = KeptSquareClips::Shared();
  for (const KeptSquareClip& k : kept.entries) {
    // Compared by bits, so a match gives exactly what clipping again would. 0 and -0 count as
    // different, which costs just one more clip.
    if (!k.used || std::memcmp(k.in, in, sizeof k.in) != 0) continue;
    std::memcpy(out, k.out, sizeof(float) * 2 * size_t(k.outCount));
    return k.outCount;
  }
  const int n = PlainClipToSquare(in, out);
  // A count that would not fit an entry is handed back without being kept.
  if (n < 0 || n > kMaxClipVertices) return n;
  KeptSquareClip& k = kept.Oldest();
  k.used = true;
  std::memcpy(k.in, in, sizeof k.in);
  k.outCount = n;
  std::memcpy(k.out, out, sizeof(float) * 2 * size_t(n));
  return n;
}

// Draws the three by three block around the view centre. Streaming is asked for first because
// DrawTile draws nothing without a dictionary. DrawTile clamps its arguments, so from column 0 the
// request for -1 means column 0 again.
void HUDRadar::DrawTiles() {
  const int32_t column = TileColumn(viewCentre.x), row = TileRow(viewCentre.y);
  StreamTilesAround(column, row);
  for (int32_t r = row - 1; r <= row + 1; ++r)
    for (int32_t c = column - 1; c <= column + 1; ++c)
      if (DrawTile(c, r)) ++tilesDrawn;
}

bool HUDRadar::BlinkShows(const RadarBlip& b) const {
  if (viewMode != 0 || b.kind == 6) return true;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // Besides ending the blink, this keeps the unsigned subtraction below from wrapping.
  if (b.blinkUntil <= now) return true;
  // Quarter-second turns counted back from the end: 999 to 750 ms left gives 3 and shows, 749 to
  // 500 gives 2 and hides, and the last 249 ms hide before the blip stays on.
  return ((b.blinkUntil - now) / 250u) % 2u == 1u;
}

// Where a blip shows on screen, and whether it lies within the radar's edge;
// `area` is the point's, found already.
bool HUDRadar::PlaceBlip(const CVector& at, int32_t area, HUDPoint& screen) const {
  const CVector shown = GetBlipDisplayPosition(at, area);
  float u = 0.0f, v = 0.0f;
  WorldToRadar(shown.x, shown.y, u, v);
  // A point outside is moved to the rim but still reported as outside. In the map views the length
  // is in world units, and the callers use the answer only in the HUD view.
  const float length = ClampToDisc(u, v);
  screen = RadarToScreen(u, v);
  return length <= 1.0f;
}

namespace {
// Displays 2, 4 and 5 show the blip in the world too.
bool HasWorldMarker(const RadarBlip& b) {
  return b.display == 2 || b.display == 4 || b.display == 5;
}
// Display 2 is in the world only, 1 and 3 on the radar only, 4 and 5 on both.
bool OnRadar(const RadarBlip& b) { return b.display == 1 || (b.display >= 3 && b.display <= 5); }

// The blip's pointer over its place this frame: no radar blip of its own.
void RequestBlipMarker(const RadarBlip& b, const CVector& at, const CColourRGBA& colour,
                       CEntity* owner) {
  CWorldMarkers::RequestMarker(2, -1, 0, at, b.markerSize, CVector(0.0f, 0.0f, 0.0f), -1, colour.r,
                               colour.g, colour.b, owner, false, 0);
}

// The icon is not checked here; DrawBlips lets through only slots whose icon is within the table.
CColourRGBA IconColour(int32_t icon) {
  const RadarIconInfo& i = kRadarIcons[icon];
  return CColourRGBA(i.red, i.green, i.blue, 255);
}

// Where an entity blip's pointer floats: at a ped's eyes (the top of its
// spheres until the head is known), above the top of anything else's
// collision box.
CVector MarkerPoint(const CEntity* e, bool ped) {
  CVector at = e->GetPosition();
  if (ped) {
    CVector eyes;
    // The cast holds only for a ped, so `ped` must come from the blip's kind.
    if (svc::Peds().EyePosition(const_cast<CPed*>(static_cast<const CPed*>(e)), &eyes)) return eyes;
    at.z += e->GetHeight();
    return at;
  }
  ColModelBounds bounds;
  if (e->GetColBounds(bounds)) at.z += bounds.boxMax.z;
  return at;
}
}  // namespace

// The world pointer is asked for before the radar tests, so a blip that is off the radar or in the
// dark part of its blink keeps its pointer.
void HUDRadar::DrawCoordBlip(int32_t slot) {
  const RadarBlip& b = blips[slot];
  if (!(b.flags & kBlipCanSee)) return;
  // In the map views a point in a locked part stays hidden, except for icons 0 and 29.
  if (viewMode != 0 && b.icon != 0 && b.icon != 29 && !IsPointUnlocked(b.x, b.y)) return;
  const CVector at(b.x, b.y, b.z);
  const int32_t area = FindRadarArea(b.x, b.y, b.z);
  if (HasWorldMarker(b) && area == trackedArea)
    RequestBlipMarker(b, at, IconColour(b.icon), nullptr);
  if (!OnRadar(b)) return;
  HUDPoint screen;
  const bool within = PlaceBlip(at, area, screen);
  // The point's level, from the area already found for it.
  const int32_t level = GetLevelInArea(area, b.z);
  // Inside the rim, in the same area and on the same level. A short-ranged blip needs all three in
  // the HUD view, while others are held at the rim.
  const bool near = within && area == trackedArea && level == currentLevel;
  if ((b.flags & kBlipShortRanged) && !near && viewMode == 0) return;
  if (!BlinkShows(b)) return;
  // Icon 17 borrows icon 0 here, for the picture and for the height mark's rules alike.
  const int32_t icon = b.icon == 17 ? 0 : b.icon;
  DrawIcon(icon, screen.x, screen.y, 1.0f, 255, HeightMark(icon, b.z, level));
}

// Gives a number from 1 to 5 for pedColours. The first test that matches decides, so the ally
// chain outranks the attitude tests. A missing ped or player ends in 1 unless the kind or icon
// settled it earlier.
int32_t HUDRadar::PedBlipColour(const RadarBlip& b, const CPed* ped, bool& asMissionIcon) const {
  asMissionIcon = false;
  if (b.kind == 6) return 2;
  const CPed* player = FindPlayerPed();
  if (ped && player && svc::AI().InAllyChain(player, ped)) return 5;
  if (b.icon == 27) return 5;
  if (b.kind == 13 || b.icon == 17) {
    asMissionIcon = true;
    return 3;
  }
  if (!ped || !player) return 1;
  if (ped->GetAttitudeToPed(player) <= 1) return 2;
  if (ped->CanReceiveGift()) return ped->giftRequired ? 2 : 1;
  if (ped->IsFriendly(player)) return 5;
  return 1;
}

void HUDRadar::DrawEntityBlip(int32_t slot) {
  const RadarBlip& b = blips[slot];
  const CPlaceable* e = BlipEntityOf(b);
  // Removal can clear this very slot, so `b` is not used after it, and DrawBlips checks each
  // listed slot again when its turn comes.
  if (!e) {
    // The drawing pass is where a blip outliving its entity goes.
    RemoveBlipsForEntity(b.kind, b.target);
    return;
  }
  if (b.display < 1 || b.display > 5) return;
  const CVector at = e->GetPosition();
  if (viewMode != 0 && !IsPointUnlocked(at.x, at.y)) {
    const int32_t i = b.icon;
    if (i != 0 && i != 17 && i != 26 && i != 29 && i != 34) return;
  }
  // These take their colour from how the ped stands to the player rather than from the icon table.
  const bool pedShape = IsPedBlipKind(b.kind) && (b.icon == 2 || b.icon == 17 || b.icon == 27);
  bool asMissionIcon = false;
  // The 0 is never used as an index: each use of colour - 1 happens only when pedShape is true.
  // The cast to CPed rests on the same test.
  const int32_t colour =
      pedShape ? PedBlipColour(b, static_cast<const CPed*>(e), asMissionIcon) : 0;
  if (HasWorldMarker(b)) {
    const auto* entity = static_cast<const CEntity*>(e);
    RequestBlipMarker(b, MarkerPoint(entity, IsPedBlipKind(b.kind)),
                      pedShape ? pedColours[colour - 1] : IconColour(b.icon),
                      const_cast<CEntity*>(entity));
  }
  if (!OnRadar(b)) return;
  const int32_t area = FindRadarArea(at.x, at.y, at.z);
  // Coordinate blips have no such test: an entity in another area is dropped unless its icon
  // allows any area.
  if (area != trackedArea && !kRadarIcons[b.icon].anyArea) return;
  HUDPoint screen;
  const bool within = PlaceBlip(at, area, screen);
  const int32_t level = GetLevelInArea(area, at.z);
  const bool near = within && area == trackedArea && level == currentLevel;
  if ((b.flags & kBlipShortRanged) && !near && viewMode == 0) return;
  if (!BlinkShows(b)) return;
  const int32_t mark = viewMode == 0 ? HeightMark(b.icon, at.z, level) : 2;
  if (pedShape) {
    if (!asMissionIcon) {
      // DrawShape knows nothing of hiddenIcons, and the count below must not rise for a blip that
      // isn't drawn, so both are tested first.
      if (suppressIcons || hiddenIcons[b.icon]) return;
      ++blipsShown;
      DrawShape(screen.x, screen.y, float(b.size), pedColours[colour - 1], 255, mark);
      return;
    }
    DrawIcon(0, screen.x, screen.y, 1.0f, 255, mark);
    return;
  }
  DrawIcon(b.icon == 17 ? 0 : b.icon, screen.x, screen.y, 1.0f, 255, mark);
}

namespace {
// The entity blips the map views keep: the mission marks and their arrows.
bool ShownOnMapViews(int32_t icon) {
  // DrawBlips applies this list to most entity kinds but not to kind 12, which goes straight to
  // DrawEntityBlip.
  for (int32_t i : {0, 1, 3, 17, 26, 29, 30, 31, 34})
    if (icon == i) return true;
  return false;
}

// The blip pass blends over the radar without depth and puts the states
// back as it found them.
class BlipPassStates {
 public:
  // Every state is read before the first one is set; otherwise the destructor would put back the
  // pass's own values.
  BlipPassStates() {
    for (int i = 0; i < kCount; ++i) RwGetRenderState(kStates[i], &kept[i]);
    RwSetRenderState(kRsZWrite, 0);
    RwSetRenderState(kRsZTest, 0);
    RwSetRenderState(kRsVertexAlpha, 1);
    RwSetRenderState(kRsSrcBlend, 5);
    RwSetRenderState(kRsDestBlend, 6);
  }
  ~BlipPassStates() {
    for (int i = 0; i < kCount; ++i) RwSetRenderState(kStates[i], kept[i]);
  }
  // A copy would restore the states a second time, possibly after others had changed them.
  BlipPassStates(const BlipPassStates&) = delete;
  BlipPassStates& operator=(const BlipPassStates&) = delete;

 private:
  static constexpr int kCount = 5;
  static constexpr int kStates[kCount] = {kRsZWrite, kRsZTest, kRsVertexAlpha, kRsSrcBlend,
                                          kRsDestBlend};
  int kept[kCount] = {};
};
}  // namespace

void HUDRadar::DrawBlips() {
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // Done before the letterbox test, so a highlight runs out even while nothing is drawn.
  if (highlightedSlot >= 0 && highlightEnd < now) highlightedSlot = -1;
  if (viewMode == 0 && TheCamera.letterboxMode != 0) return;
  const BlipPassStates states;
  if (viewMode == 0 && !suppressIcons) DrawNorthMarker();
  const bool inside = viewMode == 0 && trackedArea != 0;
  // One walk of the table finds the save points, the bus stops and the
  // slots that may draw, by layer in slot order. The drawing slots are
  // checked again as their turn comes, since drawing an entity's blip can
  // take others away.
  constexpr int kLayers = 8;
  // Each layer has room for the whole table, since all blips could share one layer.
  int16_t byLayer[kLayers][kRadarBlipCount];
  int32_t inLayer[kLayers] = {};
  int16_t saves[kRadarBlipCount], buses[kRadarBlipCount];
  int32_t saveCount = 0, busCount = 0;
  for (int32_t s = 0; s < blipSlotsTaken; ++s) {
    const RadarBlip& b = blips[s];
    if (b.kind == 10) saves[saveCount++] = int16_t(s);
    if (!(b.flags & kBlipInUse)) continue;
    if (b.icon == 28) buses[busCount++] = int16_t(s);
    if (b.icon < 0 || b.icon >= kRadarIconCount) continue;
    const int layer = kRadarIcons[b.icon].layer;
    if (layer >= 0 && layer < kLayers) byLayer[layer][inLayer[layer]++] = int16_t(s);
  }
  // The nearest save point, the one in the player's area first.
  int32_t nearestSave = -1;
  float best = 0.0f;
  for (int32_t k = 0; k < saveCount; ++k) {
    const int32_t s = saves[k];
    const RadarBlip& b = blips[s];
    const int32_t area = FindRadarArea(b.x, b.y, b.z);
    // A save point in the tracked area ends the search whatever its distance; the others compete
    // by squared distance, which orders them without a root.
    if (area == trackedArea) {
      nearestSave = s;
      break;
    }
    const CVector d = GetBlipDisplayPosition(CVector(b.x, b.y, b.z), area);
    const float dd = (d.x - tracked.x) * (d.x - tracked.x) + (d.y - tracked.y) * (d.y - tracked.y);
    if (nearestSave < 0 || dd < best) nearestSave = s, best = dd;
  }
  // Stays -1 when the option is off or the player is inside, and then no slot matches it in the
  // HUD view. `best` still holds the save points' value, but the first stop overwrites it.
  int32_t nearestBus = -1;
  if (showNearestBusStop && !inside) {
    for (int32_t k = 0; k < busCount; ++k) {
      const int32_t s = buses[k];
      const RadarBlip& b = blips[s];
      const CVector d = GetBlipDisplayPosition(CVector(b.x, b.y, b.z));
      const float dd =
          (d.x - tracked.x) * (d.x - tracked.x) + (d.y - tracked.y) * (d.y - tracked.y);
      if (nearestBus < 0 || dd < best) nearestBus = s, best = dd;
    }
  }
  // Layers are drawn from 0 upwards, so a higher one lies over a lower one.
  for (int layer = 0; layer < kLayers; ++layer) {
    for (int32_t k = 0; k < inLayer[layer]; ++k) {
      const int32_t s = byLayer[layer][k];
      const RadarBlip& b = blips[s];
      // While one slot is highlighted, the other blips are left out.
      if (highlightedSlot >= 0 && s != highlightedSlot) continue;
      if (!(b.flags & kBlipInUse) || b.icon < 0 || b.icon >= kRadarIconCount || b.icon == 7)
        continue;
      // A slot changed during the pass may hold an icon of another layer, and it must not be drawn
      // out of turn.
      if (kRadarIcons[b.icon].layer != layer) continue;
      if (b.icon == 4 && inside) continue;
      switch (b.kind) {
        case 10:
          // The break leaves the switch, so this slot draws nothing. A save point that passes
          // still goes through the bus stop test below before it is drawn.
          if (viewMode == 0 && s != nearestSave) break;
          [[fallthrough]];
        case 5:
        case 4:
          if (b.icon == 28 && viewMode == 0 && s != nearestBus) break;
          [[fallthrough]];
        case 8:
        case 9:
          DrawCoordBlip(s);
          break;
        case 12:
          if (viewMode != 0) DrawEntityBlip(s);
          break;
        case 1:
        case 2:
        case 3:
        case 6:
        case 7:
        case 11:
        case 13:
          if (b.icon >= 35) break;  // collectibles show on the full-screen map only
          if (viewMode != 0 && !ShownOnMapViews(b.icon)) break;
          DrawEntityBlip(s);
          break;
        default:
          break;
      }
    }
  }
  // Comes after the layers, so the arrow lies over the blips.
  if (!suppressIcons && !hidePlayerBlip) {
    // The player arrow at the tracked position.
    float u = 0.0f, v = 0.0f;
    const CVector shown = GetBlipDisplayPosition(tracked);
    WorldToRadar(shown.x, shown.y, u, v);
    ClampToDisc(u, v);
    playerArrow = RadarToScreen(u, v);
    const CPlayerPed* player = FindPlayerPed();
    const float heading = player ? player->GetHeading() : 0.0f;
    // DrawPlayerArrow adds pi/2 back in the map views, so what remains there is the heading less
    // the area's rotation plus the arrow's own pi/4. In the HUD view it adds the camera's heading
    // instead.
    DrawPlayerArrow(
        playerArrow.x, playerArrow.y,
        viewMode == 0 ? heading : heading - kPi / 2 - RadarAreaBoxes()[trackedArea].rotation, 255);
  }
}

void HUDRadar::Render() {
  blipsShown = 0;
  tilesDrawn = 0;
  spritesDrawn = 0;
  shapesDrawn = 0;
  drawTiles = true;
  regionTrianglesDrawn = 0;
  if (viewMode == 0) {
    const int32_t type = RadarAreaBoxes()[trackedArea].type;
    // Must be settled before Update, which draws the tiles. It holds back DrawRing as well.
    if (type == kAreaRingOnly) drawTiles = false;
    // Leaves before any render state is changed, so there is nothing to put back.
    if (type == kAreaNone) {
      trackedArea = FindRadarArea(tracked.x, tracked.y, tracked.z);
      return;
    }
  }
  int kept[3] = {};
  RwGetRenderState(kRsZTest, &kept[0]);
  RwGetRenderState(kRsZWrite, &kept[1]);
  RwGetRenderState(kRsVertexAlpha, &kept[2]);
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsVertexAlpha, 0);
  Update();
  // Looked up after Update has moved the tracked point and before DrawBlips, which compares each
  // blip's area with it.
  trackedArea = FindRadarArea(tracked.x, tracked.y, tracked.z);
  // After the tiles, so that the ring covers their edge.
  if (viewMode == 0 && drawTiles && TheCamera.letterboxMode == 0) DrawRing();
  if (viewMode != 0) DrawMapView();
  DrawBlips();
  if (viewMode == 2) {
    DrawCollectibleBlips();
    DrawLegendAndHints();
  }
  RwSetRenderState(kRsZTest, kept[0]);
  RwSetRenderState(kRsZWrite, kept[1]);
  RwSetRenderState(kRsVertexAlpha, kept[2]);
  // Published after the last drawing, when the counts are complete.
  CurrentHudState().radarBlipsShown = blipsShown;
  CurrentHudState().radarTilesDrawn = tilesDrawn;
}

// Walks the blips without drawing pictures or shapes: world pointers are still requested and blips
// whose entity is gone are still removed. The flag returns to its earlier value, which may already
// have been true.
void HUDRadar::DrawHiddenPass() {
  plat::RecordCall("HUDRadar::DrawHiddenPass");
  const bool kept = suppressIcons;
  suppressIcons = true;
  DrawBlips();
  suppressIcons = kept;
}

// The HUD radar's pixels: its tiles cut to the disc, the ring, the north
// marker, the blips' pictures and shapes and the player arrow, all through
// the 2D drawing. A picture the HUD's dictionary lacks draws nothing, so a
// missing sprite never shows as a plain box.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>

#include "app/core/preferences.h"
#include "camera/camera_manager.h"
#include "gameplay/game_clock.h"
#include "hud/hud_manager.h"
#include "hud/hud_radar.h"
#include "hud/hud_radar_kept.h"
#include "hud/hud_state.h"
#include "render/draw_2d.h"
#include "render/im2d.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr int kRingIcon = 90;
constexpr int kNorthIcon = 96;
constexpr float kNorthDistance = 40.0f;
constexpr float kArrowHalfSize = 11.0f;
constexpr float kMarkSize = 5.0f;
const CColourRGBA kWhite{255, 255, 255, 255};
const CColourRGBA kIconWhite{235, 235, 235, 255};
const CColourRGBA kRingColour{16, 16, 16, 255};

float HFactor() { return CPreferences::s_scale2D[kScale2DX]; }
float VFactor() { return CPreferences::s_scale2D[kScale2DY]; }

// The unit circle's corners of the disc polygon, counter-clockwise, worked
// out once: every tile of every frame clips against them.
struct DiscCorners {
  float u[HUDRadar::kDiscSides], v[HUDRadar::kDiscSides];
  DiscCorners() {
    for (int k = 0; k < HUDRadar::kDiscSides; ++k) {
      const float a = float(k) * 2.0f * kPi / float(HUDRadar::kDiscSides);
      u[k] = std::cos(a);
      v[k] = std::sin(a);
    }
  }
};

const DiscCorners& Corners() {
  static const DiscCorners corners;
  return corners;
}

// Keeps the side of the edge a -> b (counter-clockwise) towards the centre;
// `kept` says every point was inside and `out` was left alone.
int ClipDiscEdge(const float* in, int n, float* out, float ax, float ay, float bx, float by,
                 bool& kept) {
  const float ex = bx - ax, ey = by - ay;
  const auto side = [&](const float* p) { return ex * (p[1] - ay) - ey * (p[0] - ax); };
  float sides[HUDRadar::kMaxDiscVertices];
  bool allInside = true;
  for (int i = 0; i < n; ++i) {
    sides[i] = side(in + 2 * i);
    allInside = allInside && sides[i] >= 0.0f;
  }
  // Nothing crosses an edge every point is inside of: the polygon stays
  // (the loop below keeps one point fewer than its room).
  kept = allInside && n < HUDRadar::kMaxDiscVertices;
  if (kept) return n;
  int m = 0;
  for (int i = 0; i < n && m + 2 <= HUDRadar::kMaxDiscVertices; ++i) {
    const float* p = in + 2 * i;
    const int next = i + 1 < n ? i + 1 : 0;
    const float* q = in + 2 * next;
    const float sp = sides[i], sq = sides[next];
    if (sp >= 0.0f) {
      out[2 * m] = p[0];
      out[2 * m + 1] = p[1];
      ++m;
    }
    // A point on the edge is kept once, never again as a crossing.
    if ((sp > 0.0f && sq < 0.0f) || (sp < 0.0f && sq > 0.0f)) {
      const float t = sp / (sp - sq);
      out[2 * m] = p[0] + (q[0] - p[0]) * t;
      out[2 * m + 1] = p[1] + (q[1] - p[1]) * t;
      ++m;
    }
  }
  return m;
}

// The polygon's bounds: left, right, bottom, top; all NaN when a point is
// not finite, so that no edge is passed over for it.
void Bounds(const float* p, int n, float box[4]) {
  box[0] = box[2] = 3.4e38f;
  box[1] = box[3] = -3.4e38f;
  bool finite = true;
  for (int i = 0; i < n; ++i) {
    const float x = p[2 * i], y = p[2 * i + 1];
    finite = finite && std::isfinite(x) && std::isfinite(y);
    box[0] = std::min(box[0], x);
    box[1] = std::max(box[1], x);
    box[2] = std::min(box[2], y);
    box[3] = std::max(box[3], y);
  }
  if (!finite) std::fill(box, box + 4, std::numeric_limits<float>::quiet_NaN());
}

// Whether the whole box lies well inside the edge a -> b: its corner
// furthest out is. The side is linear, so every point in the box is as far
// in as that corner, and the margin dwarfs the rounding of the side itself
// (a few 1e-8 on the unit disc), so each point's side comes out >= 0 and
// the edge would keep the polygon as it is.
bool BoxWellInside(const float box[4], float ax, float ay, float bx, float by) {
  const float ex = bx - ax, ey = by - ay;
  const float px = ey >= 0.0f ? box[1] : box[0];
  const float py = ex >= 0.0f ? box[2] : box[3];
  return ex * (py - ay) - ey * (px - ax) > 1e-4f;
}

void EmitFan(NiTexture* texture, const float* screen, const float* uv, int n) {
  Im2DSetListColour(kWhite);
  Im2DSetRaster(texture);
  Im2DBeginFan(n);
  Im2DEmitVertices(screen, uv, n, 0);
  Im2DEnd();
}

void Triangle(float ax, float ay, float bx, float by, float cx, float cy,
              const CColourRGBA& colour) {
  // The quad's last two corners meet, which leaves the triangle.
  DrawColouredQuad(ax, ay, bx, by, cx, cy, cx, cy, colour);
}

CColourRGBA Towards(const CColourRGBA& from, uint8_t r, uint8_t g, uint8_t b, float t) {
  const auto mix = [t](uint8_t x, uint8_t y) {
    return uint8_t(float(x) + (float(y) - float(x)) * std::clamp(t, 0.0f, 1.0f));
  };
  return {mix(from.r, r), mix(from.g, g), mix(from.b, b), from.a};
}
}  // namespace

namespace {
// Every edge of the disc in turn; n within the room.
int ClipToEveryEdge(const float* in, int n, float* out) {
  constexpr int kMaxDiscVertices = HUDRadar::kMaxDiscVertices, kDiscSides = HUDRadar::kDiscSides;
  float a[2 * kMaxDiscVertices], b[2 * kMaxDiscVertices];
  std::copy(in, in + 2 * n, a);
  float* from = a;
  float* to = b;
  float box[4];
  Bounds(from, n, box);
  const DiscCorners& c = Corners();
  for (int k = 0; k < kDiscSides && n > 0; ++k) {
    const int j = k + 1 < kDiscSides ? k + 1 : 0;
    // Most edges of the disc are far from a tile's piece of it.
    if (n < kMaxDiscVertices && BoxWellInside(box, c.u[k], c.v[k], c.u[j], c.v[j])) continue;
    bool kept = false;
    const int m = ClipDiscEdge(from, n, to, c.u[k], c.v[k], c.u[j], c.v[j], kept);
    if (kept) continue;
    n = m;
    std::swap(from, to);
    Bounds(from, n, box);
  }
  std::copy(from, from + 2 * n, out);
  return n;
}

// While the player and the camera stand still the tiles come to the disc
// the same frame after frame, so the last few clips are kept by the bits of
// the points they were given.
struct KeptClip {
  int inCount = -1;
  float in[2 * HUDRadar::kMaxClipVertices];
  int outCount = 0;
  float out[2 * HUDRadar::kMaxDiscVertices];
};
using KeptClips = radar_kept::Ring<KeptClip, 8>;
}  // namespace

int HUDRadar::ClipToDisc(const float* in, int n, float* out) {
  n = std::clamp(n, 0, kMaxDiscVertices);
  const bool keepable = n > 0 && n <= kMaxClipVertices;
  if (keepable) {
    for (const KeptClip& k : KeptClips::Shared().entries) {
      if (k.inCount != n || std::memcmp(k.in, in, sizeof(float) * 2 * size_t(n)) != 0) continue;
      std::copy(k.out, k.out + 2 * k.outCount, out);
      return k.outCount;
    }
  }
  const int m = ClipToEveryEdge(in, n, out);
  if (keepable) {
    KeptClip& k = KeptClips::Shared().Oldest();
    k.inCount = n;
    std::copy(in, in + 2 * n, k.in);
    k.outCount = m;
    std::copy(out, out + 2 * m, k.out);
  }
  return m;
}

namespace {
// While the player and the camera stand still the HUD radar's tiles fan out
// the same way frame after frame, so the last few fans are kept by
// everything a fan is made from: the tile, the view and the disc on the
// screen, floats by their bits.
struct FanKey {
  int32_t column = 0, row = 0, tileCount = 0;
  float view[10] = {};
  bool operator==(const FanKey& o) const {
    return column == o.column && row == o.row && tileCount == o.tileCount &&
           std::memcmp(view, o.view, sizeof view) == 0;
  }
};

struct KeptFan {
  bool used = false;
  FanKey key;
  int n = 0;
  float screen[2 * HUDRadar::kMaxDiscVertices];
  float uv[2 * HUDRadar::kMaxDiscVertices];
};
using KeptFans = radar_kept::Ring<KeptFan, 12>;
}  // namespace

int HUDRadar::TileFan(int32_t column, int32_t row, float* screen, float* uv) const {
  // The map views place points through their own scales: not kept.
  if (viewMode != 0) return MakeTileFan(column, row, screen, uv);
  FanKey key;
  key.column = std::clamp(column, 0, tileCount - 1);
  key.row = std::clamp(row, 0, tileCount - 1);
  key.tileCount = tileCount;
  const float view[10] = {viewCentre.x, viewCentre.y,  currentRange,  rotCos,    rotSin,
                          radius,       radarCentre.x, radarCentre.y, HFactor(), VFactor()};
  std::memcpy(key.view, view, sizeof view);
  KeptFans& kept = KeptFans::Shared();
  for (const KeptFan& f : kept.entries) {
    if (!f.used || !(f.key == key)) continue;
    std::copy(f.screen, f.screen + 2 * f.n, screen);
    std::copy(f.uv, f.uv + 2 * f.n, uv);
    return f.n;
  }
  const int n = MakeTileFan(column, row, screen, uv);
  if (n < 0 || n > kMaxDiscVertices) return n;
  KeptFan& f = kept.Oldest();
  f.used = true;
  f.key = key;
  f.n = n;
  std::copy(screen, screen + 2 * n, f.screen);
  std::copy(uv, uv + 2 * n, f.uv);
  return n;
}

int HUDRadar::MakeTileFan(int32_t column, int32_t row, float* screen, float* uv) const {
  column = std::clamp(column, 0, tileCount - 1);
  row = std::clamp(row, 0, tileCount - 1);
  const float t = TileSize(), half = kRadarWorldSize / 2;
  const float left = float(column) * t - half, right = left + t;
  const float top = float(tileCount - row) * t - half, bottom = top - t;
  float quad[8];
  WorldToRadar(left, bottom, quad[0], quad[1]);
  WorldToRadar(right, bottom, quad[2], quad[3]);
  WorldToRadar(right, top, quad[4], quad[5]);
  WorldToRadar(left, top, quad[6], quad[7]);
  float square[2 * kMaxClipVertices];
  const int inSquare = ClipToSquare(quad, square);
  float disc[2 * kMaxDiscVertices];
  const int n = inSquare > 0 ? ClipToDisc(square, inSquare, disc) : 0;
  // A tile that only touches the disc leaves a sliver of no area.
  float area = 0.0f;
  for (int i = 0; i < n; ++i) {
    const int j = i + 1 < n ? i + 1 : 0;
    area += disc[2 * i] * disc[2 * j + 1] - disc[2 * j] * disc[2 * i + 1];
  }
  if (n < 3 || std::fabs(area) < 1e-6f) return 0;
  for (int i = 0; i < n; ++i) {
    float x = 0.0f, y = 0.0f;
    RadarToWorld(disc[2 * i], disc[2 * i + 1], x, y);
    uv[2 * i] = std::clamp((x - left) / t, 0.0f, 8.0f);
    uv[2 * i + 1] = std::clamp((top - y) / t, 0.0f, 8.0f);
    const HUDPoint p = RadarToScreen(disc[2 * i], disc[2 * i + 1]);
    screen[2 * i] = p.x;
    screen[2 * i + 1] = p.y;
  }
  return n;
}

void HUDRadar::TileTextureName(const char* prefix, int32_t index, char (&out)[32]) {
  if (index < 0) {  // never a tile's; printf's own form
    std::snprintf(out, sizeof out, "%s%02d", prefix, int(index));
    return;
  }
  char digits[12];
  int n = 0;
  do {
    digits[n++] = char('0' + index % 10);
    index /= 10;
  } while (index > 0);
  if (n < 2) digits[n++] = '0';
  size_t at = 0;
  for (; prefix[at] && at + 1 < sizeof out; ++at) out[at] = prefix[at];
  while (n > 0 && at + 1 < sizeof out) out[at++] = digits[--n];
  out[at] = '\0';
}

namespace {
// A tile's texture as last found in its dictionary by name, kept by the
// dictionary's serial: the same tiles are drawn every frame.
struct KeptTile {
  const TexDictionary* dictionary = nullptr;
  uint64_t serial = 0;
  const char* prefix = nullptr;
  int32_t index = -1;
  NiTexture* texture = nullptr;
};
KeptTile g_keptTiles[32];

NiTexture* FindTileTexture(const TexDictionary& dictionary, const char* prefix, int32_t index) {
  KeptTile& kept = g_keptTiles[size_t(index) % std::size(g_keptTiles)];
  if (kept.dictionary == &dictionary && kept.serial == dictionary.GetSerial() &&
      kept.prefix == prefix && kept.index == index)
    return kept.texture;
  char name[32];
  HUDRadar::TileTextureName(prefix, index, name);
  kept = {&dictionary, dictionary.GetSerial(), prefix, index, dictionary.FindTexture(name)};
  return kept.texture;
}
}  // namespace

bool HUDRadar::DrawTile(int32_t column, int32_t row) {
  column = std::clamp(column, 0, tileCount - 1);
  row = std::clamp(row, 0, tileCount - 1);
  const int32_t index = column + tileCount * row;
  const int32_t floor = floorLock ? lockedFloor : currentLevel;
  static const char* const kFloorNames[4] = {"radar", "1stradar", "2ndradar", "3rdradar"};
  if (floor < 0 || floor > 3) return false;
  const TexDictionary* dictionary = GetTileDictionary(index, floor != 0);
  if (!dictionary) return false;
  static const char* const kWinterName = "winradar";
  const NiTexturePtr texture =
      FindTileTexture(*dictionary, floor == 0 && winter ? kWinterName : kFloorNames[floor], index);
  if (!texture) return false;
  float screen[2 * kMaxDiscVertices], uv[2 * kMaxDiscVertices];
  const int n = TileFan(column, row, screen, uv);
  if (n < 3) return false;
  EmitFan(texture, screen, uv, n);
  return true;
}

void HUDRadar::LoadSprites() {
  if (spritesLoaded) return;
  const int slot = CurrentHudState().dictionarySlot;
  const TexDictionary* hud = slot >= 0 ? CTxdStore::GetDictionary(slot) : nullptr;
  if (!hud) return;
  for (int i = 0; i < kRadarIconCount; ++i)
    iconSprites[i] = kRadarIcons[i].texture[0] ? hud->FindTexture(kRadarIcons[i].texture) : nullptr;
  arrowSprite = hud->FindTexture("radar_centre");
  spritesLoaded = true;
}

NiTexture* HUDRadar::IconSprite(int32_t icon) {
  if (icon < 0 || icon >= kRadarIconCount) return nullptr;
  LoadSprites();
  return iconSprites[icon];
}

NiTexture* HUDRadar::ArrowSprite() {
  LoadSprites();
  return arrowSprite;
}

void HUDRadar::ReleaseSprites() {
  for (NiTexturePtr& sprite : iconSprites) sprite = nullptr;
  arrowSprite = nullptr;
  spritesLoaded = false;
}

int32_t HUDRadar::HeightMark(int32_t icon, float z, int32_t level) const {
  if (icon < 0 || icon >= kRadarIconCount) return 2;
  const RadarIconInfo& info = kRadarIcons[icon];
  if (currentLevel != 0 && viewMode == 0) {
    if (!info.floorArrows) return 2;
    return level < currentLevel ? 1 : level > currentLevel ? 0 : 2;
  }
  if (!info.heightArrows) return 2;
  if (z - 4.5f > tracked.z) return 0;
  if (z + 4.5f < tracked.z) return 1;
  return 2;
}

float HUDRadar::MapIconFactor(float grow, float least) const {
  // From the largest scale (smallest zoom) to the smallest: grow + least
  // down to least.
  const float h = float(mapTileHeight);
  const float s1 = smallestZoom > 0.0f ? h / smallestZoom : 0.0f;
  const float s2 = largestZoom > 0.0f ? h / largestZoom : 0.0f;
  const float scale = mapZoom > 0.0f ? h / mapZoom : 0.0f;
  if (s2 == s1) return least;
  return (1.0f - (scale - s1) / (s2 - s1)) * grow + least;
}

bool HUDRadar::DrawIcon(int32_t icon, float x, float y, float scale, uint8_t alpha,
                        int32_t heightMark) {
  if (suppressIcons || icon < 0 || icon >= kRadarIconCount || hiddenIcons[icon]) return false;
  const RadarIconInfo& info = kRadarIcons[icon];
  const CColourRGBA own{info.red, info.green, info.blue, 255};
  if (heightMark == 0 || heightMark == 1) {
    DrawShape(x, y, kMarkSize, own, heightMark == 1 ? 127 : 255, heightMark);
    ++blipsShown;
    return true;
  }
  float f = scale * 0.5f;
  if (viewMode == 1) f = 0.35f;
  if (viewMode == 2) {
    // The full map shows only the categories the legend has on.
    if (!CategoryShown(info.legend)) return false;
    f = MapIconFactor(1.3f, 0.7f);
  }
  const float half = float(iconSize) * f;
  const float l = x - half * HFactor(), r = x + half * HFactor();
  const float t = y - half * VFactor(), b = y + half * VFactor();
  if (r < 0.0f || l > 640.0f || b < 0.0f || t > 480.0f) return false;
  ++blipsShown;
  CColourRGBA colour = kIconWhite;
  if (icon == 18) {
    // The sleep icon darkens through the small hours.
    const int32_t hour = CGameClock::GetHours();
    const float dark = hour == 1                ? float(CGameClock::GetMinutes()) / 59.0f
                       : hour >= 2 && hour <= 6 ? 1.0f
                                                : 0.0f;
    colour = Towards(own, 115, 32, 32, dark);
  }
  colour.a = alpha;
  if (NiTexture* sprite = IconSprite(icon)) {
    DrawTexturedBox(l, t, r, b, sprite, colour, CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
    ++spritesDrawn;
  }
  return true;
}

void HUDRadar::DrawShape(float x, float y, float size, const CColourRGBA& colour, uint8_t alpha,
                         int32_t heightMark) {
  if (suppressIcons || TheCamera.letterboxMode != 0) return;
  float c = size;
  if (viewMode == 2) c *= 2.0f;
  if (viewMode == 1) c *= 0.5f;
  const float sx = HFactor(), sy = VFactor();
  const CColourRGBA black{0, 0, 0, heightMark == 1 ? uint8_t(127) : alpha};
  CColourRGBA own = colour;
  own.a = heightMark == 1 ? uint8_t(127) : alpha;
  if (heightMark == 0 || heightMark == 1) {
    const float dir = heightMark == 0 ? -1.0f : 1.0f;
    const auto tri = [&](float k, const CColourRGBA& fill) {
      Triangle(x, y + dir * (k + 3.0f) * sy, x + (k + 3.0f) * sx, y - dir * (k + 2.0f) * sy,
               x - (k + 3.0f) * sx, y - dir * (k + 2.0f) * sy, fill);
    };
    tri(c, black);
    tri(c - 1.0f, own);
  } else {
    const float centre[2] = {x, y};
    DrawFilledCircle(centre, c, black, 8);
    DrawFilledCircle(centre, c - 1.0f, own, 8);
  }
  ++shapesDrawn;
}

void HUDRadar::DrawPlayerArrow(float x, float y, float angle, uint8_t alpha) {
  NiTexture* sprite = ArrowSprite();
  if (!sprite) return;
  const float a = viewMode == 0 ? angle + TheCamera.heading - kPi / 4 : angle + kPi / 2 + kPi / 4;
  const float half = viewMode == 2 ? float(iconSize) * MapIconFactor(1.5f, 1.0f) : kArrowHalfSize;
  float px[4], py[4];
  for (int k = 0; k < 4; ++k) {
    const float ak = a + float(k) * kPi / 2;
    px[k] = x + std::sin(ak) * half * HFactor();
    py[k] = y + std::cos(ak) * half * VFactor();
  }
  int zTest = 0, zWrite = 0;
  RwGetRenderState(kRsZTest, &zTest);
  RwGetRenderState(kRsZWrite, &zWrite);
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  const CColourRGBA colour{255, 255, 255, alpha};
  // Corner 3 leads, so an unturned arrow keeps the sprite upright.
  DrawTexturedQuad(px[3], py[3], px[2], py[2], px[0], py[0], px[1], py[1], sprite, colour,
                   CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
  RwSetRenderState(kRsZTest, zTest);
  RwSetRenderState(kRsZWrite, zWrite);
  ++spritesDrawn;
}

void HUDRadar::DrawNorthMarker() {
  NiTexture* sprite = HUDManager::GetIcon(kNorthIcon);
  if (!sprite) return;
  const float turn = pointLock ? lockHeading : TheCamera.heading;
  const float a = RadarAreaRotation(trackedArea) + turn;
  const float b = pointLock ? a : a - kPi;
  const float x = radarCentre.x + kNorthDistance * std::cos(a) * HFactor();
  const float y = radarCentre.y + kNorthDistance * std::sin(b) * VFactor();
  const float hx = float(iconSize) * 0.5f * HFactor(), hy = float(iconSize) * 0.5f * VFactor();
  DrawTexturedBox(x - hx, y - hy, x + hx, y + hy, sprite, kIconWhite, CUVPair{0.0f, 0.0f},
                  CUVPair{1.0f, 1.0f});
  ++spritesDrawn;
}

void HUDRadar::DrawRing() {
  NiTexture* sprite = HUDManager::GetIcon(kRingIcon);
  if (!sprite) return;
  RwSetRenderState(kRsVertexAlpha, 1);
  DrawTexturedBox(radarRect.left, radarRect.top, radarRect.left + radarRect.width,
                  radarRect.top + radarRect.height, sprite, kRingColour, CUVPair{0.0f, 0.0f},
                  CUVPair{1.0f, 1.0f});
  ++spritesDrawn;
}

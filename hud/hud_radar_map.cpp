// The map screen's two views of the radar: the framed map and the full-screen
// map the player pans and zooms, the regions the story has not opened yet laid
// over both, and the legend's input.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/front_end_draw.h"
#include "frontend/menu_input.h"
#include "frontend/text_database.h"
#include "gameplay/chapter_info.h"
#include "gameplay/collectibles.h"
#include "hud/hud_manager.h"
#include "hud/hud_radar.h"
#include "hud/hud_state.h"
#include "render/draw_2d.h"
#include "render/im2d.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"
#include "services/shell_service.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {
// World position the view opens on and returns to when recentred; ComputeMapScales may still move
// it to keep the view in bounds.
constexpr float kCentreX = 198.0f, kCentreY = -73.0f;
// Left, top, right and bottom limits for region corners in the full-screen view: the 640 by 480
// screen widened by 704 on every side (640 + 704 = 1344, 480 + 704 = 1184). Triangles may run off
// the screen, but their coordinates stay bounded.
constexpr float kClampFull[4] = {-704.0f, -704.0f, 1344.0f, 1184.0f};
const CColourRGBA kRegionColour{255, 255, 255, 120};
const CColourRGBA kFrameColour{215, 215, 215, 255};
const CColourRGBA kFrameBorder{0, 0, 0, 192};
const CColourRGBA kWhite{255, 255, 255, 255};
constexpr int kZoomAxis = 19, kPanAxisX = 17, kPanAxisY = 16;
constexpr int kRecentreInput = 14, kLegendInput = 12, kToggleInput = 7;
constexpr int kMinusXInput = 3, kPlusXInput = 2, kMinusYInput = 1, kPlusYInput = 0;

struct MapHint {
  const char* key;
  int action;
};
constexpr int kMapHintCount = 6;
// DrawLegendAndHints relies on this order: entry 1 is left out while the legend is up and entry 5
// is drawn only then. The actions of the last three match kRecentreInput, kLegendInput and
// kToggleInput, so change them together.
constexpr MapHint kMapHints[kMapHintCount] = {{"MAP_THUMBNAIL", 8}, {"MAP_SCROLL", 25},
                                              {"MAP_ZOOM", 26},     {"MAP_RECENTER", 14},
                                              {"MAP_MENU", 12},     {"MAP_TOGGLE", 7}};
constexpr int kCheckmarkSprite = 3;
const CColourRGBA kLegendFill{128, 128, 128, 216};
const CColourRGBA kCheckBoxColour{96, 96, 96, 225};
constexpr int kExpandSize = 256;

// Order matters, since mapSprites is filled by the same index. Entry 3 is kCheckmarkSprite, 4 to 7
// are the framed map's quarters and 8 to 11 its winter quarters, each set running top left, top
// right, bottom left, bottom right.
const char* const kSpriteNames[HUDRadar::kMapSpriteCount] = {
    "HUD_winleft",   "HUD_winmid",    "HUD_winright",  "HUD_checkmark",
    "minimap01",     "minimap02",     "minimap03",     "minimap04",
    "minimap_win01", "minimap_win02", "minimap_win03", "minimap_win04"};

float HFactor() { return CPreferences::s_scale2D[kScale2DX]; }
float VFactor() { return CPreferences::s_scale2D[kScale2DY]; }

// A band of triangles (a strip) from one point to another: `vertices` corners
// alternating between the band's two sides, each triangle three in a row.
RadarRegionMesh Band(float x0, float y0, float x1, float y1, float width, int vertices) {
  RadarRegionMesh m;
  const float dx = x1 - x0, dy = y1 - y0;
  const float length = std::sqrt(dx * dx + dy * dy);
  // The band widens to one side only, along the normal (-dy, dx). From (-320, -720) to (-320, 640)
  // with width 30, nx is -30 and ny is 0, so it covers x from -350 to -320. A zero length gives a
  // zero normal instead of a division by zero.
  const float nx = length > 0.0f ? -dy / length * width : 0.0f;
  const float ny = length > 0.0f ? dx / length * width : 0.0f;
  // Two corners share each step along the band. With 104 vertices there are 51 steps and both
  // sides reach the end; with 103 there are also 51, but only the first side does, so the band
  // ends in a point.
  const int steps = std::max((vertices - 1) / 2, 1);
  for (int i = 0; i < vertices; ++i) {
    const float t = float(std::min(i / 2, steps)) / float(steps);
    const float side = (i & 1) ? 1.0f : 0.0f;
    m.points.push_back({x0 + dx * t + nx * side, y0 + dy * t + ny * side});
  }
  for (int i = 0; i + 2 < vertices; ++i) m.triangles.push_back({i, i + 1, i + 2});
  return m;
}

// The built-in regions: two round the map's edge, drawn always, then the four
// the chapters open in turn, across the north of the map away from the yard.
const std::vector<RadarRegionMesh>& Regions() {
  // Built on the first call and kept, so references handed out by RadarRegionMeshAt stay valid.
  // IsPointUnlocked and DrawLockedRegions both take entry 2 + k as chapter mesh k, so new regions
  // can't be slipped in before or between those four.
  static const std::vector<RadarRegionMesh> regions = {
      Band(-320.0f, -720.0f, -320.0f, 640.0f, 30.0f, 104),
      Band(800.0f, 640.0f, -320.0f, 640.0f, 30.0f, 103),
      Band(780.0f, -700.0f, 780.0f, 620.0f, 80.0f, 113),
      Band(690.0f, -700.0f, 690.0f, 620.0f, 90.0f, 106),
      Band(600.0f, -700.0f, 600.0f, 620.0f, 90.0f, 24),
      Band(510.0f, -700.0f, 510.0f, 620.0f, 90.0f, 75),
  };
  return regions;
}

// Chapter mesh k (0-3) is locked in chapters 0 to k.
bool ChapterMeshLocked(int k) { return CChapterInfo::GetChapter() <= k; }

// Compares which side of each edge the point lies on. Either winding is accepted, because
// neighbouring triangles in a strip wind opposite ways. A point exactly on an edge, or any point
// tested against a flat triangle, counts as outside.
bool StrictlyInside(const RadarPoint& a, const RadarPoint& b, const RadarPoint& c, float x,
                    float y) {
  const auto cross = [x, y](const RadarPoint& p, const RadarPoint& q) {
    return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
  };
  // For corners (0,0), (1,0), (0,1) and the point (0.25, 0.25) these come to 0.25, 0.5 and 0.25:
  // all positive, so the point is inside.
  const float d0 = cross(a, b), d1 = cross(b, c), d2 = cross(c, a);
  return (d0 > 0.0f && d1 > 0.0f && d2 > 0.0f) || (d0 < 0.0f && d1 < 0.0f && d2 < 0.0f);
}

bool MeshHolds(const RadarRegionMesh& m, float x, float y) {
  const int32_t n = int32_t(m.points.size());
  for (const RadarTriangle& t : m.triangles) {
    // A triangle naming a corner the mesh doesn't have is passed over, so the indexing below stays
    // in range.
    if (t.a < 0 || t.b < 0 || t.c < 0 || t.a >= n || t.b >= n || t.c >= n) continue;
    if (StrictlyInside(m.points[size_t(t.a)], m.points[size_t(t.b)], m.points[size_t(t.c)], x, y))
      return true;
  }
  return false;
}
}  // namespace

int32_t RadarRegionMeshCount() { return int32_t(Regions().size()); }
const RadarRegionMesh& RadarRegionMeshAt(int32_t index) {
  const std::vector<RadarRegionMesh>& r = Regions();
  // An index out of range gives the nearest mesh: -1 gives the first and 9 the last. The clamp
  // needs a list that isn't empty, which the fixed one satisfies.
  return r[size_t(std::clamp(index, 0, int32_t(r.size()) - 1))];
}

// Opens the framed map (1) or the full-screen map (2), or closes either (0); other values change
// nothing. Opening resets centre, zoom and legend, and loads the "Radar" textures if their slot
// doesn't exist yet. Closing lets go of them, so the next opening loads them again.
void HUDRadar::SetViewMode(int32_t mode) {
  if (mode < 0 || mode > 2) return;
  // Set before ComputeMapScales runs, because that only asks for tiles when the mode isn't 0.
  viewMode = mode;
  if (mode == 0) {
    // Our own texture pointers go first, then the reference taken on loading, then the slot that
    // held the textures.
    for (NiTexturePtr& s : mapSprites) s = nullptr;
    const int slot = CTxdStore::FindSlot("Radar");
    if (slot >= 0) {
      if (CTxdStore::GetNumRefs(slot) > 0) CTxdStore::DropSlotRef(slot);
      CTxdStore::DeleteSlot(slot);
    }
    ComputeMapScales();
    return;
  }
  mapViewCentre = {kCentreX, kCentreY};
  legendShown = false;
  mapZoom = (smallestZoom + largestZoom) * 0.5f;
  ComputeMapScales();
  PushStreamingMemoryTag();
  // Room for the map's own pictures before they load.
  svc::Shell().FreeCachedMemory(false);
  // The current dictionary and the memory tag are both restored at the end of this function, so an
  // early return added in between would have to restore them too.
  CTxdStore::SaveCurrent();
  int slot = CTxdStore::FindSlot("Radar");
  if (slot < 0) {
    slot = CTxdStore::FindOrAddSlot("Radar");
    if (slot >= 0) {
      if (CTxdStore::LoadSlotFile(slot, "TXD/RdrItems.NFT")) CTxdStore::AddSlotRef(slot);
    }
  }
  if (slot >= 0 && CTxdStore::IsLoaded(slot)) {
    const TexDictionary* radar = CTxdStore::GetDictionary(slot);
    for (int i = 0; i < kMapSpriteCount; ++i)
      mapSprites[i] = radar ? radar->FindTexture(kSpriteNames[i]) : nullptr;
  }
  // Mode 1 needs no rectangle here, as DrawFramedMap sets clampRect to its frame on each draw.
  if (mode == 2) std::copy(kClampFull, kClampFull + 4, clampRect);
  CTxdStore::RestoreCurrent();
  PopStreamingMemoryTag();
}

// Derives the sizes that depend on mapZoom and the screen scale, pulls the view centre back into
// bounds and, with a view open, asks for the tiles around it. Call it after changing the zoom or
// the centre, or MapToScreen will work from old scales.
void HUDRadar::ComputeMapScales() {
  const float sx = HFactor(), sy = VFactor();
  const float zoom = mapZoom > 0.0f ? mapZoom : 1.0f;
  // Screen size of one tile. mapZoom divides, so a larger value shows more of the map: a 128-wide
  // tile at zoom 2 and screen scale 1 is 64 across.
  mapScaleX = float(mapTileWidth) / zoom * sx;
  mapScaleY = float(mapTileHeight) / zoom * sy;
  if (mapScaleX > 0.0f && mapScaleY > 0.0f) {
    // Half the screen's height and width turned into world units, counting 80 to a tile. With
    // mapScaleY at 48, g is 240 / 48 * 80 = 400, which holds the centre's x between 80 and 400.
    // When the view is larger than the span, the two limits cross and the lower one, applied last,
    // wins.
    const float g = 240.0f / mapScaleY * 80.0f, l = 320.0f / mapScaleX * 80.0f;
    mapViewCentre.x = std::max(std::min(mapViewCentre.x, 800.0f - g), g - 320.0f);
    mapViewCentre.y = std::max(std::min(mapViewCentre.y, 640.0f - l), l - 720.0f);
  }
  const float scale = frameScale != 0.0f ? frameScale : 1.0f;
  framedScaleX = framedMapSize.x / scale;
  framedScaleY = framedMapSize.y / scale;
  fullMapWidth = float(tileCount) * mapScaleX;
  fullMapHeight = float(tileCount) * mapScaleY;
  // The zoom at which a tile is 640 / 17 wide on screen, so that 17 tiles span the full width.
  // Putting it back into the mapScaleX formula cancels both the tile width and sx.
  if (sx > 0.0f) largestZoom = float(mapTileWidth) / (640.0f / 17.0f / sx);
  if (viewMode != 0) StreamTilesAround(TileColumn(mapViewCentre.x), TileRow(mapViewCentre.y));
}

// Turns radar coordinates into screen coordinates for the current view. Tiles, locked regions and
// collectible blips all go through it, which keeps them lined up with one another.
HUDPoint HUDRadar::MapToScreen(float u, float v) const {
  const float sx = HFactor(), sy = VFactor();
  if (viewMode == 2) {
    float cu = 0.0f, cv = 0.0f;
    WorldToRadar(mapViewCentre.x, mapViewCentre.y, cu, cv);
    const float t = TileSize();
    // The view centre lands on (320, 240), and v is flipped because screen y grows downwards. If t
    // is 80 and mapScaleX is 64, a point 40 to the right of the centre is drawn at x = 352.
    return {(u - cu) * (mapScaleX / t) + 320.0f, 240.0f - (v - cv) * (mapScaleY / t)};
  }
  const float s = frameScale != 0.0f ? frameScale : 1.0f;
  const float l = frameInsets[0], t = frameInsets[1], r = frameInsets[2], b = frameInsets[3];
  // The insets are the fractions of the whole map at which the frame starts and ends, so this is
  // the width the whole map would have. An empty span gives 0 rather than a division by zero.
  const float w = r - l != 0.0f ? framedMapSize.x / (r - l) : 0.0f;
  const float h = b - t != 0.0f ? framedMapSize.y / (b - t) : 0.0f;
  const float size = kRadarWorldSize;
  // With frameScale at 2, u = 0 falls at (0.5 - l) / (r - l) of the frame's width, the same place
  // DrawFramedMap joins its left and right pieces.
  return {((u + size / s) - size * l) * w / size * sx + framedMapPosition.x,
          ((size / s - v) - size * t) * h / size * sy + framedMapPosition.y};
}

// Tests the four chapter meshes only; the two edge bands never lock a point. For example (650, 0)
// lies in chapter mesh 1, so it is locked in chapters 0 and 1 and unlocked from chapter 2 on.
bool HUDRadar::IsPointUnlocked(float x, float y) const {
  for (int k = 0; k < 4; ++k)
    if (ChapterMeshLocked(k) && MeshHolds(RadarRegionMeshAt(2 + k), x, y)) return false;
  return true;
}

// Draws the edge bands and the chapter meshes still locked. clampRect must already suit the view:
// SetViewMode sets it for the full map, DrawFramedMap for the framed one. The render states
// changed here are put back at the end.
void HUDRadar::DrawLockedRegions() {
  int kept[3] = {};
  const int states[3] = {kRsVertexAlpha, kRsZTest, kRsZWrite};
  for (int i = 0; i < 3; ++i) RwGetRenderState(states[i], &kept[i]);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  const auto place = [this](const RadarPoint& p) {
    float u = 0.0f, v = 0.0f;
    WorldToRadar(p.x, p.y, u, v);
    HUDPoint s = MapToScreen(u, v);
    // Corners outside the rectangle are moved to its border, so nothing is drawn beyond it. A
    // triangle wholly past one side collapses to a line there.
    s.x = std::clamp(s.x, clampRect[0], clampRect[2]);
    s.y = std::clamp(s.y, clampRect[1], clampRect[3]);
    return s;
  };
  for (int32_t m = 0; m < RadarRegionMeshCount(); ++m) {
    if (m >= 2 && !ChapterMeshLocked(m - 2)) continue;
    const RadarRegionMesh& mesh = RadarRegionMeshAt(m);
    const int32_t n = int32_t(mesh.points.size());
    for (const RadarTriangle& t : mesh.triangles) {
      if (t.a < 0 || t.b < 0 || t.c < 0 || t.a >= n || t.b >= n || t.c >= n) continue;
      const HUDPoint a = place(mesh.points[size_t(t.a)]), b = place(mesh.points[size_t(t.b)]),
                     c = place(mesh.points[size_t(t.c)]);
      // The quad's last two corners meet, which leaves the triangle.
      DrawColouredQuad(a.x, a.y, b.x, b.y, c.x, c.y, c.x, c.y, kRegionColour);
      ++regionTrianglesDrawn;
    }
  }
  for (int i = 0; i < 3; ++i) RwSetRenderState(states[i], kept[i]);
}

bool HUDRadar::DrawMapTile(int32_t column, int32_t row) {
  // Out-of-range tiles become the nearest edge tile, so a caller should limit its loops or the
  // same edge tile is drawn repeatedly. False means the tile's dictionary or texture isn't
  // available and nothing was drawn.
  column = std::clamp(column, 0, tileCount - 1);
  row = std::clamp(row, 0, tileCount - 1);
  const int32_t index = column + tileCount * row;
  const TexDictionary* dictionary = GetTileDictionary(index, false);
  if (!dictionary) return false;
  char name[32];
  TileTextureName(winter ? "winradar" : "radar", index, name);
  const NiTexturePtr texture = dictionary->FindTexture(name);
  if (!texture) return false;
  const float t = TileSize(), half = kRadarWorldSize / 2;
  const float left = float(column) * t - half, right = left + t;
  // Row 0 is the row with the highest world y, and rows count downwards from there. With 20 tiles
  // of 80 units, column 6 and row 2 give left = -320 and top = 640.
  const float top = float(tileCount - row) * t - half, bottom = top - t;
  const float corners[4][2] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
  // Paired with the corners above: the bottom corners take v = 1 and the top ones v = 0.
  const float uv[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
  Im2DSetListColour(kWhite);
  Im2DSetRaster(texture);
  Im2DBeginFan(4);
  for (int i = 0; i < 4; ++i) {
    float u = 0.0f, v = 0.0f;
    WorldToRadar(corners[i][0], corners[i][1], u, v);
    const HUDPoint s = MapToScreen(u, v);
    Im2DVertexPos(s.x, s.y, 4095);
    Im2DVertexUV(uv[i][0], uv[i][1]);
    Im2DEmitVertex();
  }
  Im2DEnd();
  return true;
}

void HUDRadar::DrawFullMap() {
  // Input comes first so that the tile range, the tiles and the regions below all use this frame's
  // centre and zoom.
  HandleMapInput();
  // Left, bottom, right, top. The fill covers the whole screen and shows wherever no tile gets
  // drawn.
  const float screen[4] = {0.0f, 480.0f, 640.0f, 0.0f};
  DrawColouredRect(screen,
                   winter ? CColourRGBA{218, 233, 234, 255} : CColourRGBA{29, 115, 29, 255});
  const float t = TileSize();
  const int32_t column = int32_t(std::floor((800.0f + mapViewCentre.x) / t));
  // Rows run against world y, hence the subtraction and the ceil. With 20 tiles of 80 units, y =
  // -73 gives 19 - 9.0875 = 9.9125, so row 10, which spans y from -80 to 0.
  const int32_t row = int32_t(std::ceil(float(tileCount - 1) - (800.0f + mapViewCentre.y) / t));
  StreamTilesAround(column, row);
  // Must come before the tile loop, since DrawMapTile skips a tile whose dictionary isn't there.
  CStreaming::LoadAllRequestedModels(false);
  int kept[3] = {};
  const int states[3] = {kRsZTest, kRsZWrite, kRsVertexAlpha};
  for (int i = 0; i < 3; ++i) RwGetRenderState(states[i], &kept[i]);
  for (int i = 0; i < 3; ++i) RwSetRenderState(states[i], 0);
  RwSetRenderState(kRsTextureMode, 3);
  // Tiles to draw each side of the centre: half the screen's width in tiles, plus one for partly
  // visible ones. A mapScaleX of 64 gives 6. The small floor keeps the division from meeting zero.
  const int32_t g = int32_t(640.0f / std::max(mapScaleX, 1e-3f) * 0.5f + 1.0f);
  // The fixed limits keep to the part of the grid the view may roam: with 20 tiles of 80 units,
  // columns 6 to 19 cover x from -320 to 800 and rows 2 to 18 cover y from -720 to 640.
  const int32_t c0 = std::max({column - g, 0, 6}), c1 = std::min({column + g, tileCount - 1, 19});
  const int32_t r0 = std::max({row - g, 0, 2}), r1 = std::min({row + g, tileCount - 1, 18});
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1; ++c)
      if (DrawMapTile(c, r)) ++tilesDrawn;
  for (int i = 0; i < 3; ++i) RwSetRenderState(states[i], kept[i]);
  DrawLockedRegions();
}

void HUDRadar::DrawFramedMap() {
  const float sx = HFactor(), sy = VFactor();
  const float l = frameInsets[0], t = frameInsets[1], r = frameInsets[2], b = frameInsets[3];
  const float x = framedMapPosition.x, y = framedMapPosition.y;
  const float w = framedMapSize.x * sx, h = framedMapSize.y * sy;
  // How far across the frame the map's middle falls, where the quarter pictures meet. Insets of
  // 0.2 and 0.6 give 0.3 / 0.4 = 0.75. An empty span falls back to the middle.
  const float a = r - l != 0.0f ? (0.5f - l) / (r - l) : 0.5f;
  const float bb = b - t != 0.0f ? (0.5f - t) / (b - t) : 0.5f;
  const float midX = x + a * w, midY = y + bb * h;
  const int first = winter ? 8 : 4;
  struct Piece {
    float x0, y0, x1, y1, u0, v0, u1, v1;
  };
  // Each picture covers half the map in each direction, so a map fraction f becomes 2f on the left
  // or top pictures and 2f - 1 on the right or bottom ones. A right inset of 0.75 thus ends at 0.5
  // in the right-hand picture.
  const Piece pieces[4] = {{x, y, midX, midY, 2 * l, 2 * t, 1.0f, 1.0f},
                           {midX, y, x + w, midY, 0.0f, 2 * t, 2 * r - 1.0f, 1.0f},
                           {x, midY, midX, y + h, 2 * l, 0.0f, 1.0f, 2 * b - 1.0f},
                           {midX, midY, x + w, y + h, 0.0f, 0.0f, 2 * r - 1.0f, 2 * b - 1.0f}};
  for (int i = 0; i < 4; ++i) {
    NiTexture* sprite = mapSprites[first + i].Get();
    if (!sprite) continue;
    const Piece& p = pieces[i];
    DrawTexturedBox(p.x0, p.y0, p.x1, p.y1, sprite, kFrameColour, CUVPair{p.u0, p.v0},
                    CUVPair{p.u1, p.v1});
  }
  // Set before DrawLockedRegions, which clamps to it, so the regions stay within the frame.
  clampRect[0] = x;
  clampRect[1] = y;
  clampRect[2] = x + w;
  clampRect[3] = y + h;
  DrawLockedRegions();
  // A border one pixel wide round the frame, the inside left clear.
  const float edges[4][4] = {{x - 1.0f, y, x, y + h},
                             {x + w, y, x + w + 1.0f, y + h},
                             {x - 1.0f, y - 1.0f, x + w + 1.0f, y},
                             {x - 1.0f, y + h, x + w + 1.0f, y + h + 1.0f}};
  for (const auto& e : edges) {
    // Reordered to left, bottom, right, top, the order the full map's backdrop uses too.
    const float rect[4] = {e[0], e[3], e[2], e[1]};
    DrawColouredRect(rect, kFrameBorder);
  }
  StreamTilesAround(TileColumn(mapViewCentre.x), TileRow(mapViewCentre.y));
  CStreaming::LoadAllRequestedModels(false);
}

// Runs once per DrawFullMap, so every step below is per drawn frame. Zoom, recentring and the
// legend switch work at any time; the rest goes to the legend while it is up and to panning
// otherwise.
void HUDRadar::HandleMapInput() {
  const float zoomAxis = GetPadButtonValue(kZoomAxis, 0);
  // Readings within 0.3 of rest are ignored. Negative values raise mapZoom, which shrinks the
  // tiles and shows more of the map.
  if (zoomAxis < -0.3f) {
    mapZoom = std::min(mapZoom + 0.1f, largestZoom);
    ComputeMapScales();
  } else if (zoomAxis > 0.3f) {
    mapZoom = std::max(mapZoom - 0.1f, smallestZoom);
    ComputeMapScales();
  }
  if (GetPadButtonValue(kRecentreInput, 0) > 0.0f) {
    ClearMenuInputRepeat();
    mapViewCentre = {kCentreX, kCentreY};
  }
  if (IsPadButtonBeingPressed(kLegendInput, 0)) {
    ClearMenuInputRepeat();
    legendShown = !legendShown;
  }
  if (legendShown) {
    const MenuPadInput& menu = GetMenuPadInput(0);
    if (menu.nav[kMenuDown] && IsMenuInputRepeatDue(0)) {
      legendCursor = std::min(legendCursor + 1, kRadarLegendCount - 1);
      StartMenuInputRepeat(0);
    } else if (menu.nav[kMenuUp] && IsMenuInputRepeatDue(0)) {
      legendCursor = std::max(legendCursor - 1, 0);
      StartMenuInputRepeat(0);
    }
    legendCursor = std::clamp(legendCursor, 0, kRadarLegendCount - 1);
    if (IsPadButtonBeingPressed(kToggleInput, 0)) ToggleLegendEntry(legendCursor);
  } else {
    // Buttons win over the stick, and the minus button over the plus one. Either button counts as
    // a full stick push of 10.
    const auto step = [](int minus, int plus, int axis) {
      if (GetPadButtonValue(minus, 0) > 0.0f) return -10.0f;
      if (GetPadButtonValue(plus, 0) > 0.0f) return 10.0f;
      return 10.0f * GetPadButtonValue(axis, 0);
    };
    const float dx = step(kMinusXInput, kPlusXInput, kPanAxisX);
    const float dy = step(kMinusYInput, kPlusYInput, kPanAxisY);
    // Panning speeds up as more of the map is shown: at largestZoom a full push moves 17.5 units a
    // frame, at half that zoom 8.75.
    const float along = largestZoom != 0.0f ? mapZoom / largestZoom * 1.75f : 0.0f;
    if (std::fabs(dx) >= 0.0001f) {
      ClearMenuInputRepeat();
      // The fraction is dropped: 198 + 17.5 becomes 215.
      mapViewCentre.x = std::trunc(mapViewCentre.x + along * dx);
    }
    if (std::fabs(dy) >= 0.0001f) {
      ClearMenuInputRepeat();
      mapViewCentre.y = std::trunc(mapViewCentre.y + along * dy);
    }
    legendCursor = 0;
  }
  // Brings a panned or recentred centre back within bounds and asks for tiles there before
  // anything is drawn.
  ComputeMapScales();
}

void HUDRadar::DrawCollectibleBlips() {
  for (int32_t s = 0; s < kRadarBlipCount; ++s) {
    const RadarBlip& b = blips[s];
    // Only blips in use with icons 35 to 38 are drawn here.
    if (!(b.flags & kBlipInUse) || b.icon < 35 || b.icon > 38) continue;
    if (CCollectiblesMgr::IsCollected(
            CCollectiblesMgr::FindByObjectId(static_cast<uint32_t>(b.collectible))))
      continue;
    float u = 0.0f, v = 0.0f;
    WorldToRadar(b.x, b.y, u, v);
    const HUDPoint at = MapToScreen(u, v);
    DrawIcon(b.icon, at.x, at.y, 1.0f, 255, 2);
  }
}

void HUDRadar::DrawButtonHint(int32_t index, float x) {
  if (index < 0 || index >= kMapHintCount) return;
  // Keeps a list of the hints drawn this frame; DrawLegendAndHints empties it first, and the check
  // stops it overrunning.
  if (hintCount < kMapHintCount) hintsDrawn[hintCount++] = index;
  const float sx = HFactor(), sy = VFactor();
  const MapHint& hint = kMapHints[index];
  // The height check protects the division below. Without a usable icon the text is still printed.
  if (NiTexture* icon = GetButtonIconForCurrentDevice(hint.action); icon && icon->GetHeight() > 0) {
    const float size = float(hintIconSize);
    // Keeps the picture's proportions, with the width capped at 100 before screen scaling: at size
    // 32, a 64 by 32 icon is 64 wide.
    const float width =
        std::min(size * float(icon->GetWidth()) / float(icon->GetHeight()), 100.0f) * sx;
    const float height = size * sy;
    DrawTexturedBox(x - width * 0.5f, hintPosition.y - height * 0.5f, x + width * 0.5f,
                    hintPosition.y + height * 0.5f, icon, kWhite, CUVPair{0.0f, 0.0f},
                    CUVPair{1.0f, 1.0f});
  }
  char16_t text[kExpandSize];
  CTextFont::ExpandText(text, kExpandSize, CTextDatabase::Lookup(hint.key));
  // Japanese takes the longer route so that the 0.4 scale can be set between choosing the style
  // and printing.
  if (CPreferences::s_record.textLanguage == kLanguageJapanese) {
    SetFrontEndTextStyle(kFeWhite, 2, 1, false);
    CTextFont::SetScale(0.4f);
    CTextFont::PrintString(x, hintTextY, text, true);
    CTextFont::DrawQueuedText();
  } else {
    PrintFrontEndText(x, hintTextY, text, kFeWhite, 2, 1, false);
  }
}

void HUDRadar::DrawLegendAndHints() {
  int drawn = 0;
  hintCount = 0;
  for (int32_t i = 0; i < 5; ++i) {
    // Scrolling is the legend cursor's while the legend is up.
    if (i == 1 && legendShown) continue;
    // Counting drawn hints rather than using i closes the gap left by a skipped one. With the
    // legend up, hints 0, 2, 3 and 4 sit at 160, 240, 320 and 400, and hint 5 at 480.
    DrawButtonHint(i, 160.0f + 80.0f * float(drawn++));
  }
  if (legendShown) DrawButtonHint(5, 160.0f + 80.0f * float(drawn));
  if (!legendShown) return;

  const float sx = HFactor(), sy = VFactor();
  const RadarLegendCategory* legend = RadarLegend();
  float widest = 0.0f;
  for (int i = 0; i < kRadarLegendCount; ++i) {
    const TextBox box = MeasureFrontEndKey(0.0f, 0.0f, legend[i].textKey, kFeWhite, 0, 1, false);
    widest = std::max(widest, box.right - box.left);
  }
  const float top = legendRect.top, right = legendRect.left + legendRect.width;
  const float bottom = legendRect.top + legendRect.height;
  // Worked back from the right edge so the box fits its longest label. With right at 600, widest
  // 100 and sx 1, left is 451, the check box spans 459 to 469 and the text starts at 477.
  const float left = right - 8.0f - widest - 15.0f - 8.0f - 10.0f * sx - 8.0f;
  DrawBorderedBox(left, top, right, bottom + 72.0f, 2.0f, kLegendFill, kFrameBorder);
  const float textX = right - 8.0f - widest - 15.0f;
  for (int i = 0; i < kRadarLegendCount; ++i) {
    const float y = top + float(i) * float(legendLineSpacing);
    const float boxX = left + 8.0f, boxY = y + 6.0f;
    const float box[4] = {boxX, boxY + 10.0f * sy, boxX + 10.0f * sx, boxY};
    DrawColouredRect(box, kCheckBoxColour);
    if (legend[i].shown && mapSprites[kCheckmarkSprite]) {
      DrawTexturedBox(boxX, boxY, boxX + 16.0f * sx, boxY + 16.0f * sy,
                      mapSprites[kCheckmarkSprite].Get(), kWhite, CUVPair{0.0f, 0.0f},
                      CUVPair{1.0f, 1.0f});
    }
    const bool cursor = i == legendCursor;
    // Unavailable entries can still hold the cursor, so they have a highlighted and a plain colour
    // of their own.
    const int colour = legend[i].available ? (cursor ? kFeHighlighted : kFeWhite)
                                           : (cursor ? kFeDark : kFeGreyedOut);
    legendRowColours[i] = colour;
    PrintFrontEndKey(textX, y + 1.0f, legend[i].textKey, colour, 0, 1, false);
  }
}

// Mode 0 draws nothing.
void HUDRadar::DrawMapView() {
  if (viewMode == 2) {
    DrawFullMap();
  } else if (viewMode == 1) {
    DrawFramedMap();
  }
}

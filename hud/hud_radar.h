#pragma once
// The radar (HUD kind 11): the blip table that scripts, missions and game
// code mark the world with, the radar areas and the map tiles the radar
// and the map views stand on.
#include <cstdint>
#include <vector>

#include "app/core/vector.h"
#include "engine/core/ni_texture.h"
#include "hud/hud_component.h"
#include "hud/radar_tables.h"

class CPlaceable;
class TexDictionary;

// A region of the map the story opens: triangles over (x, y) world points.
struct RadarPoint {
  float x, y;
};
struct RadarTriangle {
  int32_t a, b, c;
};
struct RadarRegionMesh {
  std::vector<RadarPoint> points;
  std::vector<RadarTriangle> triangles;
};

class CPed;
class HUDRadar final : public HUDComponent {
 public:
  static constexpr int32_t kBlinkMs = 2500;
  static constexpr int32_t kHighlightMs = 12500;
  static constexpr uint32_t kRecordSize = 212;
  static constexpr int kMaxClipVertices = 8;
  // The disc the tiles are cut to: the 30-sided polygon of the unit circle.
  static constexpr int kDiscSides = 30;
  static constexpr int kMaxDiscVertices = kMaxClipVertices + kDiscSides;
  enum RangeIndex { kRangeMinimum = 0, kRangeNormal = 1, kRangeMaximum = 2, kRangeIndoor = 3 };

  HUDRadar();

  void LoadBinary(HtbArchive& archive) override;
  bool IsA(TypeId type) const override;
  void Reset() override;
  void Render() override;
  // The blip pass with nothing drawn, while the radar itself is hidden.
  void DrawHiddenPass();

  // The frame: follow the player, turn, set the range, draw the tiles.
  // False when it stops before the HUD radar's tiles.
  bool Update();
  void SetRotation();
  void RadarRestoreMinMax();
  // The map screen's views: 0 the HUD radar, 1 the framed map, 2 the
  // full-screen map. Opening one centres it at the middle zoom.
  void SetViewMode(int32_t mode);
  void ComputeMapScales();
  // A radar point (WorldToRadar's) on the screen in the map views.
  HUDPoint MapToScreen(float u, float v) const;
  // False inside a region the current chapter has not opened yet.
  bool IsPointUnlocked(float x, float y) const;
  void DrawLockedRegions();
  bool DrawMapTile(int32_t column, int32_t row);
  void DrawFullMap();
  void DrawFramedMap();
  void HandleMapInput();
  void DrawCollectibleBlips();
  // The full-screen map's button hints along the bottom and, while shown, the
  // legend's categories with their check boxes.
  void DrawLegendAndHints();
  void DrawButtonHint(int32_t index, float x);
  // The map view of the current mode, under its blips.
  void DrawMapView();
  // The full map's size factor of icons: grow + least at the smallest zoom
  // down to least at the largest.
  float MapIconFactor(float grow, float least) const;
  void WorldToRadar(float x, float y, float& u, float& v) const;
  void RadarToWorld(float u, float v, float& x, float& y) const;
  HUDPoint RadarToScreen(float u, float v) const;
  // The length of (u, v); on the HUD radar a point past the edge is pulled
  // onto it.
  float ClampToDisc(float& u, float& v) const;
  // A quadrilateral (four u, v pairs) clipped to the square -1..1: the
  // number of vertices left in `out`.
  static int ClipToSquare(const float in[8], float out[2 * kMaxClipVertices]);
  // A convex polygon of n (u, v) pairs cut to the disc: the vertices left
  // in `out` (room for kMaxDiscVertices).
  static int ClipToDisc(const float* in, int n, float* out);
  // The fan a tile draws as: screen positions and texture coordinates
  // (kMaxDiscVertices pairs each); 0 when it misses the disc.
  int TileFan(int32_t column, int32_t row, float* screen, float* uv) const;
  // TileFan worked out anew, never from what was kept.
  int MakeTileFan(int32_t column, int32_t row, float* screen, float* uv) const;
  bool DrawTile(int32_t column, int32_t row);
  // A tile picture's name: the prefix and the index of at least two digits,
  // as "%02d" writes it (each frame asks for nine or more).
  static void TileTextureName(const char* prefix, int32_t index, char (&out)[32]);
  void DrawTiles();
  void DrawBlips();
  // heightMark: 0 above the player, 1 below, 2 level.
  bool DrawIcon(int32_t icon, float x, float y, float scale, uint8_t alpha = 255,
                int32_t heightMark = 2);
  // A dot (mark 2) or an up or down triangle, black under the colour.
  void DrawShape(float x, float y, float size, const CColourRGBA& colour, uint8_t alpha,
                 int32_t heightMark);
  // The "radar_centre" sprite turned by the angle.
  void DrawPlayerArrow(float x, float y, float angle, uint8_t alpha);
  void DrawNorthMarker();
  // The frame's ring over the radar rectangle.
  void DrawRing();
  void ReleaseSprites();
  // The mark of a blip at height z on floor `level` against the player.
  int32_t HeightMark(int32_t icon, float z, int32_t level) const;
  // The icon's picture in the HUD's dictionary; null when it has none.
  NiTexture* IconSprite(int32_t icon);
  NiTexture* ArrowSprite();
  bool BlinkShows(const RadarBlip& blip) const;
  // The radar's sprites and tiles go (the HUD manager's shutdown).
  static void Shutdown();
  static TypeId GetRadarTypeId();

  // Creation: the new handle, or -1 (no free slot, an all-zero position, a
  // ped-only icon on another kind). Colours come from the icon table.
  BlipHandle AddBlipForCoord(int32_t kind, const CVector& position, uint32_t colour,
                             int32_t display, int32_t icon, bool shortRanged);
  BlipHandle AddBlipForEntity(int32_t kind, int32_t target, uint32_t colour, int32_t display,
                              int32_t icon, bool shortRanged);
  BlipHandle AddBlipForCollectible(int32_t pickupHandle, int32_t objectId, uint32_t colour,
                                   int32_t display, int32_t icon, bool shortRanged);

  int32_t RemoveBlip(BlipHandle handle);
  void RemoveBlipsForEntity(int32_t kind, int32_t target);
  void ResetBlips();
  // The entity a blip follows; null when it has gone (or is no entity).
  const CPlaceable* BlipEntityOf(const RadarBlip& blip) const;

  void SetBlipTag(BlipHandle handle, int16_t tag);
  void SetBlipVisionConeAlwaysOn(BlipHandle handle, bool on);
  void SetBlipVisionConeCanSee(BlipHandle handle, bool on);
  void SetBlipMarkerSize(BlipHandle handle, float size);
  void SetBlipSize(BlipHandle handle, uint8_t size);
  void SetBlipShortRanged(BlipHandle handle, bool on);
  void SetBlipIcon(BlipHandle handle, int32_t icon);
  void SetBlipPosition(BlipHandle handle, float x, float y);
  void FlashBlip(BlipHandle handle);

  BlipHandle FindBlipByTag(int32_t tag) const;
  bool HasPedBlip(int32_t pedHandle) const;
  bool GetBlipPosition(BlipHandle handle, CVector& out) const;

  void FlashBlipsWithIcon(int32_t icon);
  void FlashAllObjectiveBlips();
  void HighlightBlip(BlipHandle handle);
  void ClearHighlight(BlipHandle handle);
  void SetIconHidden(int32_t icon, bool hidden);
  static void SetLegendCategory(int32_t category, bool on);
  // The running mission's categories: cleared as a mission starts, one
  // switched on by its record. The full map shows a category the legend
  // has on or the mission has switched on.
  static void ClearCategoryMask();
  static void ShowCategory(int32_t category);
  static bool CategoryShown(int32_t category);
  // The legend's check box: a category not available stays as it is.
  static void ToggleLegendEntry(int32_t category);

  // The slot a live handle names; -1 for -1, a stale or a forged handle.
  int32_t SlotOf(BlipHandle handle) const;
  BlipHandle HandleOf(int32_t slot) const { return slot | blips[slot].generation << 12; }
  int32_t CountBlipsInUse() const;

  // The game-wide start-up step: reset, blips, tile tables, then the three
  // radar files.
  void Initialise();
  // The route and exit tables and the area boxes from the three files'
  // text; a file that is missing leaves its table as it was.
  void ReadExitLocations(const char* text, uint32_t size);
  void ReadBlipRoutes(const char* text, uint32_t size);
  static void ReadAreaBoxes(const char* text, uint32_t size);

  // Where a blip at the point is shown, given the radar's own area (the
  // exit of that area that leads towards the point's area).
  CVector GetBlipDisplayPosition(const CVector& point) const;
  // The same where FindRadarArea already gave the point's area.
  CVector GetBlipDisplayPosition(const CVector& point, int32_t area) const;
  // The floor or area type at a point: 0 outdoors.
  static int32_t GetLevel(float x, float y, float z);
  // GetLevel at a height in the area FindRadarArea already gave for the point.
  static int32_t GetLevelInArea(int32_t area, float z);

  // Tiles: the tile holding a point, and the three slot tables.
  int32_t TileColumn(float x) const;
  int32_t TileRow(float y) const;
  float TileSize() const { return kRadarWorldSize / float(tileCount); }
  void CreateTileTables();
  // The dictionary slot of a tile's floor plans (interior) or of its pair's
  // exterior in the season; -1 none.
  int32_t TileDictionarySlot(int32_t index, bool interior) const;
  TexDictionary* GetTileDictionary(int32_t index, bool interior) const;
  void RequestTile(int32_t column, int32_t row);
  void ReleaseTile(int32_t column, int32_t row);
  void StreamTilesAround(int32_t column, int32_t row);
  void PreloadTilesAt(float x, float y, float z);
  void ReleaseAllTiles();
  // The chapter's season decides the exterior tiles from now on.
  void OnSeasonChange();

  // Layout (the radar's record of the HUD table).
  float frameInsets[4] = {};
  float rangeStep = 1.0f;
  CColourRGBA pedColours[5] = {};
  int32_t tilePixelSize = 0;
  HUDRect radarRect{};
  HUDPoint radarCentre{};
  float radius = 0.0f, radiusSquared = 0.0f;
  int32_t iconSize = 0;
  float startZoom = 1.0f, largestZoom = 1.0f, smallestZoom = 1.0f, mapZoom = 1.0f;
  int32_t mapTileWidth = 0, mapTileHeight = 0;
  float frameScale = 1.0f;
  HUDPoint framedMapSize{}, framedMapPosition{};
  int32_t layoutRanges[4] = {40, 40, 40, 40};
  int32_t liveRanges[4] = {40, 40, 40, 40};
  int32_t legendLineSpacing = 0;
  int32_t hintIconSize = 0;
  HUDRect legendRect{};
  HUDPoint hintPosition{};
  float hintTextY = 0.0f;

  // The frame's view.
  CVector tracked;
  HUDPoint viewCentre{};
  HUDPoint mapViewCentre{198.0f, -73.0f};
  float rotSin = 0.0f, rotCos = 1.0f;
  float currentRange = 40.0f;
  bool floorLock = false;
  int32_t lockedFloor = 0;
  bool pointLock = false;
  CVector lockPoint;
  float lockHeading = 0.0f;
  // A race's stand-in for the player's position (RaceOverridePlayerPos), tracked in its place.
  bool playerOverride = false;
  CVector playerOverridePos;
  bool hidePlayerBlip = false, showNearestBusStop = true, suppressIcons = false;
  bool drawTiles = true;
  // What the last frame drew: blips shown and tiles, and the player arrow.
  int32_t blipsShown = 0, tilesDrawn = 0;
  HUDPoint playerArrow{};
  // Pictures and shapes sent to the screen in the last frame.
  int32_t spritesDrawn = 0, shapesDrawn = 0;

  RadarBlip blips[kRadarBlipCount];
  // Slots from here on have never been taken and are as made: the walks
  // of every frame stop here.
  int32_t blipSlotsTaken = 0;
  bool hiddenIcons[kRadarIconCount] = {};
  int32_t highlightedSlot = -1;
  uint32_t highlightEnd = 0;

  CVector exitLocations[kRadarAreaCount][kRadarExitCount];
  int32_t blipRoutes[kRadarAreaCount][kRadarAreaCount] = {};
  int32_t viewMode = 0;
  int32_t trackedArea = 0;  // the area of the radar's tracked position
  int32_t tileCount = 20;
  int32_t currentLevel = 0;
  bool winter = false;

 private:
  bool PlaceBlip(const CVector& at, int32_t area, HUDPoint& screen) const;
  void LoadSprites();
  // The icons' pictures and the arrow's, found once in the HUD's dictionary.
  NiTexturePtr iconSprites[kRadarIconCount];
  NiTexturePtr arrowSprite;
  bool spritesLoaded = false;
  void DrawCoordBlip(int32_t slot);
  void DrawEntityBlip(int32_t slot);

 public:
  // Which of the five layout colours (1-5) a ped's shape blip takes; a
  // mission ped's blip is drawn as icon 0 instead.
  int32_t PedBlipColour(const RadarBlip& blip, const CPed* ped, bool& asMissionIcon) const;

 private:
 public:
  // Texture-dictionary slots (-1 none): one per tile for the floor plans,
  // one per pair of tiles for the exterior and its winter look.
  // Written by CreateTileTables alone, which lists their named places too.
  std::vector<int32_t> tileSlots;
  std::vector<int32_t> exteriorSlots;
  std::vector<int32_t> winterSlots;
  // The places in each table holding a slot, ascending: a world has few
  // tiles, and the rows far from the radar only let those go.
  std::vector<uint32_t> namedTileSlots, namedExteriorSlots, namedWinterSlots;
  bool tilesPending = false;
  float mapScaleX = 1.0f, mapScaleY = 1.0f;  // screen pixels per tile in the map views
  float framedScaleX = 1.0f, framedScaleY = 1.0f;
  float fullMapWidth = 0.0f, fullMapHeight = 0.0f;
  // Where the map views clamp the locked regions: left, top, right, bottom.
  float clampRect[4] = {-704.0f, -704.0f, 1344.0f, 1184.0f};
  bool legendShown = false;
  int32_t legendCursor = 0;
  // Region triangles the last map view drew.
  int32_t regionTrianglesDrawn = 0;
  // The full map's last hints (their entries, left to right) and the text
  // colour each legend row took.
  int32_t hintsDrawn[6] = {};
  int32_t hintCount = 0;
  int32_t legendRowColours[kRadarLegendCount] = {};
  // The frame and legend pictures, from the "Radar" dictionary while a map
  // view is open: the legend's window, its check mark, the frame's quarters
  // and their winter look.
  static constexpr int kMapSpriteCount = 12;
  NiTexturePtr mapSprites[kMapSpriteCount];
};

// The built-in regions: two drawn always, then the four the chapters open.
int32_t RadarRegionMeshCount();
const RadarRegionMesh& RadarRegionMeshAt(int32_t index);

// The first area code 2-63 whose box (widened by 3) holds the point; area
// 31 and no match give 0 (outdoors).
int32_t FindRadarArea(float x, float y, float z);
// The area boxes, the same for every radar.
RadarAreaBox* RadarAreaBoxes();
RadarLegendCategory* RadarLegend();
// The code of an area name, exact; -1 when the area table has no such name.
int32_t RadarAreaCodeFromName(const char* name);

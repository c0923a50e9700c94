#pragma once
// The lawn-mowing job (kind 11): a 60 x 60 grid over the script's lawn,
// every cell on grass standing as a tuft until the mower drives over it; a
// share of the cells cut is success, the last one ends the job. Knocks wear
// the mower down: it smokes and, once, slows.
#include <cstdint>

#include "app/core/vector.h"
#include "fx/effect_proxy.h"
#include "render/colour_rgba.h"
#include "minigames/framework/minigame.h"

class CVehicle;

struct LawnCell {
  float groundZ = 0.0f;
  int32_t state = 0;  // 0 not mowable, 1 standing, 2 cut
};

// The world's ground under a point: the height and surface of the first
// surface met going down from (x, y, fromZ) to toZ. Tests put in their own.
using LawnGroundProbe = bool (*)(float x, float y, float fromZ, float toZ, float* z,
                                 uint8_t* surface);
void SetLawnGroundProbe(LawnGroundProbe probe);

class PLawnMowing final : public Minigame {
 public:
  static constexpr int32_t kGrid = 60;
  static constexpr int32_t kCellCount = kGrid * kGrid;
  static constexpr uint8_t kGrassSurface = 3;
  static constexpr int32_t kMowerType = 6;

  PLawnMowing();
  ~PLawnMowing() override;
  void Update() override;
  void Render() override;
  void RenderWorld() override;
  void Start() override { CommonStart(); }
  void End() override { CommonEnd(); }

  void SetMinScore(int32_t percent) { minCells = percent; }
  void SetLawnArea(float x0, float y0, float x1, float y1);
  // Cut cells as a truncated percentage; 100 with nothing to mow.
  int32_t Percent() const;
  // The HUD number's colour: green once more cells are cut than the minimum, else red.
  CColourRGBA ScoreColour() const;
  // The two steps of an update for a vehicle (null: the player is on foot).
  void DamageStep(CVehicle* vehicle);
  void MowingStep(CVehicle* vehicle);
  // Cell (i, j): column i along x, row j along y.
  const LawnCell& Cell(int32_t i, int32_t j) const { return cells[i * kGrid + j]; }
  CVector CellPoint(int32_t i, int32_t j) const;

  int32_t minCells = 3240;
  int32_t totalCells = kCellCount;
  int32_t mowedCells = 0;
  float lawnMinX = 0.0f, lawnMinY = 0.0f, lawnMaxX = 0.0f, lawnMaxY = 0.0f;
  uint8_t lawnSet = 0;
  int32_t mowerHealth = 1000;
  uint8_t mowerSlowed = 0;
  float slowFactor = 0.6f;
  LawnCell cells[kCellCount];
  float clippingsIntensity = 0.0f;
  float smokeIntensity[3] = {};
  EffectProxySetLocation clippings;
  EffectProxySetLocation smoke[3];
  // Tufts the last RenderWorld drew, and its draws of the vertex buffer.
  int32_t tuftsDrawn = 0;
  int32_t batchesDrawn = 0;
};

PLawnMowing* CurrentLawnMowing();
Minigame* MakeLawnMowing();

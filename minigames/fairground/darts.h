#pragma once
// The darts game's aim (kind 9): a reticle wandering over a board seen
// head-on, the board's scoring rings and sectors, the marks where thrown
// darts stuck and the score numbers floating up from them. The scripts run
// the match and throw the dart projectiles themselves.
#include <cstdint>

#include "app/core/vector.h"
#include "minigames/framework/minigame.h"

struct DartMark {
  CVector corners[4];
};

struct DartPopup {
  int32_t points = 0;
  float time = 0.0f;
  float screenX = 0.0f, screenY = 0.0f;
  CVector world;
  uint8_t project = 0;
};

class MGDarts final : public Minigame {
 public:
  static constexpr int32_t kMaxMarks = 10;
  static constexpr int32_t kPopups = 5;
  // Virtual-screen units per world unit of the board.
  static constexpr float kBoardScale = 688.259f;

  MGDarts();
  ~MGDarts() override;
  void Update() override;
  void Render() override;
  void Start() override;
  void End() override;

  void StartAiming();
  // The aimed point from the board's centre in world units, y up.
  CVector GetTargetOffset() const;
  int32_t GetTargetPoints() const { return PointsAt(aimPos[0], aimPos[1]); }
  // A stuck dart: its sound, and its mark and score where it went in.
  void PlayDartHitSound();
  void AddDartMark(const CVector& position, const CVector& normal);
  // Every dart projectile gone, and the marks with them.
  void RemoveProjectiles();
  void AddPopup(int32_t points, const CVector& world, bool project);

  // The score of a point relative to the board's centre in virtual-screen units (y down).
  static int32_t PointsAt(float x, float y);

  float aimInput[2] = {};
  float aimDrift[2] = {};
  float aimPos[2] = {};
  float throwPos[2] = {};
  int32_t dartNumber = 1;
  int32_t dartState = 0;
  int32_t gameMode = 0;
  int32_t sectorPoints[20] = {};
  int32_t markCount = 0;
  DartMark marks[kMaxMarks];
  DartPopup popups[kPopups];
};

MGDarts* CurrentDarts();
Minigame* MakeDarts();

#pragma once
// The penalty kick (kind 12): an aim mark steered about a goal's mouth, a
// kick with the accept button sending the ball at the point under it, and
// which of up to twelve targets, or the keeper, that point hits.
#include <cstdint>

#include "app/core/vector.h"
#include "minigames/framework/minigame.h"
#include "world/entities/safe_ref.h"

class CPed;

struct SoccerTarget {
  CVector position;
  float width = 0.0f;
  float height = 0.0f;
  int32_t stored = 0;
};

struct SoccerKick {
  int32_t kind = 0;
  float timeLeft = 0.0f;
  CVector position;
  uint8_t used = 0;
};

class SoccerP final : public Minigame {
 public:
  static constexpr int32_t kMaxTargets = 12;
  static constexpr int32_t kMaxKicks = 5;
  static constexpr int32_t kKeeperHit = -100;

  SoccerP();
  ~SoccerP() override;
  void Update() override;
  void Render() override;
  void Start() override;
  void End() override;
  CVector* GetImpulseTarget(CVector* out) override;

  void SetGoalArea(const CVector& a, const CVector& b, float height);
  void SetTarget(int32_t index, const CVector& position, float width, float height, int32_t stored);
  // -100 the keeper, a target index, or -1 for none.
  int32_t GetHitTarget();
  void StartAiming();
  void AddKick(int32_t kickKind, const CVector& position);
  void SetKeeper(CPed* ped);
  void SetBall(CEntity* ball) { ball_.Set(ball); }
  const CEntity* Ball() const { return ball_.Get(); }
  // Counts the kicks down by `seconds`; a kick running out ends the game.
  void CountDownKicks(float seconds);

  float healthBarPosition[4] = {};
  float pedsHealthBar[2] = {};
  int32_t ballsToKick = 5;
  uint8_t kicked = 0;
  uint8_t aimLocked[2] = {};
  float meterSpeeds[2] = {0.04f, 0.04f};
  float u = 0.5f;
  float v = 0.5f;
  int32_t targetCount = 0;
  SoccerTarget targets[kMaxTargets];
  uint8_t goalSet = 0;
  CVector cornerA, cornerB;
  float goalHeight = 0.0f;
  float goalWidth = 0.0f;
  uint8_t stickMoved = 0;
  SoccerKick kicks[kMaxKicks];
  float stick[2] = {};
  float velocity[2] = {};
  float offset[2] = {};
  // Frames the aim mark was drawn.
  int32_t marksDrawn = 0;

 private:
  SafeEntityRef ball_;
  SafeEntityRef keeper_;
};

SoccerP* CurrentSoccer();
Minigame* MakeSoccer();

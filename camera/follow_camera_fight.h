#pragma once
// The follow camera's lock framing: a camera position and look-at point
// that hold the player and the opponent in view, the sector the camera may
// sit in around the fighters, its height, and a clear spot to re-place the
// camera when the framing is blocked.
#include <cstdint>
#include <cstring>

#include "app/core/name_hash.h"
#include "app/core/vector.h"

class CEntity;

// The "FightCamButes" record: the fields the lock framing reads.
struct FightCamButes {
  static constexpr uint32_t kSize = 208;
  FightCamButes();
  float F(uint32_t offset) const {
    float v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
  }
  void SetF(uint32_t offset, float v) { std::memcpy(bytes + offset, &v, sizeof v); }
  int32_t I32(uint32_t offset) const {
    int32_t v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
  }
  uint8_t B(uint32_t offset) const { return bytes[offset]; }
  // "FightCamShots"/name; false when the trees hold no such record.
  static bool Find(const char* name, FightCamButes* out);
  static bool FindKey(HashID name, FightCamButes* out);
  uint8_t bytes[kSize] = {};
};

// Moves a angle towards the limit on the bound's side (strength 1 lands a
// value at the bound on the limit); values beyond the limit stay.
float ApproachLimit(float a, float bound, float limit, float strength);

class FollowCameraFight {
 public:
  FollowCameraFight();
  virtual ~FollowCameraFight() = default;

  void SelectShot();
  bool SetShot(const char* name);
  void ClearShot();
  void Update();
  CVector GetOpponentPoint() const;
  bool UpdateOpponentState();
  void UpdateHeight();
  void ComputeFraming(CVector* camera, CVector* lookAt);
  void UpdateVerticalCorrection(bool justBegan);
  void FindClearPlacement();
  // The first of the second target, the followed ped's target and the
  // manager's focus entity.
  static CEntity* Opponent();

  CVector cameraReference, lookAtReference, opponentPoint;
  uint32_t lastOpponentTime = 0;
  uint8_t framingActive = 0;
  float verticalCorrection = 0.0f;
  float heightOffset = 0.0f;
  CVector fightersLine, sideAxis;
  FightCamButes shot;
  uint8_t shotLocked = 0;
  int32_t areaChoice = -1;
  CVector inCamera, inLookAt, inFocus;
  float inTimeFactor = 0.0f;
  CVector framedCamera, framedLookAt;
  float outerBound = 0.0f, outerLimit = 0.0f, innerBound = 0.0f, innerLimit = 0.0f;
  CVector midpoint, backAxis, sideCopy;
  float radius = 0.0f;
  CVector replacedCamera;
  uint32_t lastClearViewTime = 0, replacementTime = 0;
  uint8_t replacementInForce = 0;
  // The player's set's opponent hold time (ms), read on first use.
  int32_t opponentHoldMs = -1;
};

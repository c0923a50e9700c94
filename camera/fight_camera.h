#pragma once
// The fight camera: without an opponent it follows the player from a point
// in the player's own frame; with one it sits on an ellipse round the two
// fighters' midpoint, clear of the line through them, widening as they part
// and rising with their distance. Its position and look-at point move as
// damped springs, and a capsule from the look-at point to the camera keeps
// it on this side of walls.
#include <cstdint>

#include "app/core/vector.h"
#include "camera/camera_controller.h"
#include "camera/follow_camera_fight.h"

class CEntity;

constexpr int32_t kCameraSlotFight = 9;

class FightCamCtrl : public CameraController {
 public:
  FightCamCtrl();
  ~FightCamCtrl() override;

  void Enter() override;
  void InitFromDefaults() override;
  void InitFromCurrentView() override;
  void Process() override;
  bool SetButesKey(HashID shot) override;

  void ChooseDefaultButes();
  CVector GetOpponentPoint() const;
  void UpdateOpponentState();
  void UpdateTooFar();
  void UpdateHeight();
  void ComputeWanted(CVector* position, CVector* lookAt);
  void Integrate(const CVector& wantedPosition, const CVector& wantedLookAt);
  void Apply();

  // The second target, else the player's target.
  static CEntity* Opponent();

  CVector cameraPosition, cameraVelocity;
  CVector lookAtPoint, lookAtVelocity;
  CVector lastOpponentPoint;
  uint32_t lastOpponentTime = 0;
  bool opponentFraming = false;
  float heightOffset = 0.0f;
  FightCamButes butes;
  bool butesByName = false;
  int32_t areaChoice = -1;
  bool tooFar = false;

 private:
  // The player's set's hold time (ms), read once.
  int32_t holdMs_ = -1;
};

#pragma once
// The answers the camera manager gives the rest of the game.
#include "services/camera_service.h"

class CameraProvider : public CameraService {
 public:
  float LodDistanceMultiplier() override;

  // The world's weather effect asks:
  bool CameraPosition(CVector& out) override;
};

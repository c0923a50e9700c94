#pragma once
// The answers the camera manager gives the rest of the game.
#include "services/camera_service.h"

class CameraProvider : public CameraService {
 public:
  float LodDistanceMultiplier() override;

  bool HandleInput(const UserInput& event) override;
};

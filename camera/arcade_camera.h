#pragma once
// The arcade races' camera: a fixed overhead view hanging above the player
// at a set height and a set distance towards −y, looking the same way
// whatever the player's heading.
#include <cstdint>

#include "camera/camera_controller.h"

constexpr int32_t kCameraSlotArcade = 14;

// The shot, laid out as "ArcadeRaceCameraButes".
struct ArcadeRaceCameraButes {
  float lookAtHeight = 0.9f;
  float height = 60.0f;
  float distance = 0.0f;
  // The default record, or "ArcadeRaceCameraShots"/name; the layout's
  // values when the data holds neither.
  static ArcadeRaceCameraButes Find(const char* name);
  static ArcadeRaceCameraButes FindKey(HashID name);
};

class ArcadeCameraController : public CameraController {
 public:
  void Enter() override { InitFromDefaults(); }
  void InitFromDefaults() override { shot = ArcadeRaceCameraButes::Find(nullptr); }
  void InitFromCurrentView() override { InitFromDefaults(); }
  void Process() override;
  bool SetButesKey(HashID name) override {
    shot = ArcadeRaceCameraButes::FindKey(name);
    return true;
  }

  ArcadeRaceCameraButes shot;
};

#pragma once
// The scripts' conversation camera request, as the camera commands fill it and the camera's
// provider reads it.
#include <cstdint>

class CPed;

// Shot and group names, the blend time (ms), the two peds, the eased and drift-only switches.
struct ConvCamRequest {
  const char* shot = nullptr;
  int32_t blendTime = 0;
  const char* secondShot = nullptr;
  CPed* peds[2] = {nullptr, nullptr};
  bool flag = false;
  int32_t flag2 = 0;
  // Cleared, both peds the player (the script layer's).
  void Init();
};

#pragma once
// The best ped or vehicle in front of an entity: near beats far, straight
// ahead beats the side. One shared search state; searches never overlap.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;
class CPed;

class ViewConeSearch {
 public:
  static constexpr float kConeHalfWidth = 2.7925270f;  // 160 degrees
  static constexpr float kBehindLimit = 1.2217305f;    // 70 degrees
  static constexpr float kCloseRange = 3.0f;
  static constexpr float kHeightTolerance = 2.0f;

  static void Start(CEntity* seeker, float maxDistance, bool heightCheck, bool allowBehind);
  // Scores the candidate and keeps it when it beats the best so far.
  static void Test(CEntity* candidate);
  static CEntity* Best();
};

CEntity* FindBestVisiblePed(CPed* seeker, float maxDistance);
// kind: -1 any, 0 car, 1 bike.
CEntity* FindNearestVehicle(CEntity* seeker, float maxDistance, int32_t kind, bool emptyOnly,
                            bool allowBehind);

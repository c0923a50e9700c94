#pragma once
// Every ped that is not the player: ambient pedestrians, mission and script
// peds, path followers. It takes its gift-requirement entry and statistics,
// starts on the objective its creation asks for, and carries a creation
// number in its handle above the pool slot.
#include <cstdint>

#include "peds/ped.h"

class CCivilianPed : public CPed {
 public:
  // `noExtras`: the statistics hand out no random weapon.
  CCivilianPed(int32_t modelIndex, uint8_t createdByKind, bool noExtras);
  ~CCivilianPed() override = default;
  void ProcessControl() override;

  // Civilians built so far, back to 0 after 65,536.
  static uint32_t CreationCounter();
  static void ResetCreationCounter();
};

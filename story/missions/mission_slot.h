// Stands in for the mission slots until they are built: keeps whether a slot
// is active; records stopping, failing and drawing the slot's overlay.
#pragma once
#include <cstdint>

class CMissionSlot {
 public:
  static bool IsActive(const CMissionSlot* slot);
  static void Stop(CMissionSlot* slot);
  static bool Fail(CMissionSlot* slot, int a, int busted, int previouslyBusted, int d,
                   int reportBusted, const void* none, int asleep);
  uint8_t active = 0;
};

void RenderMissionSlotOverlay(CMissionSlot* slot);

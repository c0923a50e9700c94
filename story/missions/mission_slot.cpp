#include "story/missions/mission_slot.h"

#include "platform/call_record.h"

bool CMissionSlot::IsActive(const CMissionSlot* slot) { return slot && slot->active; }

void CMissionSlot::Stop(CMissionSlot* slot) {
  plat::RecordCall("CMissionSlot::Stop");
  if (slot) slot->active = 0;
}

bool CMissionSlot::Fail(CMissionSlot* slot, int, int, int, int, int, const void*, int) {
  plat::RecordCall("CMissionSlot::Fail");
  if (!slot || !slot->active) return false;
  slot->active = 0;
  return true;
}

void RenderMissionSlotOverlay(CMissionSlot*) { plat::RecordCall("RenderMissionSlotOverlay"); }

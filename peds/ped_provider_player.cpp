#include "peds/ped_provider.h"
#include "peds/player_slot.h"

// The player's record, kept in the player slot.
bool PedProvider::IsMiniObjectiveComplete(int32_t objective) {
  return CPlayerSlot::IsMiniObjectiveComplete(objective);
}
void PedProvider::CompleteMiniObjective(int32_t objective) {
  CPlayerSlot::SetMiniObjectiveComplete(objective, true);
}
int32_t PedProvider::ClassGrade(int32_t cls) { return CPlayerSlot::GetClassGrade(cls); }

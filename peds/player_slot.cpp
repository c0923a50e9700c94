#include "peds/player_slot.h"

#include "peds/ped_services_state.h"
#include "platform/call_record.h"

namespace {
constexpr int kStoredCounterCount = 29;
int32_t g_storedCounters[kStoredCounterCount] = {};
int32_t g_respawnKind = 0;
}  // namespace

void CPlayerSlot::Clear() { plat::RecordCall("CPlayerSlot::Clear"); }
void CPlayerSlot::SetStoredCounter(int counter, int32_t value) {
  if (counter >= 0 && counter < kStoredCounterCount) g_storedCounters[counter] = value;
}
int32_t CPlayerSlot::GetStoredCounter(int counter) {
  return counter >= 0 && counter < kStoredCounterCount ? g_storedCounters[counter] : -1;
}
void CPlayerSlot::SetRespawnKind(int32_t kind) { g_respawnKind = kind; }
int32_t CPlayerSlot::GetRespawnKind() { return g_respawnKind; }
int32_t CPlayerSlot::GetPhysicalState() { return 0; }
void ClearStoredCounters() {
  g_respawnKind = 0;
  for (int32_t& c : g_storedCounters) c = 0;
}

/*
 * Keeps a fixed table of gift rules and answers which one fits a ped. An entry and its use counter
 * share one index, and only indexes below g_count are searched. Both searches go in table order
 * and start from the ped's model, then ask the mission manager about the missions an entry names.
 * The search for now also draws against the entry's chance and checks the ped's sex and attitude;
 * the future search does neither.
 */
#include "story/missions/gift_requirements.h"

#include "platform/crand.h"
#include "platform/log.h"
#include "story/missions/mission_mgr.h"
#include "services/ped_service.h"

namespace {

constexpr int32_t kPlayerPedType = 13;
constexpr int32_t kAttitudeLikes = 3;
constexpr int32_t kAttitudeLoves = 4;

GiftRequirement g_entries[kGiftRequirements];
uint8_t g_uses[kGiftRequirements];
int32_t g_count = 0;

// A key no mission carries gives index -1 and a null status, so it counts as not passed: as a
// required mission it keeps an entry closed, as a before mission it does not close it.
bool Passed(HashID mission) {
  const CMissionStatus* s = CMissionMgr::GetMissionStatus(CMissionMgr::FindMission(mission));
  return s && s->passes > 0;
}
bool PassedOrMarked(HashID mission) {
  const CMissionStatus* s = CMissionMgr::GetMissionStatus(CMissionMgr::FindMission(mission));
  return s && (s->passes > 0 || (s->flags & kMissionMarkedCompleted));
}

int32_t ModelOf(const void* ped) {
  return svc::Peds().PedModelIndex(static_cast<const CPed*>(ped));
}
bool Female(const void* ped) { return svc::Peds().IsFemale(static_cast<const CPed*>(ped)); }
int32_t AttitudeToPlayer(const void* ped) {
  return svc::Peds().AttitudeTowards(static_cast<const CPed*>(ped), kPlayerPedType);
}

bool Usable(int32_t i, int32_t model) {
  // An entry that is not repeatable is spent as soon as its use counter reaches 1.
  return g_entries[i].model == model && (g_entries[i].repeatable || g_uses[i] < 1);
}

}  // namespace

bool CGiftRequirementTable::Add(const GiftRequirement& entry) {
  if (g_count >= kGiftRequirements) {
    plat::Log("CGiftRequirementTable::Add: the table holds %d entries; ignored", kGiftRequirements);
    return false;
  }
  g_uses[g_count] = 0;
  g_entries[g_count++] = entry;
  return true;
}

// Only the count drops; Add clears the use counter when an index is filled again.
void CGiftRequirementTable::Reset() { g_count = 0; }

int32_t CGiftRequirementTable::FindEntryForPed(const void* ped) {
  const int32_t model = ModelOf(ped);
  int32_t found = -1;
  for (int32_t i = 0; i < g_count && found < 0; ++i) {
    const GiftRequirement& e = g_entries[i];
    if (!Usable(i, model)) continue;
    // Each usable entry gets its own draw until one is found: a draw of 49 passes a chance of 50
    // and fails one of 49, and a chance of 0 never applies.
    const int32_t draw = plat::CRand() * 98 / plat::kCRandMax;
    if (draw >= e.chance) continue;
    if (e.requiredMission && !Passed(e.requiredMission)) continue;
    if (e.alsoRequiredMission && !Passed(e.alsoRequiredMission)) continue;
    if (e.beforeMission && Passed(e.beforeMission)) continue;
    found = i;
  }
  if (found < 0) return -1;
  GiftRequirement& e = g_entries[found];
  const bool female = Female(ped);
  if (female && e.giftType >= 0 && e.giftType <= 2 && PassedOrMarked(ComputeNameHash("C_Art_5"))) {
    // This writes to the table entry itself, so later searches see gift type 0 as well.
    e.giftType = 0;
    return found;
  }
  if (e.giftType >= 22 && e.giftType <= 24)
    return AttitudeToPlayer(ped) == kAttitudeLoves ? found : -1;
  // Gift type 2 from a ped that is not female needs an attitude of likes or loves. A refusal here
  // ends the search with -1; later entries for the same model are not tried.
  const int32_t attitude = AttitudeToPlayer(ped);
  if (female || e.giftType != 2 || attitude == kAttitudeLoves || attitude == kAttitudeLikes)
    return found;
  return -1;
}

int32_t CGiftRequirementTable::FindFutureEntryForPed(const void* ped) {
  const int32_t model = ModelOf(ped);
  for (int32_t i = 0; i < g_count; ++i) {
    const GiftRequirement& e = g_entries[i];
    if (!Usable(i, model)) continue;
    if (e.requiredMission && Passed(e.requiredMission)) continue;
    const bool waitsBefore = e.beforeMission && !Passed(e.beforeMission);
    const bool waitsAlso = e.alsoRequiredMission && !Passed(e.alsoRequiredMission);
    if (waitsBefore || waitsAlso) return i;
  }
  return -1;
}

int32_t CGiftRequirementTable::Count() { return g_count; }
GiftRequirement* CGiftRequirementTable::Entry(int32_t index) {
  return index >= 0 && index < g_count ? &g_entries[index] : nullptr;
}
uint8_t& CGiftRequirementTable::UseCount(int32_t index) {
  // An index outside the array gets a scratch byte that is zeroed again on each such call, so
  // callers can always write through the reference.
  static uint8_t none = 0;
  return index >= 0 && index < kGiftRequirements ? g_uses[index] : (none = 0);
}

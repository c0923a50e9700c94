// The script functions a ped's AI holds, called and let go through the
// scripts' service.
#include "ai/ai_provider.h"
#include "ai/social/ped_emotions.h"
#include "peds/ped.h"
#include "services/script_service.h"

namespace {
constexpr int32_t kFirstPlayerSocialAction = 23;
constexpr int32_t kPlayerSocialEntries = 14;
}  // namespace

ObjectiveCallbackSlot* AIProvider::PlayerSocialCallback(CPed* ped, int32_t entry) {
  if (entry < 0 || entry >= kPlayerSocialEntries) return nullptr;
  social::CPedEmotions* e = ped ? social::GetPedEmotions(ped) : nullptr;
  if (!e) return nullptr;
  e->playerActionCallbackRegistered[entry] = 1;
  return &e->playerActionCallbacks[entry];
}

// Called at once, as the ped's own social callbacks are: the player's tree,
// not the ped's, is running.
bool AIProvider::RunPlayerSocialCallback(CPed* ped, int32_t action) {
  const int32_t entry = action - kFirstPlayerSocialAction;
  if (entry < 0 || entry >= kPlayerSocialEntries) return false;
  social::CPedEmotions* e = ped ? social::FindPedEmotions(ped) : nullptr;
  if (!e || !e->playerActionCallbackRegistered[entry]) return false;
  const ObjectiveCallbackSlot& slot = e->playerActionCallbacks[entry];
  if (!svc::Script().ObjectiveCallbackLive(slot)) return false;
  svc::Script().CallObjectiveCallback(slot, ped);
  return true;
}

// The call waits for the scripts' next step: it comes from inside the ped's
// own tree, which a callback deleting the ped must not be.
void AIProvider::RunThreatCallback(CPed* ped) {
  if (!ped || !ped->GetPedFlag(kPedFlagMissionCritical) ||
      ped->GetPedFlag(kPedFlagMissionCriticalCallbackMode) != 1 ||
      !svc::Script().ObjectiveCallbackLive(ped->deathCallback))
    return;
  svc::Script().MissionCriticalAttacked(ped);
}

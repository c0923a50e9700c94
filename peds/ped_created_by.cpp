/*
 * Moves a ped between the mission, ambient and path-follower kinds and keeps script ownership,
 * model use, population and gift counts in step. SetCreatedBy is the plain entry, asking for the
 * wander objective; ChangeCreatedBy does the work. The old kind decides what must be released, so
 * it is replaced only after that work, and the AI state is reset last.
 */
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "services/ai_service.h"
#include "services/script_service.h"
#include "story/missions/gift_requirements.h"
#include "world/streaming/streaming.h"

namespace {
constexpr int32_t kIdleObjectiveKind = 9;
constexpr int32_t kWanderObjectiveKind = 10;
constexpr float kAmbientWanderSpeed = 0.3f;
}  // namespace

void CPed::ChangeCreatedBy(uint8_t kind, int32_t objective, bool releaseModel, bool gift) {
  const CPlayerPed* player = FindPlayerPed();
  // A ped that shares the player's model can be turned only into a mission ped; other requests are
  // dropped without a sign to the caller.
  if (player && player != this && player->modelIndex == modelIndex && kind != kPedCreatedMission)
    return;
  if (createdBy == kind) return;
  // Path followers count towards the population as ambient peds do: moving
  // between the two kinds leaves the count alone.
  const bool wasCounted = IsCountedByPopulation();
  if (kind == kPedCreatedAmbient) {
    if (createdBy == kPedCreatedMission) {
      svc::Script().ForgetScriptPed(this);
      if (releaseModel) CStreaming::SetModelNotNeededByMission(modelIndex);
    }
    if (!wasCounted) svc::AI().MakePedAmbient(this, releaseModel);
    // Any objective other than 9 becomes 10, the wander kind.
    svc::AI().SetDefaultObjective(
        this, objective == kIdleObjectiveKind ? kIdleObjectiveKind : kWanderObjectiveKind,
        kAmbientWanderSpeed);
    if (gift) {
      const int32_t entry = CGiftRequirementTable::FindEntryForPed(this);
      // A first entry counts one more ped of it.
      if (socialGroup == -1 && entry >= 0) ++CGiftRequirementTable::UseCount(entry);
      socialGroup = entry;
    }
  } else if (wasCounted && kind != kPedCreatedPathFollower) {
    svc::AI().MakeMissionPed(this);
  }
  createdBy = kind;
  svc::AI().ResetAIState(this);
}

void CPed::SetCreatedBy(uint8_t kind, bool releaseModel, bool gift) {
  ChangeCreatedBy(kind, kWanderObjectiveKind, releaseModel, gift);
}

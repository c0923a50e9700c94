#include "peds/civilian_ped.h"

#include "services/ai_service.h"
#include "services/script_service.h"
#include "story/missions/gift_requirements.h"

namespace {
constexpr int32_t kIdleObjective = 9;
constexpr int32_t kWanderObjective = 10;
constexpr float kAmbientWanderSpeed = 0.3f;
constexpr uint32_t kCounterWrap = 65536;
constexpr int32_t kShopkeeperType = 10;
uint32_t g_creationCounter = 0;
}  // namespace

CCivilianPed::CCivilianPed(int32_t modelIndex, uint8_t createdByKind, bool noExtras)
    : CPed(modelIndex, createdByKind) {
  socialGroup = CGiftRequirementTable::FindEntryForPed(this);
  if (socialGroup >= 0 && GetDesiredGift() == 0) ++CGiftRequirementTable::UseCount(socialGroup);
  ApplyStats(nullptr, noExtras);
  EnableFacialAnimation(true);
  // Path followers wait for the objective queue to build their path objective;
  // until then they stand like any other non-ambient ped.
  if (createdByKind == kPedCreatedAmbient)
    svc::AI().SetDefaultObjective(this, kWanderObjective, kAmbientWanderSpeed);
  else
    svc::AI().SetDefaultObjective(this, kIdleObjective, 0.0f);
  if (IsAmbient() && svc::Script().NisActive()) madeDuringCutscene = 1;
  g_creationCounter = g_creationCounter + 1 > kCounterWrap ? 0 : g_creationCounter + 1;
  poolHandle += static_cast<int32_t>(g_creationCounter * 256);
  EnableFacialAnimation(false);
}

void CCivilianPed::ProcessControl() {
  // A script-held ped neither moves nor thinks on its own.
  if (createdBy == kPedCreatedScript) return;
  if (facts.Faction == kShopkeeperType) SetPedFlag(kPedFlagStanding, 1);
  CPed::ProcessControl();
}

uint32_t CCivilianPed::CreationCounter() { return g_creationCounter; }
void CCivilianPed::ResetCreationCounter() { g_creationCounter = 0; }

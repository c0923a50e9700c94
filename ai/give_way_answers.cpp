// Who bumps and who gives way: the pairs of peds that stand apart from the
// ordinary shoving, and the give-way rules that come before precedence.
#include "ai/ai_provider.h"
#include "ai/objectives/objective_queue.h"
#include "ai/perception/ped_ai.h"
#include "ai/population/ped_ally.h"
#include "ai/population/ped_group.h"
#include "ai/social/ped_emotions.h"
#include "peds/ped.h"
#include "services/hud_service.h"
#include "services/ped_service.h"

namespace {
constexpr int32_t kUninterruptableFlag = 13;
constexpr int32_t kSocialHudComponent = 37;
constexpr int32_t kPlayerPedType = 13;
// The exchange's flag that keeps a socializing ped from stepping aside for its partner.
constexpr uint8_t kHoldsGroundFlag = 0x04;

bool SpecialOnItsOwn(AIProvider& ai, CPed* p) {
  return p->GetPedFlag(kUninterruptableFlag) != 0 || svc::Peds().IsRatOrDog(p) ||
         ai.UsesScenarioPoint(p) || svc::Peds().IsScenarioPed(p);
}
}  // namespace

bool AIProvider::IsSpecialBumpPair(const CPed* a, const CPed* b) {
  if (!a || !b) return false;
  CPed* self = const_cast<CPed*>(a);
  CPed* other = const_cast<CPed*>(b);
  if (ReadyToBeKissed(other) || svc::Peds().CanReceiveGift(other)) return true;
  return SpecialOnItsOwn(*this, self) || SpecialOnItsOwn(*this, other);
}

bool AIProvider::KeepsWayFrom(CPed* ped, CPed* other) {
  if (!ped || !other) return false;
  if (other->facts.Faction == kPlayerPedType &&
      svc::Hud().HudComponentVisible(kSocialHudComponent) && other->GetTarget() == ped)
    return true;
  if (const social::CPedEmotions* e = social::FindPedEmotions(ped);
      e && e->IsSocializing() && e->Partner() == other && (e->flagsA & kHoldsGroundFlag))
    return true;
  // Step 3 (the top leader) comes between, in LeaderGivesWay.
  if (TopLeader(ped) == other) return false;
  if (const CPedAllyInfo* allies = FindPedAllyInfo(ped); allies && allies->IsAllyBelow(other))
    return true;
  if (const CPedGroup* g = FindPedGroupOf(ped); g && g->IsMember(other)) return true;
  const PedAI* ai = FindPedAI(ped);
  const Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  return o && o->kind == kObjectiveAttackPed;
}

int32_t AIProvider::LeaderGivesWay(CPed* ped, CPed* other) {
  if (!ped || !other || TopLeader(ped) != other) return -1;
  if (other->GetTarget() == ped) return 0;
  return ped->tether.primary.kind != TetherArea::kNone ? 1 : 0;
}

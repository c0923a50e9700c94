// Whom a ped standing by greets: the player's own call ("FuckYOU",
// "HeyBaby") when the player targets it, else the nearest seen ped a few
// steps away that it is not indifferent to.
#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_node.h"
#include "ai/social/social_greet.h"
#include "ai/social/social_refs.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "services/ai_service.h"
#include "services/ped_service.h"

namespace social {

namespace {
constexpr float kTooClose = 2.0f;
constexpr float kTooFar = 4.0f;
constexpr int32_t kIndifferent = 2;

float HorizontalDistance(const CPed* a, const CPed* b) {
  CVector d = const_cast<CPed*>(b)->GetPosition() - const_cast<CPed*>(a)->GetPosition();
  d.z = 0.0f;
  return d.Magnitude();
}
}  // namespace

// Returns a request slot or -1. A player who targets the ped but plays neither call does not end
// the matter: control falls through to the scan of nearby peds.
int32_t GreetRequestSlot(CPed* ped) {
  if (!ped) return -1;
  if (CPed* player = svc::Peds().PlayerPed();
      player && player != ped && svc::Peds().CurrentTargetPed(player) == ped) {
    static const HashID kFuckYou = ComputeNameHash("FuckYOU");
    static const HashID kHeyBaby = ComputeNameHash("HeyBaby");
    ActionController* main = svc::Peds().PedController(player, 0);
    const ActionNode* node = main ? main->CurrentNode : nullptr;
    if (node && node->NameKey() == kFuckYou) return kGreetRudeRequest;
    if (node && node->NameKey() == kHeyBaby) return kGreetHeyRequest;
  }
  for (int32_t i = 0; i < ped->nearbyCount && i < kNearbyPedMax; ++i) {
    CEntity* e = ped->nearbyPeds[i].Get();
    CPed* other = e && e->IsPed() ? LivePed(e) : nullptr;
    if (!other || other == ped || !svc::AI().CanSee(ped, other->AsEntity())) continue;
    // The attitude is held towards the other ped's faction, not towards that ped itself.
    const int32_t attitude = ped->GetAttitudeToType(other->facts.Faction);
    if (attitude == kIndifferent) continue;
    const float d = HorizontalDistance(ped, other);
    if (d <= kTooClose) continue;
    // Ends the search where the other tests skip to the next ped, which fits a list running from
    // near to far: past 4 units nobody later could be closer.
    if (d >= kTooFar) return -1;
    if (!svc::AI().InVisionCone(ped, other->AsEntity())) continue;
    // Attitudes 0 and 1 give the friendly call and 3 upwards the rude one; 2 was passed over
    // above.
    return attitude < kIndifferent ? kGreetHeyRequest : kGreetRudeRequest;
  }
  return -1;
}

}  // namespace social

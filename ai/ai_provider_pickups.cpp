#include "ai/ai_provider.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/objective_queue.h"
#include "ai/perception/ped_ai.h"
#include "gameplay/pickups.h"
#include "world/entities/object.h"

// A pickup objective names its pickup by handle: only one that still lies in the world has an
// entity to go for.
CEntity* AIProvider::PickupEntity(const CPed* ped) {
  PedAI* ai = ped ? FindPedAI(ped) : nullptr;
  const Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  if (!o || o->kind != kObjectivePickup) return nullptr;
  return CPickups::LiveObject(static_cast<const ::PickupObjective*>(o)->pickup);
}

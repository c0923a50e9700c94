// The AI's answers about points of interest: the rules a ped's use of one
// needs (its model, faction, group and objectives), the POI groups, the
// population's distances, and the conditions' and scripts' queries, over the
// manager of gameplay/poi_manager.h.
#include "ai/ai_provider.h"

#include "ai/objectives/movement_objectives.h"
#include "ai/objectives/objective_queue.h"
#include "ai/perception/ped_ai.h"
#include "ai/population/ped_group.h"
#include "ai/population/population_manager.h"
#include "app/core/pool.h"
#include "gameplay/poi_manager.h"
#include "peds/ped.h"
#include "story/schedule/school_period_schedule.h"
#include "world/entities/poi_lists.h"
#include "world/entities/points_of_interest.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"
#include "world/streaming/streaming.h"

namespace {

// 0: the groups' own ring.
constexpr float kPOIGroupRingRadius = 0.0f;
constexpr float kReleasedWanderSpeed = 0.3f;

CPed* AsPed(CEntity* e) { return e && e->IsPed() ? static_cast<CPed*>(e) : nullptr; }

// Hands a group back only while the pool contains it, so a POI's leftover group pointer becomes
// null before anything reads through it. It also drops the const for callers that change the
// group.
CPOIGroup* LiveGroup(const CPOIGroup* group) {
  CPool* pool = POIGroupPool();
  return group && pool && pool->Contains(group) ? const_cast<CPOIGroup*>(group) : nullptr;
}

// Rats and the pit bulls never take a POI.
bool IsExcludedModel(int32_t model) {
  // A model without info counts as not excluded.
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  if (!info) return false;
  for (const char* name : {"Rat_Ped", "Dog_Pitbull", "Dog_Pitbull2", "Dog_Pitbull3"})
    if (info->IsName(name)) return true;
  return false;
}

}  // namespace

// A live group takes over from the POI: its fullness and faction decide, and the POI's own pedType
// and slots are not looked at. Without one, the POI's own values decide. The ped's present POI is
// checked last.
bool AIProvider::CanPedUsePOI(const CPOI* poi, CEntity* entity) {
  CPed* ped = AsPed(entity);
  if (!poi || !ped || IsExcludedModel(ped->modelIndex)) return false;
  const int32_t faction = ped->facts.Faction;
  if (const CPOIGroup* group = LiveGroup(poi->group)) {
    if (group->IsFull()) return false;
    const int32_t groupFaction = group->GetFaction();
    if (groupFaction != CPOI::kAnyPedType && groupFaction != faction) return false;
  } else {
    if (poi->pedType != CPOI::kAnyPedType && poi->pedType != faction) return false;
    if (poi->IsFull()) return false;
  }
  const CPOI* current = GetPedPOI(ped);
  if (!current) return true;
  if (current == poi) return false;
  // A ped on a POI of type 2 is refused another of type 2 but may go to one of type 1. From a POI
  // with kNoType it may go to any other POI.
  return current->type == CPOI::kNoType || current->type != poi->type;
}

// Does the ped's side of leaving a slot: its objective, its POI link and its ownership. The slot's
// own reference is not cleared here, and a slot without a ped returns false.
bool AIProvider::ReleasePOISlot(CPOI* poi, int32_t index) {
  if (!poi || index < 0 || index >= CPOI::kSlots) return false;
  CPed* ped = AsPed(poi->slots[index].ped.Get());
  if (!ped) return false;
  if (ped->IsAmbient()) {
    PedAI* ai = GetPedAI(ped);
    const Objective* current = ai ? ai->queue.GetCurrentObjective() : nullptr;
    // Only an idling ambient ped is sent wandering; one busy with another objective keeps it.
    if (current && current->kind == kObjectiveIdle)
      ai->queue.AddObjective(new WanderObjective(ped, kReleasedWanderSpeed));
  }
  // The link is cleared only if it still names this POI, so a ped that has since gone to another
  // one keeps its new link.
  if (GetPedPOI(ped) == poi) SetPedPOI(ped, nullptr);
  // Peds made by a mission are never handed over. A ped that turns ambient here was not ambient at
  // the test above, so this call gives it no wander objective.
  if (poi->slots[index].releaseToPopulation && ped->createdBy != kPedCreatedMission) {
    CStreaming::SetModelDeletable(ped->modelIndex);
    if (!ped->IsAmbient()) ped->SetCreatedBy(kPedCreatedAmbient, true);
  }
  return true;
}

// Existence is tested first, so the flags are read only when there is a population manager.
bool AIProvider::POIGroupsEnabled() {
  return CPopulationManager::Exists() && (CPopulationManager::Flags() & kPopPOIGroups) != 0;
}

bool AIProvider::IsPopulationPed(CEntity* entity) {
  const CPed* ped = AsPed(entity);
  return ped && ped->IsAmbient();
}

// Does nothing when the group is no longer in the pool or the entity is not a ped.
void AIProvider::POIGroupAddMember(CPOIGroup* group, CEntity* ped) {
  if (CPOIGroup* g = LiveGroup(group); g && AsPed(ped)) g->AddMember(AsPed(ped));
}

void AIProvider::POIGroupRemoveMember(CPOIGroup* group, CEntity* ped) {
  if (CPOIGroup* g = LiveGroup(group); g && AsPed(ped)) g->RemoveMember(AsPed(ped));
}

CEntity* AIProvider::POIGroupSlot(const CPOIGroup* group, int32_t slot) {
  const CPOIGroup* g = LiveGroup(group);
  return g ? g->GetSlot(slot) : nullptr;
}

bool AIProvider::POIGroupHasMember(const CPOIGroup* group, const CEntity* ped) {
  const CPOIGroup* g = LiveGroup(group);
  return g && ped && ped->IsPed() && g->IsMember(static_cast<const CPed*>(ped));
}

// Clamps the size to 1 up to CPedGroup::kMaxMembers, so 0 becomes 1. The last argument is ignored.
// The new group gets its link to the POI here, but the POI's own group pointer is left for the
// caller to set.
CPOIGroup* AIProvider::CreatePOIGroup(CPOI* poi, int32_t size, int32_t faction, int32_t) {
  if (!poi) return nullptr;
  const int32_t capacity =
      size < 1 ? 1 : (size > CPedGroup::kMaxMembers ? CPedGroup::kMaxMembers : size);
  auto* group =
      new CPOIGroup(poi->GetPosition(), poi->facing, capacity, faction, 0, kPOIGroupRingRadius);
  if (!group) return nullptr;
  group->poi = poi;
  return group;
}

// On false, out is left untouched, so a caller must check the result before reading the distances.
bool AIProvider::POIFacts(POIPopulationFacts* out) {
  if (!out || !CPopulationManager::Exists()) return false;
  out->releaseDistance = CPopulationManager::Distance(kCullInView);
  out->nearDistance = CPopulationManager::Distance(kSpawnMinInView);
  out->activationDistance = CPopulationManager::Distance(kSpawnMaxInView);
  out->heightTolerance = CPopulationManager::InteriorHeightBand();
  out->eventsSuppressed = false;
  out->period = CSchoolPeriodSchedule::s_current;
  return true;
}

CPOI* AIProvider::POIByIndex(int32_t index) { return CPOIManager::GetPOI(index); }

// An overrideLimit of 0 means the POI has no limit of its own. That case, a null and a POI that is
// not static all return false and leave limit as it was.
bool AIProvider::POIOwnPedLimit(const CPOI* poi, int32_t* limit) {
  const auto* s = dynamic_cast<const CStaticPOI*>(poi);
  if (!s || s->overrideLimit == 0) return false;
  if (limit) *limit = s->overrideLimit;
  return true;
}

// The cast yields null both for a null POI and for one that is not static, so either answers
// false.
bool AIProvider::POISpawnTest(CPOI* poi, const CVector& player) {
  const auto* s = dynamic_cast<const CStaticPOI*>(poi);
  return s && CPOIManager::CanActivateForScript(*s, player);
}

// The pointer is checked with the manager before it is used, so an invalid one is ignored.
void AIProvider::ResetPOIActivation(CPOI* poi) {
  if (CPOIManager::IsValidPOI(poi)) poi->SetActive(false);
}

void AIProvider::AddPedToPOI(CPOI* poi, CPed* ped) {
  if (CPOIManager::IsValidPOI(poi)) poi->AddPed(ped, true);
}

bool AIProvider::PedHasPOI(const CPed* ped) { return GetPedPOI(ped) != nullptr; }

// The scenario a script took over: the ped is on the scripted POI while the scripts hold it.
bool AIProvider::UsesScenarioPoint(const CPed* ped) {
  const CPOI* poi = GetPedPOI(ped);
  return poi && CPOIManager::IndexOf(poi) == CPOIManager::kScriptedIndex &&
         CPOIManager::IsScriptedPOIInUse();
}

void AIProvider::ReleasePedPOI(CPed* ped) {
  if (CPOI* poi = GetPedPOI(ped)) poi->RemovePed(ped);
}

// type may be null when the caller only wants to know whether the ped has a POI.
bool AIProvider::CurrentPOIType(CPed* ped, int32_t* type) {
  const CPOI* poi = GetPedPOI(ped);
  if (!poi) return false;
  if (type) *type = poi->type;
  return true;
}

bool AIProvider::CurrentPOIPosition(CPed* ped, CVector* at) {
  const CPOI* poi = GetPedPOI(ped);
  if (!poi) return false;
  if (at) *at = poi->GetPosition();
  return true;
}

bool AIProvider::HasDynamicPOI(CPed* ped) {
  // Either link is enough: membership in a dynamic POI's group, or a dynamic POI as the ped's own.
  return CPOIManager::FindDynamicPOIWithGroupMember(ped) != nullptr ||
         dynamic_cast<const CDynamicPOI*>(GetPedPOI(ped)) != nullptr;
}

bool AIProvider::AcquirePOI(CPed* ped, float radius) {
  return CPOIManager::FindPOIForPed(ped, radius);
}

void AIProvider::EndScenario() { CPOIManager::SetScriptedPOI(nullptr); }

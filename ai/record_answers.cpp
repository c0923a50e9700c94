// What the AI's per-ped records answer: the navigator's scans and steering,
// the AI state's entities, stimuli, tethers, movement history, the global
// attitude modes and the choice of AI attribute set.
#include <cstring>

#include "acttree/core/hash_id.h"
#include "app/core/name_hash.h"
#include "acttree/nodes/butes_tree.h"
#include "ai/ai_provider.h"
#include "ai/navigation/dynamic_obstacles.h"
#include "ai/navigation/ped_navigator.h"
#include "ai/navigation/walkable_mesh_service.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/objectives/objective_queue.h"
#include "ai/paths/attitude_manager.h"
#include "ai/paths/path_manager.h"
#include "ai/paths/stimulus_manager.h"
#include "ai/perception/ped_ai.h"
#include "ai/population/population_manager.h"
#include "ai/social/ped_emotions.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "world/entities/prop_anim.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"

namespace {
constexpr int32_t kBumpStimulus = 18;
constexpr int32_t kHugeBodySize = 4;
// The buildings, as the other tracks' sight lines test them.
constexpr uint32_t kSightLists = 1;
constexpr float kWalkableNearDepth = 3.5f;
constexpr float kWalkableNearFallback = 50.0f;
}  // namespace

// The ped's update keeps its steering's lists of nearby obstacles and doors.
void AIProvider::NavigatorRoute(CPed* ped) {
  // A ped with no steering record is skipped, so this can be asked of any ped the look-up takes.
  if (PedSteering* s = FindPedSteering(ped)) s->ScanNearbyObstacles();
}
void AIProvider::NavigatorSteer(CPed* ped) {
  if (PedSteering* s = FindPedSteering(ped)) s->ScanNearbyDoors();
}
uint32_t AIProvider::AvoidanceFlags(CPed* ped) {
  const PedSteering* s = FindPedSteering(ped);
  // Zero stands both for no steering record and for a record with no flags set.
  return s ? s->flags : 0;
}
CEntity* AIProvider::NavigatorTarget2(const CPed* ped) {
  const PedSteering* s = FindPedSteering(ped);
  return s ? s->nearestClosePed.Get() : nullptr;
}

CEntity* AIProvider::EvaluatedEntity(CPed* ped) {
  const PedAI* ai = FindPedAI(ped);
  return ai ? ai->state.evaluatedEntity.Get() : nullptr;
}
void AIProvider::SetEvaluatedEntity(CPed* ped, CEntity* entity) {
  // Setting an entity asks for the record through GetPedAI, while clearing goes through FindPedAI,
  // since a ped without a record has nothing to clear. Either may give null, and then nothing is
  // stored.
  PedAI* ai = entity ? GetPedAI(ped) : FindPedAI(ped);
  if (ai && ai->state.evaluatedEntity.Get() != entity) ai->state.evaluatedEntity.Set(entity);
}
// Hands out a pointer into the ped's AI record so that the caller reads and writes the time in
// place. It must not be kept longer than the record lives.
uint32_t* AIProvider::SightStartTime(CPed* ped) {
  PedAI* ai = GetPedAI(ped);
  return ai ? &ai->state.sightStartTime : nullptr;
}
// The last attacker ring is the entity list the target kinds read.
CEntity* AIProvider::EntityListCurrent(const CPed* ped) {
  const PedAI* ai = FindPedAI(ped);
  return ai ? ai->state.NewestAttacker() : nullptr;
}
CEntity* AIProvider::LookAtTarget(const CPed* ped) {
  return ped ? ped->lookAt.lookTarget.Get() : nullptr;
}
bool AIProvider::ExcludesPed(const CPed* ped, const CPed* other) {
  const PedAI* ai = FindPedAI(ped);
  return ai && other && ai->state.IsIgnored(other);
}

// Finds the strongest stimulus within the age and copies its position into the AI record. On
// false, the position heard earlier stays as it was.
bool AIProvider::HearNewStimulus(CPed* ped, int32_t maxAgeMs) {
  // A negative age has to be refused before the cast to unsigned, where -1 would become 4294967295
  // and let in almost any stimulus.
  if (!ped || maxAgeMs < 0) return false;
  const CStimulus* s =
      CBroadcastStimulusManager::FindStrongestRecentStimulus(ped, static_cast<uint32_t>(maxAgeMs));
  PedAI* ai = s ? GetPedAI(ped) : nullptr;
  if (!ai) return false;
  ai->state.heardStimulusPos = s->position;
  return true;
}
// Both outputs are optional and stay untouched on false. True means there is a current stimulus,
// not that its entities still exist, so a caller must still test each pointer for null.
bool AIProvider::StimulusEntities(CPed* ped, CEntity** subject, CEntity** object) {
  const CStimulus* s = ped ? GetPedCurrentStimulus(ped) : nullptr;
  if (!s) return false;
  if (subject) *subject = s->source.Get();
  if (object) *object = s->target.Get();
  return true;
}
int32_t AIProvider::StimulusPriority(int32_t type) {
  const StimulusTypeEntry* e = CBroadcastStimulusManager::GetTypeEntry(type);
  return e ? e->priority : 0;
}
void AIProvider::AddBumpStimulus(CPed* source, CPed* target) {
  // While a bump stimulus of this source is found, another bump adds nothing, even against a
  // different target.
  if (!source || CBroadcastStimulusManager::FindStimulus(source, kBumpStimulus, -1)) return;
  CBroadcastStimulusManager::AddStimulus(kBumpStimulus, source, target, nullptr, -1.0f, -1.0f);
}
void AIProvider::ClearStimuli() { CBroadcastStimulusManager::RemoveAll(); }

bool AIProvider::TetherInUse(CPed* ped) {
  return ped && ped->tether.primary.kind != TetherArea::kNone;
}
// An entity tether's anchor is its entity; any other tether anchors the ped itself.
bool AIProvider::AnchorInsideTether(CPed* ped, float margin) {
  if (!ped) return false;
  if (const CEntity* anchor = ped->tether.primary.GetAnchorEntity())
    return ped->tether.IsEntityInside(anchor, margin);
  return ped->tether.IsPedInside(margin);
}
bool AIProvider::MoveHistory(CPed* ped, CVector* ring, int32_t* index) {
  if (!ped) return false;
  // The caller's ring needs room for four vectors. They are copied in storage order rather than by
  // age, so the index is needed to make out their sequence.
  if (ring)
    for (int32_t i = 0; i < 4; ++i) ring[i] = ped->recentPositions[i];
  if (index) *index = ped->recentPositionIndex;
  return true;
}
// Valid means that the current objective follows a path, that the path can still be found by its
// index, and that the objective's node lies on it.
bool AIProvider::CurrentPathValid(CPed* ped) {
  const PedAI* ai = FindPedAI(ped);
  const Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  // The kind test must come before the cast below, as these two kinds are the ones read as a
  // FollowPathObjective.
  if (!o || (o->kind != kObjectiveFollowPath && o->kind != kObjectiveFleeOnPathOnBike))
    return false;
  const auto* f = static_cast<const FollowPathObjective*>(o);
  const PathManager* m = PathManager::Get();
  const Path* path = m ? m->GetPath(f->pathIndex) : nullptr;
  // Nodes count from zero: on a path of 5 points, 0 to 4 are valid and 5 is past the end.
  return path && f->nodeIndex >= 0 && f->nodeIndex < path->GetNumPoints();
}
bool AIProvider::IsHuge(CPed* ped) {
  // The model index must name a ped model before its record may be cast to CPedModelInfo.
  if (!ped || !CModelInfo::IsPedModel(ped->modelIndex)) return false;
  const auto* info = static_cast<const CPedModelInfo*>(CModelInfo::GetModelInfo(ped->modelIndex));
  return info && info->bodySize == kHugeBodySize;
}

bool AIProvider::RumbleAmbient() { return g_rumbleModeAmbient != 0; }
bool AIProvider::RumbleMission() { return g_rumbleModeMission != 0; }
bool AIProvider::IgnoreTruants() { return g_ignoreTruants != 0; }

// Looks up an attribute set by name and makes it the default AIButes set. The comparison with
// "Default" is case-sensitive, and another spelling is looked up as an ordinary set name.
bool AIProvider::SelectAIButes(const char* name) {
  if (!name || !*name) return false;
  Butes* b = nullptr;
  if (std::strcmp(name, "Default") == 0) {
    b = FindDefaultButes(ComputeNameHash("AIButes"));
  } else {
    // A named set is reached by a path of two keys, the AIButes group and then the set itself.
    const HashIDPath path{ComputeNameHash("AIButes"), ComputeNameHash(name)};
    b = FindButes(path, ComputeNameHash("AIButes"));
  }
  // An unknown name leaves the present default in place.
  if (!b) return false;
  SetDefaultButes(ButesType::AIButes, b);
  return true;
}

bool AIProvider::PopulationFastCulling() {
  return (CPopulationManager::Flags() & kPopFastCulling) != 0;
}
void AIProvider::PopulationPedDied(CPed* ped) { CPopulationManager::OnPedDied(ped); }
// Either all four distances are written or, with no output or no population, none of them.
bool AIProvider::TriggerDistances(PopulationTriggerDistances* out) {
  if (!out || !CPopulationManager::Exists()) return false;
  out->minimum = CPopulationManager::Distance(kSpawnMinInView);
  out->removal = CPopulationManager::Distance(kCullInView);
  out->verticalBand = CPopulationManager::InteriorHeightBand();
  // The vehicle distance is the population's cull distance for peds out of view.
  out->vehicle = CPopulationManager::Distance(kCullOutOfView);
  return true;
}
bool AIProvider::CharacterPresent(uint32_t characterKey) {
  // Key 0 means no character and is answered before the count is asked for.
  return characterKey != 0 && CPopulationManager::CountPedsOfModel(characterKey, 1) > 0;
}

// The scene load empties the obstacle list and enters the loaded scene's obstacles again.
void AIProvider::ResetObstacleList() { ClearAllObstacles(); }
void AIProvider::EnterSceneObstacle(CEntity* entity) { QueueEntityObstacle(entity); }
void AIProvider::SetPathable(CPropAnim* prop, bool pathable) {
  if (prop) CWalkableMeshQueryService::SetEntityPathable(prop, pathable);
}
bool AIProvider::LineOfSightClear(const CVector& from, const CVector& to) {
  return CWorld::IsLineOfSightClear(from, to, kSightLists);
}
bool AIProvider::StraightWalkClear(CPed* ped, const CVector& from, const CVector& to) {
  return CanWalkStraight(ped, from, to, 0.0f);
}
// The ped plays no part in the answer. The location found and the snapped flag are needed by the
// call but dropped here, as just the yes or no matters.
bool AIProvider::WalkableNear(CPed*, const CVector& at) {
  WalkableLocation found;
  bool snapped = false;
  return CWalkableMeshQueryService::LocateOnWalkableMesh(at, found, kWalkableNearDepth, nullptr,
                                                         &snapped, kWalkableNearFallback);
}

CEntity* AIProvider::WishedSocialPartner(const CPed* ped) {
  const social::CPedEmotions* e = social::FindPedEmotions(ped);
  // An emotion target alone is not a wished partner: ApplyEmotionRequest also sets emotionTarget,
  // and does so without touching this flag.
  return e && (e->flagsA & social::CPedEmotions::kLockedTarget) ? e->emotionTarget.Get() : nullptr;
}

// The population's tidying round the player: far ambient peds fade out or
// go at once, the ped pool is culled when it is nearly full, far temporary
// objects go, and world objects sleep as dummies away from the player and
// wake near it, one 32nd of each pool a frame.
#include <cmath>

#include "ai/population/area_transition_followers.h"
#include "ai/population/population_manager.h"
#include "ai/population/population_manager_state.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/objective.h"
#include "ai/perception/ped_ai.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "platform/call_record.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/service_slot.h"
#include "services/story_service.h"
#include "services/world_service.h"
#include "world/collision/col_model.h"
#include "world/entities/dummy.h"
#include "world/entities/object.h"
#include "world/entities/pools.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"

namespace {

// Shared by both directions: objects sleep beyond it and dummies wake within it.
constexpr float kWakeDistance = 80.0f;
// Compared with the dot product of two unit vectors, so -0.3 means more than about 107 degrees off
// the camera's forward direction.
constexpr float kBehindCamera = -0.3f;
constexpr float kCullMinimumDistance = 20.0f;
constexpr int32_t kPassSlices = 32;
constexpr int32_t kEverywhereArea = 1;

// Distance on the ground plane; height is ignored, so a ped on a roof right above the point is at
// distance 0.
float Flat(const CVector& a, const CVector& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

CPed* PedAt(CPool* pool, int32_t slot) { return static_cast<CPed*>(pool->GetAt(slot)); }

// Deletions of peds in these passes go through here so that RemovedCount stays right.
void DeletePed(CPed* ped) {
  delete ped;
  if (g_popManager) ++g_popManager->removed;
}

// Kinds 2, 4 and 5 belong to missions, cutscenes and their other owners.
bool OwnedElsewhere(const CObject* o) {
  return o->creatorKind == kObjectCreatorMission || o->creatorKind == kObjectCreatorCutscene ||
         o->creatorKind == kObjectCreatorOther;
}

// The object pool with its overflow pools, as one run of slots.
int32_t ChainSlots(CPool* first) {
  int32_t n = 0;
  for (CPool* pool = first; pool; pool = pool->GetChainedPool()) {
    n += pool->GetCapacity();
    // A chain may lead back to its first pool; stopping there keeps the walk from running forever.
    if (pool->GetChainedPool() == first) break;
  }
  return n;
}

// The index must not be negative. With capacities of 100 and 50, index 120 is slot 20 of the
// second pool; an index past the whole chain gives null.
void* ChainAt(CPool* first, int32_t index) {
  for (CPool* pool = first; pool; pool = pool->GetChainedPool()) {
    if (index < pool->GetCapacity()) return pool->GetAt(index);
    index -= pool->GetCapacity();
    if (pool->GetChainedPool() == first) break;
  }
  return nullptr;
}

// This frame's 32nd of a run of n slots.
void FrameSlice(int32_t n, int32_t& first, int32_t& end) {
  const int32_t k = static_cast<int32_t>(CFrameTimer::m_frameCounter % kPassSlices);
  first = n * k / kPassSlices;
  end = n * (k + 1) / kPassSlices;
}

// An entity without a collision model counts as a point.
float BoundRadius(const CEntity* e) {
  const CColModel* col = e->GetColModel();
  return col ? col->boundingSphere.radius : 0.0f;
}

// Ambient as the tidying means it: the player never is, whatever made it.
bool IsAmbientPed(const CPed* ped) { return ped->IsAmbient() && !ped->IsPlayerType(); }

bool UsesKeptPOI(CPed* ped) {
  int32_t type = -1;
  return svc::AI().CurrentPOIType(ped, &type) && type >= 3 && type <= 15;
}

}  // namespace

// A dead ped is spared while the player was its last attacker and is near, unless fast culling is
// on. A living one is spared while its current objective is to attack the player and it is near
// enough or can see the player.
bool CPopulationManager::IsExemptFromRemoval(const CPed* ped) {
  if (!ped) return false;
  const CPed* player = FindPlayerPed();
  if (ped->isDead) {
    if (Flags() & kPopFastCulling) return false;
    const CEntity* killer = ped->GetLastAttacker();
    return player && killer == player &&
           Flat(ped->GetPosition(), player->GetPosition()) < Distance(kCullOutOfView);
  }
  const PedAI* ai = FindPedAI(ped);
  const Objective* current = ai ? ai->queue.GetCurrentObjective() : nullptr;
  if (!player || !current || current->kind != kObjectiveAttackPed) return false;
  auto* self = const_cast<CPed*>(ped);
  const CEntity* target = static_cast<const AttackPedObjective*>(current)->target.Get();
  if (target != player) return false;
  return Flat(ped->GetPosition(), player->GetPosition()) < Distance(kSpawnMaxInView) ||
         svc::AI().CanSee(self, const_cast<CPed*>(player));
}

// Null counts as kept, so a caller leaves it alone. A ped at a point of interest of type 3 to 15
// is kept unless it is a scenario ped.
bool CPopulationManager::IsKeptByRemoval(const CPed* ped) {
  if (!ped || ped->vehicle || !IsAmbientPed(ped) || ped->missionSpawner) return true;
  if (IsExemptFromRemoval(ped) || CAreaTransitionFollowers::IsTracked(ped)) return true;
  auto* self = const_cast<CPed*>(ped);
  return UsesKeptPOI(self) && !ped->IsScenarioPed();
}

// Runs only in normal camera mode, so fades stand still otherwise. Both fades are handled before
// the test for kept peds: one that has finished fading out is deleted even if it would now be
// kept.
void CPopulationManager::PedRemovalPass(const CVector& player) {
  if (CameraViewMode() != 0) return;
  CPool* pool = CPools::GetPedPool();
  if (!pool) return;
  const float opaqueWithin = 0.5f * Distance(kSpawnMinInView);
  for (int32_t slot = pool->GetSize() - 1; slot >= 0; --slot) {
    CPed* ped = PedAt(pool, slot);
    if (!ped || ped->IsPlayerType()) continue;
    if (ped->fadingOut && ped->alpha == 0) {
      DeletePed(ped);
      continue;
    }
    if (!ped->fadingOut && ped->alpha < 255) {
      // A new ped gains 16 a pass, so from 0 it is opaque after 16 passes. Close to the player it
      // turns opaque at once.
      int32_t a = ped->alpha + 16;
      if (a > 255 || Flat(ped->GetPosition(), player) < opaqueWithin) a = 255;
      ped->alpha = static_cast<uint8_t>(a);
      ped->SetAlpha(ped->alpha);
    }
    if (IsKeptByRemoval(ped) || !IsSpotSuitable(ped->GetPosition(), true, false, 0.0f)) continue;
    // In view the ped is only marked, and goes in a later pass once its alpha is 0. Out of view it
    // goes at once, even halfway through a fade.
    if (ped->IsVisibleInCamera())
      ped->fadingOut = 1;
    else
      DeletePed(ped);
  }
}

// Prefers a ped more than 20 units away and behind the camera. Without one, `force` takes the
// farthest candidate, and an unforced call removes nobody. Peds in vehicles, at kept points of
// interest, exempt or tracked are passed over in both cases.
bool CPopulationManager::CullOnePed(bool force) {
  CPool* pool = CPools::GetPedPool();
  if (!pool) return false;
  CVector camera, left, ahead;
  // Without a camera frame the player's position and a fixed direction along +y stand in.
  if (!svc::Camera().MainCameraFrame(camera, left, ahead)) {
    PopulationCentre(camera);
    ahead = CVector(0.0f, 1.0f, 0.0f);
  }
  CPed* behind = nullptr;
  CPed* farthest = nullptr;
  float farthestDistance = -1.0f;
  for (int32_t slot = pool->GetSize() - 1; slot >= 0; --slot) {
    CPed* ped = PedAt(pool, slot);
    if (!ped || !IsAmbientPed(ped) || ped->vehicle || UsesKeptPOI(ped)) continue;
    if (IsExemptFromRemoval(ped) || CAreaTransitionFollowers::IsTracked(ped)) continue;
    CVector to = ped->GetPosition() - camera;
    const float d = to.Magnitude();
    // The zero test avoids dividing by zero for a ped exactly at the camera.
    if (d > 0.0f) to = to * (1.0f / d);
    if (d > kCullMinimumDistance && DotProduct(to, ahead) < kBehindCamera) behind = ped;
    if (d > farthestDistance) {
      farthestDistance = d;
      farthest = ped;
    }
  }
  CPed* victim = behind ? behind : (force ? farthest : nullptr);
  if (!victim) return false;
  DeletePed(victim);
  return true;
}

// Ignores the exemptions that the other passes respect: ambient peds on foot within the radius go,
// the edge included, without a fade.
void CPopulationManager::RemovePedsInRadius(const CVector& centre, float radius) {
  CPool* pool = CPools::GetPedPool();
  if (!pool) return;
  for (int32_t slot = pool->GetSize() - 1; slot >= 0; --slot) {
    CPed* ped = PedAt(pool, slot);
    if (ped && IsAmbientPed(ped) && !ped->vehicle && Flat(ped->GetPosition(), centre) <= radius)
      DeletePed(ped);
  }
}

bool CPopulationManager::IsBeingRemoved(const CPed* ped) {
  return ped && IsAmbientPed(ped) && ped->fadingOut != 0;
}

bool CPopulationManager::IsObjectClear(const CObject* object) {
  if (!object) return false;
  CEntity* near[2] = {};
  int32_t count = 0;
  // Two result slots are enough, since only whether the count is zero matters.
  CWorld::FindEntitiesInRange(object->GetPosition(), BoundRadius(object), false, &count, 2, near,
                              kWorldListPeds | kWorldListVehicles);
  return count == 0;
}

bool CPopulationManager::ConvertObjectToDummy(CObject* object) {
  if (!object) return false;
  // The dummy is built while the object still exists because it is made from it. The object then
  // leaves the world before it is deleted, and the caller's pointer is dead afterwards.
  auto* dummy = new CDummyObject(object);
  if (!dummy) return false;
  CWorld::Remove(object);
  delete object;
  CWorld::Add(dummy);
  return true;
}

bool CPopulationManager::IsDummyPlaceClear(CDummy* dummy) {
  if (!dummy) return false;
  const float radius = BoundRadius(dummy);
  CEntity* near[16] = {};
  int32_t count = 0;
  CWorld::FindEntitiesInRange(dummy->GetPosition(), radius, false, &count, 16, near,
                              kWorldListPeds | kWorldListVehicles | kWorldListObjects);
  // The count is bounded by the array size as well, so the loop cannot read past the 16 entries.
  for (int32_t i = 0; i < count && i < 16; ++i) {
    const CEntity* e = near[i];
    if (!e || e == dummy) continue;
    // Bounding spheres are compared in three dimensions: radii of 1 and 0.5 block the place when
    // the centres are less than 1.5 apart.
    if ((e->GetPosition() - dummy->GetPosition()).Magnitude() < radius + BoundRadius(e))
      return false;
  }
  return true;
}

// False does not mean the dummy is still there: if its collectible is no longer available, the
// dummy is deleted and nothing replaces it. A caller must not touch the dummy after either result.
bool CPopulationManager::ConvertDummyToObject(CDummy* dummy) {
  if (!dummy || !IsDummyPlaceClear(dummy)) return false;
  if (dummy->word != 0) {
    bool available = true;
    if (svc::Gameplay().FindCollectible(static_cast<uint32_t>(dummy->word), available) >= 0 &&
        !available) {
      CWorld::Remove(dummy);
      delete dummy;
      return false;
    }
  }
  auto* object = new CObject(dummy);
  if (!object) return false;
  CWorld::Remove(dummy);
  delete dummy;
  CWorld::Add(object);
  return true;
}

void CPopulationManager::ObjectPass(const CVector& player) {
  CPool* pool = CPools::GetObjectPool();
  if (!pool) return;
  int32_t first = 0, end = 0;
  FrameSlice(ChainSlots(pool), first, end);
  for (int32_t i = first; i < end; ++i) {
    auto* o = static_cast<CObject*>(ChainAt(pool, i));
    if (!o || OwnedElsewhere(o)) continue;
    const float d = Flat(o->GetPosition(), player);
    if (o->creatorKind == kObjectCreatorTemporary) {
      // Temporary objects are deleted instead of put to sleep: beyond the in-view distance in any
      // case, beyond the out-of-view distance only when off camera.
      if (d > Distance(kCullInView) || (d > Distance(kCullOutOfView) && !o->IsVisibleInCamera())) {
        CWorld::Remove(o);
        delete o;
      }
      continue;
    }
    // The spawn place must be far as well as the object, so one that was moved away does not go to
    // sleep while the player stands near where it began.
    if (d > kWakeDistance && Flat(o->spawnMatrix.position, player) > kWakeDistance &&
        IsObjectClear(o))
      ConvertObjectToDummy(o);
  }
}

void CPopulationManager::DummyPass(const CVector& player) {
  CPool* pool = CPools::GetDummyPool();
  if (!pool) return;
  const int32_t area = svc::World().CurrentArea();
  // During a transition, dummies of the second area may wake too; -1 stands for no such area.
  int32_t second = -1;
  if (!svc::World().TransitionArea(second)) second = -1;
  int32_t first = 0, end = 0;
  FrameSlice(pool->GetCapacity(), first, end);
  for (int32_t i = first; i < end; ++i) {
    auto* d = static_cast<CDummy*>(pool->GetAt(i));
    if (!d) continue;
    const int32_t code = d->areaCode;
    if (code != area && code != kEverywhereArea && code != second) continue;
    // The result is ignored because the dummy may be gone either way; a blocked one is tried again
    // when its slice next comes round.
    if (Flat(d->GetPosition(), player) < kWakeDistance) ConvertDummyToObject(d);
  }
}

// Covers the whole chain in one call, with no test of distance or of peds and vehicles nearby.
void CPopulationManager::ConvertAllObjectsToDummies() {
  CPool* pool = CPools::GetObjectPool();
  if (!pool) return;
  for (int32_t i = ChainSlots(pool) - 1; i >= 0; --i) {
    auto* o = static_cast<CObject*>(ChainAt(pool, i));
    if (o && !OwnedElsewhere(o)) ConvertObjectToDummy(o);
  }
}

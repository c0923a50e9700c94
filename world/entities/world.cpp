/*
 * Keeps the lists of entities in the world and steps them once a frame. Background entities go in
 * a global list and others link themselves into sectors, while non-static physical ones also join
 * the moving list that Process walks phase by phase. List nodes name a pool slot, not a pointer,
 * so a walk resolves the node first and, where a callee may delete the entity, asks afterwards
 * whether it is still alive. Sector queries share one stamp that keeps an entity from being
 * reported once per sector. Shutdown, area clearing and a hash of the world's state work on the
 * same lists and pools.
 */
#include "world/entities/world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "app/core/frame_timer.h"
#include "platform/log.h"
#include "services/ai_service.h"
#include "services/animation_service.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/vehicle_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "world/entities/accessories.h"
#include "world/entities/door_manager.h"
#include "world/entities/entity.h"
#include "world/entities/object.h"
#include "world/entities/physical.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/safe_ref.h"
#include "world/entities/sectors.h"
#include "world/models/model_info.h"

PtrNode* CWorld::ms_globalList = nullptr;
PtrNode* CWorld::ms_movingList = nullptr;
PtrNode* CWorld::ms_processCursor = nullptr;
CEntity* CWorld::ms_ignoredEntity = nullptr;
uint8_t CWorld::ms_skipProjectiles = 0;
uint8_t CWorld::ms_includePeds1 = 0;
uint8_t CWorld::ms_includePeds2 = 0;
uint8_t CWorld::ms_skipAllPropAnims = 0;
uint8_t CWorld::ms_skipNonSolidPropAnims = 0;
uint8_t CWorld::ms_collisionTestOption = 0;
uint8_t CWorld::ms_processing = 0;
uint8_t CWorld::ms_secondPass = 0;
uint8_t CWorld::ms_frozen = 0;
int32_t CWorld::ms_excludedModels[7] = {};
int32_t CWorld::ms_excludedModelCount = 0;

namespace {
// The world as it stood when it shut down, for hashes taken afterwards.
uint64_t g_shutDownHash = 0;
bool g_shutDownHashOfSession = false;
uint64_t HashLiveWorld(uint64_t h);
constexpr int32_t kScratchSize = 250;
// Refilled by each FindNearestEntityOfModel call, so its pointers are good for that call alone.
CEntity* g_scratch[kScratchSize];

// An entity met on a walk, with what tells whether it is still alive after
// a call that may delete it.
struct Visit {
  CEntity* entity = nullptr;
  CPool* pool = nullptr;
  int32_t slot = -1;
  uint8_t status = 0;
  // Reads the pool's status byte and not the entity, so it can be asked after the entity has been
  // deleted.
  bool Alive() const { return pool->GetStatus(slot) == status; }
};

// Turns a node's pool kind and slot into an entity pointer: in a pool of 400-byte objects, slot 3
// starts 1200 bytes into the storage. An unknown pool, a slot past the capacity or a free slot
// gives false and leaves v as it was.
bool Resolve(const PtrNode* node, Visit& v) {
  CPool* pool = CPools::GetPoolOfKind(node->Kind());
  const int32_t slot = node->Slot();
  if (!pool || slot >= pool->GetCapacity() || pool->IsFreeSlot(slot)) return false;
  v.pool = pool;
  v.slot = slot;
  v.status = pool->GetStatus(slot);
  v.entity = reinterpret_cast<CEntity*>(pool->GetStorage() +
                                        static_cast<size_t>(slot) * pool->GetObjectSize());
  return true;
}

// Walks the moving list through the process cursor: the cursor moves past
// a node before its entity is handled, and RemoveFromMovingList moves it on
// again when it takes the node under it, so a callee may remove or delete
// itself or any other entity.
template <typename F>
void WalkMovingList(F&& f) {
  // All walks share this one cursor. A walk started inside f would leave it null and end the outer
  // walk early, so walks must not be nested.
  CWorld::ms_processCursor = CWorld::ms_movingList;
  while (PtrNode* node = CWorld::ms_processCursor) {
    CWorld::ms_processCursor = GetNextPtrNode(node);
    Visit v;
    if (!Resolve(node, v)) {
      plat::Log("CWorld::Process: moving-list node %08x names a free slot; unlinked", node->word);
      // The cursor is already past this node, so it can be unlinked and freed here.
      RemovePtrNode(node, CWorld::ms_movingList);
      DeletePtrNode(node);
      continue;
    }
    f(v);
  }
  CWorld::ms_processCursor = nullptr;
}

// Calls f once for each entity linked in the chosen lists of the sectors that the square around
// centre touches. Sectors are taken whole, so entities beyond the radius arrive too and a caller
// that cares must measure the distance. The next node is read after f returns, so f must not
// remove entities.
template <typename F>
void WalkSectorRect(const CVector& centre, float radius, uint32_t listFlags, F&& f) {
  CRect rect(centre.x - radius, centre.y + radius, centre.x + radius, centre.y - radius);
  SectorRange range;
  if (!GetSectorRange(rect, range)) return;
  AdvanceQueryStamp();
  for (int32_t y = range.y0; y <= range.y1; ++y)
    for (int32_t x = range.x0; x <= range.x1; ++x) {
      CSector* s = GetSector(x, y);
      for (const auto& w : kSectorWalkOrder) {
        if (!(listFlags & w.flag)) continue;
        for (PtrNode* n = s->lists[w.list]; n; n = GetNextPtrNode(n)) {
          Visit v;
          if (!Resolve(n, v) || !StampEntity(v.entity)) continue;
          f(v.entity);
        }
      }
    }
}

bool IsPlayerPed(const CEntity* e) { return e->IsPed() && svc::Peds().PlayerPedEntity() == e; }

void SyncFrame(CEntity* e) { e->SyncRwFrame(); }

// Runs the control step over the moving list, or with onlyContacts over just the entities flagged
// with a contact in this step. Entities marked for removal leave the world here instead of being
// stepped.
void ControlPass(bool onlyContacts) {
  WalkMovingList([&](const Visit& v) {
    CEntity* e = v.entity;
    if (onlyContacts && !e->GetFlag(kEfContactThisStep)) return;
    if (!e->GetFlag(kEfToBeRemoved)) {
      e->ProcessControl();
      // ProcessControl may delete the entity, so Alive is asked before anything else touches it.
      // An entity that has come to rest needs no further steps and leaves the list.
      if (v.Alive() && IsEntityStatic(e)) static_cast<CPhysical*>(e)->RemoveFromMovingList();
    } else if (IsPlayerPed(e)) {
      // The player's ped is unlinked but stays allocated; other entities are deleted as well.
      CWorld::Remove(e);
    } else {
      CWorld::RemoveAndDelete(e);
    }
  });
}

// Walks a pool from its last slot to its first.
template <typename F>
void ForEachInPool(CPool* pool, F&& f) {
  if (!pool) return;
  // The slot is looked up afresh at each index, so f may delete the entity it is given.
  for (int32_t i = pool->GetCapacity() - 1; i >= 0; --i)
    if (void* p = pool->GetAt(i)) f(static_cast<CEntity*>(p));
}

// Logs and clears a list that should have been empty by now. The format must take two integers: n
// is a sector index, split into its column and row, so index kSectorsX + 2 prints as 2,1.
void FreeListSearching(PtrNode*& head, const char* format, int32_t n) {
  if (!head) return;
  char line[64];
  std::snprintf(line, sizeof line, format, n % kSectorsX, n / kSectorsX);
  plat::Log("%s", line);
  ClearPtrNodeList(head);
}
}  // namespace

bool CWorld::TestVerticalLine(const CVector& from, float toZ) {
  bool hit = false;
  // The return value tells whether the service gave an answer, and hit holds that answer; without
  // one the world's own probe decides.
  return svc::World().ProbeGround(from, toZ, hit) ? hit : WorldProbeGround(from, toZ);
}

bool CWorld::SkipsGroundProbe(const CEntity* physical) {
  return physical->IsVehicle() && svc::Vehicles().SkipsGroundProbe(physical);
}

CEntity* CWorld::FindPlayerPed() { return svc::Peds().PlayerPedEntity(); }

// Resets the query options and process flags but leaves lists, sectors and the stored hash value
// alone; ResetState covers those.
void CWorld::Initialise() {
  g_shutDownHashOfSession = false;
  ms_ignoredEntity = nullptr;
  ms_skipProjectiles = ms_includePeds1 = ms_includePeds2 = 0;
  ms_skipAllPropAnims = ms_skipNonSolidPropAnims = 0;
  ms_collisionTestOption = ms_processing = ms_secondPass = ms_frozen = 0;
  ms_excludedModelCount = 0;
}

// Links an entity into the world and returns its moving-list node if it is a non-static physical,
// else its global-list node. Null does not mean failure: a static entity that linked itself into
// sectors gives null too.
PtrNode* CWorld::Add(CEntity* entity) {
  if (!entity) return nullptr;
  PtrNode* result = nullptr;
  if (entity->GetFlag(kEfBackground)) {
    uint32_t ref;
    if (GetEntityRef(entity, ref)) {
      if (PtrNode* node = NewPtrNode()) {
        // The word holds the entity's reference in its low part and the index of the next node
        // above it; kEndIndex stands for no next node.
        node->word = ref | (PtrNode::kEndIndex << PtrNode::kNextShift);
        PushPtrNode(node, ms_globalList);
        result = node;
      }
    }
  } else {
    entity->Add();
  }
  if (!IsEntityStatic(entity) && entity->GetFlag(kEfPhysical)) {
    auto* p = static_cast<CPhysical*>(entity);
    p->AddToMovingList();
    return p->movingListNode;
  }
  return result;
}

// Takes the entity out of the lists without freeing it. The background flag must be as it was at
// Add, since it decides which lists are searched.
void CWorld::Remove(CEntity* entity) {
  if (!entity) return;
  if (entity->GetFlag(kEfBackground)) {
    uint32_t ref;
    if (GetEntityRef(entity, ref)) {
      for (PtrNode* n = ms_globalList; n;) {
        // Read before the node may be freed. The walk goes on after a match, so further nodes with
        // the same reference go as well.
        PtrNode* next = GetNextPtrNode(n);
        if (n->EntityRef() == ref) {
          RemovePtrNode(n, ms_globalList);
          DeletePtrNode(n);
        }
        n = next;
      }
    }
  } else {
    entity->Remove();
  }
  // Does not ask whether the entity is static, because it may have become so after Add linked it.
  if (entity->GetFlag(kEfPhysical)) static_cast<CPhysical*>(entity)->RemoveFromMovingList();
  if (entity->IsPathObstacle()) {
    svc::AI().LeaveObstacleList(entity);
  }
}

void CWorld::RemoveAndDelete(CEntity* entity) {
  // Has to come first: Remove reads the entity's flags, and no list may keep a node for a freed
  // slot.
  Remove(entity);
  delete entity;
}

// Reaches only entities linked in sectors; those on the global list alone keep their stamps.
void CWorld::ClearQueryStamps() {
  for (int32_t i = 0; i < kSectorCount; ++i)
    for (PtrNode* head : GetSectorByIndex(i)->lists)
      for (PtrNode* n = head; n; n = GetNextPtrNode(n)) {
        Visit v;
        if (Resolve(n, v)) v.entity->scanStamp = 0;
      }
}

void CWorld::ClearRenderStamps() {
  for (int32_t i = 0; i < kSectorCount; ++i)
    for (PtrNode* head : GetSectorByIndex(i)->lists)
      for (PtrNode* n = head; n; n = GetNextPtrNode(n)) {
        Visit v;
        if (Resolve(n, v)) v.entity->renderStamp = 0;
      }
}

// Takes the entity out of the touching records of other physicals in the five pools below, so that
// none of them still refers to it.
void CWorld::RemoveFromCollisionLists(CEntity* entity) {
  auto strip = [entity](CEntity* e) {
    if (e != entity && e->GetFlag(kEfPhysical)) static_cast<CPhysical*>(e)->RemoveTouching(entity);
  };
  ForEachInPool(CPools::GetPedPool(), strip);
  ForEachInPool(CPools::GetVehiclePool(), [&](CEntity* e) { strip(e); });
  ForEachInPool(CPools::GetCutSceneObjectPool(), strip);
  ForEachInPool(CPools::GetProjectilePool(), strip);
  ForEachInPool(CPools::GetObjectPool(), strip);
}

void CWorld::AddExcludedModel(int32_t model) {
  // An eighth model is dropped without notice, and a model added twice takes two places.
  if (ms_excludedModelCount < 7) ms_excludedModels[ms_excludedModelCount++] = model;
}

// Cutscene data, projectiles, temporary and mission objects, population and dropped accessories go
// before the hash is taken, so the stored value does not depend on them.
void CWorld::ShutDownForRestart() {
  svc::Story().DeleteCutsceneData();
  svc::Hud().ClearBlips();
  svc::Weapons().RemoveAllProjectiles();
  CObject::DeleteTemporaryObjects();
  CObject::DeleteMissionObjects();
  svc::AI().ClearPopulation();
  svc::AI().ClearStimuli();
  // Dropped accessories go; those still worn leave with their peds.
  CAccessoryManager::RemoveDropped();
  // The world as the session left it, before the pools are emptied.
  g_shutDownHash = HashLiveWorld(0xcbf29ce484222325ull);
  g_shutDownHashOfSession = true;
  CPools::MakeEmpty();
}

// Deletes the entities in sectors first, then those on the global list, and last the physicals
// that only the moving list still holds.
void CWorld::ShutDown() {
  ShutDownQueries();
  // After a restart's clean-up the world is empty: keep the session's hash.
  if (!g_shutDownHashOfSession) g_shutDownHash = HashLiveWorld(0xcbf29ce484222325ull);
  g_shutDownHashOfSession = false;
  for (int32_t i = 0; i < kSectorCount; ++i) {
    CSector* s = GetSectorByIndex(i);
    for (const auto& w : kSectorWalkOrder) {
      PtrNode* n = s->lists[w.list];
      while (n) {
        PtrNode* next = GetNextPtrNode(n);
        Visit v;
        if (Resolve(n, v)) {
          // The removal may take `next` too when the entity sits in this
          // list twice; restart from the head then.
          RemoveAndDelete(v.entity);
          next = s->lists[w.list];
        } else {
          // A free slot has no entity that could unlink itself, so the node is taken out directly.
          RemovePtrNode(n, s->lists[w.list]);
          DeletePtrNode(n);
          next = s->lists[w.list];
        }
        n = next;
      }
    }
    ClearPtrNodeList(s->lists[kSectorListBuildings]);
    ClearPtrNodeList(s->lists[kSectorListDummies]);
  }
  for (PtrNode* n = ms_globalList; n;) {
    PtrNode* next = GetNextPtrNode(n);
    Visit v;
    if (Resolve(n, v)) {
      // In no sector: deleted without Remove; its nodes go with the list.
      delete v.entity;
    }
    n = next;
  }
  ClearPtrNodeList(ms_globalList);
  for (int32_t i = 0; i < kSectorCount; ++i) {
    CSector* s = GetSectorByIndex(i);
    FreeListSearching(s->lists[kSectorListBuildings], "Building list %d,%d not empty", i);
    FreeListSearching(s->lists[kSectorListDummies], "Dummy list %d,%d not empty", i);
  }
  // Physicals off the grid are linked only here; they go too.
  while (PtrNode* n = ms_movingList) {
    Visit v;
    if (Resolve(n, v)) {
      RemoveAndDelete(v.entity);
      // If the removal took the head node, go on with the new head. If not, the node is unlinked
      // below, or the loop would meet it again without end.
      if (ms_movingList != n) continue;
    }
    RemovePtrNode(n, ms_movingList);
    DeletePtrNode(n);
  }
  ms_processCursor = nullptr;
}

// Counts nodes and not entities: one linked in three sectors counts three times. The moving list
// is left out.
int32_t CWorld::CountListNodes() {
  int32_t n = 0;
  for (int32_t i = 0; i < kSectorCount; ++i)
    for (PtrNode* head : GetSectorByIndex(i)->lists)
      for (PtrNode* p = head; p; p = GetNextPtrNode(p)) ++n;
  for (PtrNode* p = ms_globalList; p; p = GetNextPtrNode(p)) ++n;
  return n;
}

// --- Per-frame process
// -------------------------------------------------------------------------------

namespace {
// A deactivated entity's animation is neither advanced nor posed.
bool Animates(const CEntity* e) { return !e->GetFlag(kEfToBeRemoved) && !e->deactivated; }
}  // namespace

// Steps the world by one frame. Cutscene entities come first, then control, animation, collision,
// riders and poses for the moving list, then prop-anims near the camera, and last doors, paths,
// late entities and projectiles. Each phase is a walk of its own, so it is finished for the whole
// list before the next one begins.
void CWorld::Process() {
  const uint32_t frame = CFrameTimer::m_frameCounter;
  // A time step of 1.0 is 0.02 seconds, so 1.5 gives 0.03.
  const float stepSeconds = CFrameTimer::m_timeStep * 0.02f;
  if ((frame & 63) == 0) PurgeAllStaleSafeReferences();

  bool frozen = false;
  if (svc::Story().CutsceneRunning()) {
    CEntity* list[32];
    const int32_t n = svc::Story().CutsceneEntities(list, 30);
    // The limit is repeated here, so a larger returned count cannot run past the array.
    for (int32_t i = 0; i < n && i < 30; ++i) {
      CEntity* e = list[i];
      if (!e || !e->GetFlag(kEfPhysical) || !static_cast<CPhysical*>(e)->IsInSectors()) continue;
      e->UpdateAnim();
      e->ProcessControl();
      SyncFrame(e);
    }
    const int32_t m = svc::Story().CutsceneObjects(list, 30);
    for (int32_t i = 0; i < m && i < 30; ++i) {
      CEntity* e = list[i];
      if (!e) continue;
      svc::Story().StepCutsceneObjectController(e, stepSeconds);
      e->UpdateAnim();
      e->ProcessControl();
      SyncFrame(e);
    }
    // The freeze counts only while a cutscene runs; otherwise the world is stepped whatever
    // ms_frozen holds.
    frozen = ms_frozen != 0;
  }

  if (!frozen) {
    ForEachInPool(CPools::GetPedPool(), [](CEntity* ped) {
      if (ped->GetFlag(kEfKeepLastPosition)) return;
      // Stored before the control passes move anything, so it is the position the ped had at the
      // start of the frame's step.
      svc::Peds().StorePedLastPosition(ped);
    });

    ms_processing = 1;
    ControlPass(false);
    // The first pass covered the whole moving list; this one repeats the control step for entities
    // that carry the contact flag by now.
    ms_secondPass = 1;
    ControlPass(true);
    ms_processCursor = nullptr;
    ms_secondPass = 0;
    ms_processing = 0;

    WalkMovingList([](const Visit& v) {
      if (Animates(v.entity) && !v.entity->NeedsLateProcess()) v.entity->UpdateAnim();
    });
    WalkMovingList([](const Visit& v) {
      CEntity* e = v.entity;
      // Late entities get their collision in a walk further down, and projectiles are stepped by
      // the weapon service.
      if (e->NeedsLateProcess() || e->GetFlag(kEfProjectile)) return;
      e->ProcessCollision(0);
      if (v.Alive()) SyncFrame(e);
    });
    WalkMovingList([](const Visit& v) {
      CEntity* e = v.entity;
      if (!e->IsPed()) return;
      // Riders are updated after the collision walk, once the rides handled in it have reached
      // their new place.
      if (!svc::Peds().PedRides(e)) return;
      svc::Peds().UpdatePedFromRide(e);
      if (v.Alive()) SyncFrame(e);
    });
    WalkMovingList([](const Visit& v) {
      // The animation was advanced before collision, but the pose waits until collision and riding
      // have settled the positions.
      if (Animates(v.entity) && !v.entity->NeedsLateProcess()) v.entity->UpdateAnimPose();
    });
    CDoorManager::TidyUserLists();
  }

  // Prop-anims near the camera run while the world is frozen too.
  CVector camera;
  svc::Camera().Position(camera);
  svc::Peds().ResetPlayerRailState();
  {
    // A square 98 units wide around the camera. Whole sectors are walked, so prop-anims somewhat
    // outside it are passed on too.
    CRect rect(camera.x - 49.0f, camera.y + 49.0f, camera.x + 49.0f, camera.y - 49.0f);
    SectorRange range;
    if (GetSectorRange(rect, range)) {
      AdvanceQueryStamp();
      for (int32_t y = range.y0; y <= range.y1; ++y)
        for (int32_t x = range.x0; x <= range.x1; ++x)
          for (PtrNode* n = GetSector(x, y)->lists[kSectorListObjects]; n; n = GetNextPtrNode(n)) {
            Visit v;
            // The stamp matters here: a prop-anim linked in several sectors would otherwise
            // advance once for each of them in a single frame.
            if (!Resolve(n, v) || !v.entity->IsPropAnim() || !StampEntity(v.entity)) continue;
            static_cast<CPropAnim*>(v.entity)->ProcessNearCamera(0.02f * CFrameTimer::m_timeStep);
          }
    }
  }

  if (frozen) {
    svc::Animation().ClearFrozenAnimFlags();
    return;
  }

  CDoorManager::Process();
  svc::AI().ProcessPaths();
  // Late entities are animated and posed in one go before their collision, unlike the others,
  // whose pose follows it.
  WalkMovingList([](const Visit& v) {
    if (!v.entity->NeedsLateProcess() || v.entity->deactivated) return;
    v.entity->UpdateAnim();
    if (v.Alive()) v.entity->UpdateAnimPose();
  });
  ForEachInPool(CPools::GetPedPool(), [](CEntity* ped) { svc::Peds().PedPostCollision(ped); });
  WalkMovingList([](const Visit& v) {
    if (!v.entity->NeedsLateProcess()) return;
    v.entity->ProcessCollision(1);
    if (v.Alive()) SyncFrame(v.entity);
  });
  svc::Weapons().ProcessProjectiles();
  svc::Peds().ProcessPlayerSlot();
  // Peds are checked on frames 1, 9, 17 and vehicles on frames 5, 13, 21, so the two sweeps never
  // share a frame.
  if ((frame & 7) == 1) RescueFallenPeds();
  if ((frame & 7) == 5) RescueFallenVehicles();
}

void CWorld::RescueFallenPeds() {
  ForEachInPool(CPools::GetPedPool(), [](CEntity* ped) {
    // Written as a negated less-than, so a height that is not a number also leaves the ped alone.
    if (!(ped->GetPosition().z < -20.0f)) return;
    if (svc::Peds().IsAmbientNonPlayerPed(ped)) {
      // Out of the world first: a deleted ped must leave no sector node.
      RemoveAndDelete(ped);
      return;
    }
    CVector node;
    // Without a node the ped stays where it is and is tried again at the next sweep, eight frames
    // later.
    if (!svc::AI().FindNearestPedNode(ped->GetPosition(), node)) return;
    ped->Teleport(node.x, node.y, node.z + 2.0f);
    // Clears the speed gained in the fall, which would otherwise carry on from the new place.
    if (ped->GetFlag(kEfPhysical)) static_cast<CPhysical*>(ped)->SetMoveSpeed(CVector());
  });
}

void CWorld::RescueFallenVehicles() {
  ForEachInPool(CPools::GetVehiclePool(), [](CEntity* vehicle) {
    if (!(vehicle->GetPosition().z < -20.0f)) return;
    // 2 deletes the vehicle, 1 puts it 3 units above the nearest road node, and other values leave
    // it falling.
    const int32_t action = svc::Vehicles().FallenVehicleAction(vehicle);
    if (action == 2) {
      RemoveAndDelete(vehicle);
    } else if (action == 1) {
      CVector node;
      if (!svc::AI().FindNearestRoadNode(vehicle->GetPosition(), node)) return;
      vehicle->Teleport(node.x, node.y, node.z + 3.0f);
      if (vehicle->GetFlag(kEfPhysical)) static_cast<CPhysical*>(vehicle)->SetMoveSpeed(CVector());
    }
  });
}

// --- Range queries
// --------------------------------------------------------------------------------------

void CWorld::CollectEntitiesOfModel(int32_t model, const CVector& centre, float radius,
                                    int32_t* count, int32_t max, CEntity** out,
                                    uint32_t listFlags) {
  // Model -1 takes every entity; bit 0x400 turns it into -2, which takes only destructible ones.
  if (model == -1 && (listFlags & 0x400)) model = -2;
  int32_t n = 0;
  WalkSectorRect(centre, radius, listFlags, [&](CEntity* e) {
    // The walk cannot be stopped from in here, so once the array is full the remaining entities
    // are just passed over.
    if (n >= max) return;
    const bool match = model == -1 || (model == -2 ? e->IsDestructible() : e->modelIndex == model);
    if (!match) return;
    if (out) out[n] = e;
    ++n;
  });
  if (count) *count = n;
}

void CWorld::FindEntitiesInRange(const CVector& centre, float radius, bool planar, int32_t* count,
                                 int32_t max, CEntity** out, uint32_t listFlags) {
  int32_t n = 0;
  WalkSectorRect(centre, radius, listFlags, [&](CEntity* e) {
    if (n >= max) return;
    const CVector d = e->GetPosition() - centre;
    const float distance = planar ? d.Magnitude2D() : d.Magnitude();
    // The entity's bounding sphere counts: with a radius of 10 and a bound radius of 2, a distance
    // of 11.9 is in range and 12 is not.
    if (!(radius + e->GetBoundRadius() > distance)) return;
    if (out) out[n] = e;
    ++n;
  });
  if (count) *count = n;
}

// Picks the closest of at most 250 candidates, or null if there are none. The radius only chooses
// the sectors, so the result may lie beyond it.
CEntity* CWorld::FindNearestEntityOfModel(int32_t model, const CVector& centre, float radius,
                                          uint32_t listFlags) {
  int32_t n = 0;
  CollectEntitiesOfModel(model, centre, radius, &n, kScratchSize, g_scratch, listFlags);
  CEntity* best = nullptr;
  float bestDistance = 10000.0f;
  for (int32_t i = 0; i < n; ++i) {
    const float d = (g_scratch[i]->GetPosition() - centre).Magnitude();
    if (d < bestDistance) {
      bestDistance = d;
      best = g_scratch[i];
    }
  }
  return best;
}

CEntity* CWorld::FindNearestBuildingOrObjectOfModel(int32_t model, float radius,
                                                    const CVector& centre) {
  CEntity* best = nullptr;
  // Only an entity closer than 4 units can be returned; the radius merely decides which sectors
  // are searched.
  float bestDistance = 4.0f;
  WalkSectorRect(centre, radius, kWorldListBuildings | kWorldListObjects, [&](CEntity* e) {
    if (e->modelIndex != model) return;
    const float d = (e->GetPosition() - centre).Magnitude();
    if (d < bestDistance) {
      bestDistance = d;
      best = e;
    }
  });
  return best;
}

// Folds the world's hash, the query options, the process flags and the query stamp into h. Once
// the pools are gone it uses the hash stored at shutdown.
uint64_t CWorld::HashState(uint64_t h) {
  const uint64_t world =
      CPools::IsInitialised() ? HashLiveWorld(0xcbf29ce484222325ull) : g_shutDownHash;
  auto mix = [&h](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      // One FNV-1a step per byte, low byte first, so the result does not depend on the machine's
      // byte order.
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 0x100000001b3ull;
    }
  };
  mix(world, 8);
  for (uint8_t v :
       {ms_skipProjectiles, ms_includePeds1, ms_includePeds2, ms_skipAllPropAnims,
        ms_skipNonSolidPropAnims, ms_collisionTestOption, ms_processing, ms_secondPass, ms_frozen})
    mix(v, 1);
  mix(static_cast<uint32_t>(ms_excludedModelCount), 4);
  for (int32_t i = 0; i < ms_excludedModelCount && i < 7; ++i)
    mix(static_cast<uint32_t>(ms_excludedModels[i]), 4);
  // Only whether an entity is set goes in, as its address can differ from run to run.
  mix(ms_ignoredEntity != nullptr, 1);
  mix(GetQueryStamp(), 2);
  return h;
}

void CWorld::ResetState() {
  // The heads are dropped without freeing nodes or deleting entities, which is the work of
  // ShutDown.
  ms_globalList = ms_movingList = ms_processCursor = nullptr;
  ms_ignoredEntity = nullptr;
  ms_skipProjectiles = ms_includePeds1 = ms_includePeds2 = 0;
  ms_skipAllPropAnims = ms_skipNonSolidPropAnims = 0;
  ms_collisionTestOption = ms_processing = ms_secondPass = ms_frozen = 0;
  std::fill(std::begin(ms_excludedModels), std::end(ms_excludedModels), 0);
  ms_excludedModelCount = 0;
  ResetSectors();
  ResetPtrNodeLog();
  g_shutDownHash = 0;
  g_shutDownHashOfSession = false;
  std::fill(std::begin(g_scratch), std::end(g_scratch), nullptr);
}

namespace {
// Hashes the live entities in order of pool and slot, then the shape of the lists. The slot number
// goes in, so the same entities in other slots give another hash.
uint64_t HashLiveWorld(uint64_t h) {
  auto mix = [&h](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 0x100000001b3ull;
    }
  };
  auto mixFloat = [&mix](float f) {
    uint32_t bits;
    // Hashes the exact bit pattern, so 0.0 and -0.0 count as different.
    std::memcpy(&bits, &f, sizeof bits);
    mix(bits, 4);
  };
  for (int32_t kind = 0; kind < kPoolKindCount; ++kind) {
    CPool* pool = CPools::GetPoolOfKind(kind);
    if (!pool) continue;
    for (int32_t i = 0; i < pool->GetCapacity(); ++i) {
      void* p = pool->GetAt(i);
      if (!p) continue;
      const auto* e = static_cast<const CEntity*>(p);
      mix(static_cast<uint64_t>(kind), 1);
      mix(static_cast<uint64_t>(i), 2);
      mix(e->typeStatus, 1);
      const CVector& pos = e->GetPosition();
      mixFloat(pos.x);
      mixFloat(pos.y);
      mixFloat(pos.z);
      mixFloat(e->GetHeading());
    }
  }
  int32_t moving = 0;
  // Only the length of the moving list is hashed, not its order.
  for (PtrNode* n = CWorld::ms_movingList; n; n = GetNextPtrNode(n)) ++moving;
  mix(static_cast<uint64_t>(moving), 4);
  mix(static_cast<uint64_t>(CWorld::CountListNodes()), 4);
  // Where the entities sit: each occupied sector list's index and length.
  for (int32_t i = 0; i < kSectorCount; ++i)
    for (int32_t list = 0; list < kSectorListCount; ++list) {
      int32_t length = 0;
      for (PtrNode* n = GetSectorByIndex(i)->lists[list]; n; n = GetNextPtrNode(n)) ++length;
      if (length == 0) continue;
      // Empty lists are skipped, so the index has to go in to tell which list a length belongs to.
      mix(static_cast<uint64_t>(i * kSectorListCount + list), 4);
      mix(static_cast<uint64_t>(length), 4);
    }
  return h;
}
}  // namespace

// --- Area operations
// -----------------------------------------------------------------------------------

void CWorld::SetGeometryInstanceState(int32_t model, const CVector& centre, bool hidden,
                                      bool enabled) {
  CEntity* e = FindNearestBuildingOrObjectOfModel(model, 10.0f, centre);
  if (!e) return;
  // Collision follows enabled and visibility follows hidden, so an instance can be invisible and
  // still solid.
  e->SetFlag(kEfCollidable, enabled);
  e->SetFlag(kEfRecordTouching, enabled);
  e->SetFlag(kEfInvisible, hidden);
  if (!e->IsPathObstacle()) return;
  if (enabled)
    svc::AI().EnterObstacleList(e);
  else
    svc::AI().LeaveObstacleList(e);
}

void CWorld::ClearArea(const CVector& centre, float radius, bool allProjectiles) {
  const float r2 = radius * radius;
  auto planar2 = [&centre](const CEntity* e) {
    const CVector d = e->GetPosition() - centre;
    return d.x * d.x + d.y * d.y;
  };
  ForEachInPool(CPools::GetPedPool(), [&](CEntity* ped) {
    // The distance ignores height, so peds far above or below the centre are cleared too if the
    // service allows it.
    if (planar2(ped) < r2 && svc::Peds().IsClearablePed(ped)) RemoveAndDelete(ped);
  });
  ForEachInPool(CPools::GetVehiclePool(), [&](CEntity* vehicle) {
    if (planar2(vehicle) < r2 && svc::Vehicles().IsClearableVehicle(vehicle))
      RemoveAndDelete(vehicle);
  });
  CObject::DeleteTemporaryObjectsInRange(centre, radius);
  svc::Weapons().RemoveProjectilesInRange(centre, radius);
  // This goes beyond the area and removes projectiles wherever they are.
  if (allProjectiles) svc::Weapons().RemoveAllProjectiles();
}

bool CWorld::IsOverUnderwaterGeometry(const CVector& point) {
  static const char* const kModels[] = {"DL_G_underwater03", "DL_G_underwater03_A",
                                        "DL_G_underwater03_B", "DL_G_underwater03_C"};
  // The line starts 50 above the point but ends at a fixed height: for a point at z 10 it runs
  // from 60 down to -50.
  const CVector from(point.x, point.y, point.z + 50.0f);
  const CVector to(point.x, point.y, -50.0f);
  for (const char* name : kModels) {
    CBaseModelInfo* info = CModelInfo::GetModelInfoByName(name);
    if (!info || !info->colModel) continue;
    CEntity* owner = svc::World().ColModelEntity(info->colModel);
    if (owner && svc::World().LineHitsEntity(from, to, owner)) return true;
  }
  return false;
}

bool CWorld::IsQuerySkippable(const CEntity* entity) {
  // An entity without model info is not skippable. The kind is tested before the cast, since flags
  // is read through CSimpleModelInfo.
  const CBaseModelInfo* info = entity->GetModelInfo();
  return info && info->kind == kModelInfoSimple &&
         (static_cast<const CSimpleModelInfo*>(info)->flags & 0x80000u) != 0;
}

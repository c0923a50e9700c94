// Scene loading and region streaming: which entities' models are asked for
// around a position, the synchronous scene load, the sweeps that take render
// objects from far regions, the big buildings, and the restart and season
// sweeps. These CStreaming members walk entities and sectors, so they sit
// above them; streaming's memory sweep asks for DeleteModelsFromSectors
// through the world service.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "platform/log.h"
#include "world/entities/building.h"
#include "world/entities/object.h"
#include "world/entities/entity.h"
#include "world/entities/pools.h"
#include "world/entities/sector_walk.h"
#include "world/entities/sectors.h"
#include "render/objects/txd_store.h"
#include "world/region/area_transitions.h"
#include "world/region/ipl_loaders.h"
#include "world/region/ipl_store.h"
#include "world/region/world_streaming.h"
#include "world/models/base_model_info.h"
#include "world/models/model_index_list.h"
#include "world/models/model_info.h"
#include "world/models/simple_model_info.h"
#include "world/queries/col_store.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_kinds.h"
#include "world/streaming/streaming_models.h"
#include "world/streaming/streaming_state.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "services/story_service.h"
#include "services/world_service.h"

using namespace streaming_detail;

namespace {

// Flag words with a meaning here only.
constexpr int32_t kEfExcludedFromRequests = 38;
constexpr uint32_t kModelFlagHiddenAboveLevel = 0x2000000;

// Bounds rows as well as columns in this code, so it relies on a grid with equal sides.
constexpr int32_t kLastSector = kSectorsX - 1;

void Draw() { svc::Shell().DrawLoadingScreen(); }

// Falls back from the camera to the player, and then to a default vector when neither has a
// position.
CVector CameraPosition() {
  CVector p;
  if (svc::Camera().Position(p)) return p;
  if (svc::Peds().PlayerPosition(p)) return p;
  return CVector();
}

CVector PlayerPosition() {
  CVector p;
  if (svc::Peds().PlayerPosition(p)) return p;
  return CVector();
}

int32_t SecondArea() { return svc::World().SecondArea(); }
int32_t Chapter() { return svc::Gameplay().CurrentChapter(); }

bool AreaShown(const CEntity* e, int32_t current, int32_t second) {
  const int32_t area = e->areaCode;
  // Area code 1 counts as shown whatever the current area is; the deletion by area makes the same
  // exception.
  return area == current || area == 1 || area == second;
}
bool AreaShown(const CEntity* e) { return AreaShown(e, GetCurrentArea(), SecondArea()); }

// The result may lie outside the grid, so callers must clamp it before they pass it to GetSector.
int32_t SectorOf(float c) { return GetSectorIndexUnclamped(c); }
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The request walks run over the sectors round the camera every frame: each
// node's step is taken inline.
template <typename F>
void ForEachEntity(PtrNode* list, F f) {
  for (PtrNode* n = list; n;) {
    // The next node is fetched before f runs, so f may change the current one.
    PtrNode* next = WalkNextPtrNode(n);
    if (CEntity* e = WalkPtrNodeEntity(n)) f(e);
    n = next;
  }
}

// The request-limit flag stops requests by position once more than 5 are
// pending; it is checked per entity, so a crowded sector stops too.
bool RequestLimitReached() { return S().requestLimit && S().numRequested > 5; }

// What the position requests of one walk read of the game's state. Asking
// for models changes none of it, so a walk reads it once.
struct WalkFacts {
  int32_t area = 0;
  int32_t secondArea = 0;
  int32_t chapter = 0;
  // The near lists' least request distance, squared.
  float floor = 0.0f;
};

WalkFacts CurrentWalkFacts() {
  WalkFacts w;
  w.area = GetCurrentArea();
  w.secondArea = SecondArea();
  w.chapter = Chapter();
  // The squares of 100 and 80, the same radii that AddModelsToRequestList walks with.
  w.floor = AreaTransitionManager::IsWideStreaming() ? 10000.0f : 6400.0f;
  return w;
}

// The tests every position request makes.
bool WantedByPosition(CEntity* e, const WalkFacts& w) {
  if (e->GetFlag(kEfBackground22) || !AreaShown(e, w.area, w.secondArea)) return false;
  if (e->GetFlag(kEfExcludedFromRequests) || !e->GetFlag(kEfFlag11)) return false;
  const CBaseModelInfo* mi = CModelInfo::GetModelInfo(e->modelIndex);
  if (!mi) return false;
  const int32_t chapter = w.chapter;
  // Bit n of the mask stands for chapter n: in chapter 3 a mask of 0x08 passes and 0x07 fails. A
  // chapter outside 0 to 7 skips the test.
  if (chapter >= 0 && chapter < 8 && !((mi->chapterMask >> chapter) & 1u)) return false;
  if (mi->kind == kModelInfoSimple &&
      (static_cast<const CSimpleModelInfo*>(mi)->flags & kModelFlagHiddenAboveLevel) &&
      svc::Peds().PlayerInVehicleAboveLevel())
    return false;
  if (mi->kind == kModelInfoTime && !svc::Gameplay().TimeModelShown(e->modelIndex)) return false;
  if (mi->kind == kModelInfoPAnim && svc::ActionTrees().PropAnimNonSolid(e->modelIndex))
    return false;
  return true;
}

// The cast is valid for the simple and time kinds, which share the distance field; other kinds are
// answered by the action trees.
float DrawDistance(int32_t model, const CBaseModelInfo* mi) {
  if (mi->kind == kModelInfoSimple || mi->kind == kModelInfoTime)
    return static_cast<const CSimpleModelInfo*>(mi)->lodDistance;
  return svc::ActionTrees().PropAnimDrawDistance(model);
}

// The camera service decides when it can. Otherwise area, chapter and time of day are tested,
// followed by a sphere of the model's draw distance round p.
bool VisibleFrom(CEntity* e, const CVector& p) {
  if (bool visible; svc::Camera().EntityVisibleFrom(e, p, visible)) return visible;
  if (!AreaShown(e)) return false;
  const CBaseModelInfo* mi = CModelInfo::GetModelInfo(e->modelIndex);
  if (!mi) return false;
  const int32_t chapter = Chapter();
  if (chapter >= 0 && chapter < 8 && !((mi->chapterMask >> chapter) & 1u)) return false;
  if (mi->kind == kModelInfoTime && !svc::Gameplay().TimeModelShown(e->modelIndex)) return false;
  const float d = DrawDistance(e->modelIndex, mi);
  const CVector& q = e->GetPosition();
  const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
  // Squares are compared, which saves the root.
  return dx * dx + dy * dy + dz * dz <= d * d;
}

// The three lists the sweeps work on, in the order they take them.
template <typename F>
bool ForBuildingObjectDummyLists(CSector* s, F f) {
  // A true result from f stops the remaining lists, so callbacks that want all three visited
  // return false.
  return f(s->lists[kSectorListBuildings]) || f(s->lists[kSectorListObjects]) ||
         f(s->lists[kSectorListDummies]);
}

void EmptySector(int32_t column, int32_t row) {
  CSector* s = GetSector(column, row);
  ForBuildingObjectDummyLists(s, [](PtrNode* list) {
    CWorldStreaming::DeleteRwObjectsOfList(list);
    return false;
  });
}

struct SectorRect {
  int32_t x0, x1, y0, y1;
};

// Sector bounds of a square with half side d, cut to the grid. For a position far off the grid the
// low bound ends up above the high one, and loops over the rectangle do nothing.
SectorRect RectAround(const CVector& p, float d) {
  return {std::max(SectorOf(p.x - d), 0), std::min(SectorOf(p.x + d), kLastSector),
          std::max(SectorOf(p.y - d), 0), std::min(SectorOf(p.y + d), kLastSector)};
}

void RemoveUnusedModels(int32_t from) {
  for (int32_t id = from; id < kStreamModelCount; ++id) {
    CStreamingInfo* info = CStreaming::GetInfo(id);
    if (!info || info->loadState != STREAMSTATE_LOADED) continue;
    // A model still referenced or marked DONT_DELETE stays loaded.
    if ((info->flags & STREAMFLAGS_DONT_DELETE) || stream_models::RefCount(id) != 0) continue;
    CStreaming::RemoveModel(id);
    // The seasonal mark has to survive the removal: OnChapterChange looks for it afterwards to
    // choose dictionaries.
    info->flags &= STREAMFLAGS_SEASONAL;
  }
}

}  // namespace

void CWorldStreaming::SetRequestLimit(bool on) { S().requestLimit = on; }
bool CWorldStreaming::GetRequestLimit() { return S().requestLimit; }
void CWorldStreaming::GetRegionSector(int32_t* column, int32_t* row) {
  if (column) *column = S().regionColumn;
  if (row) *row = S().regionRow;
}

// --- Requests by position ------------------------------------------------------------------

namespace {

void RequestModelsOf(PtrNode* list, uint8_t flags, const WalkFacts& w) {
  ForEachEntity(list, [flags, &w](CEntity* e) {
    // The stamp keeps an entity that is linked in several sectors from being handled twice in one
    // walk. The limit is tested first, so entities passed over because of it are not stamped.
    if (RequestLimitReached() || !WalkStampEntity(e) || !WantedByPosition(e, w)) return;
    CStreaming::RequestModel(e->modelIndex, flags);
  });
}

void RequestModelsNear(PtrNode* list, const CVector& p, float d, uint8_t flags,
                       const WalkFacts& w) {
  const float floor = w.floor;
  ForEachEntity(list, [&](CEntity* e) {
    if (RequestLimitReached() || !WalkStampEntity(e) || !WantedByPosition(e, w)) return;
    // Can't be null here, because WantedByPosition refuses models without a record.
    const CBaseModelInfo* mi = CModelInfo::GetModelInfo(e->modelIndex);
    if (mi->kind != kModelInfoSimple && mi->kind != kModelInfoTime && mi->kind != kModelInfoPAnim)
      return;
    const float draw = DrawDistance(e->modelIndex, mi);
    // The floor lets models with a short draw distance load early. With a floor of 6400, a
    // distance of 30 (900) is raised to a circle of radius 80, while a distance of 300 (90000)
    // leaves the square test below as the real limit.
    const float d2 = std::max(draw * draw, floor);
    const CVector& q = e->GetPosition();
    if (!(q.x > p.x - d && q.x < p.x + d && q.y > p.y - d && q.y < p.y + d)) return;
    // Height is left out, so a position high above a building still asks for it.
    const float dx = q.x - p.x, dy = q.y - p.y;
    if (dx * dx + dy * dy >= d2) return;
    CStreaming::RequestModel(e->modelIndex, flags);
  });
}

}  // namespace

void CWorldStreaming::RequestModelsOfList(PtrNode* list, uint8_t flags) {
  // The stamp is not advanced here, so entities already stamped in the current query are skipped.
  RequestModelsOf(list, flags, CurrentWalkFacts());
}

void CWorldStreaming::RequestModelsOfListNear(PtrNode* list, const CVector& p, float d,
                                              uint8_t flags) {
  RequestModelsNear(list, p, d, flags, CurrentWalkFacts());
}

// Asks for models in the sectors round p: everything wanted in the innermost ones, and in the ring
// beyond them what passes the distance test. Requests stop as soon as the limit is reached, and
// the next walk goes on from there since it starts with a new stamp.
void CWorldStreaming::AddModelsToRequestList(const CVector& p, uint8_t flags) {
  const bool wide = AreaTransitionManager::IsWideStreaming();
  const float d = wide ? 100.0f : 80.0f;
  const int32_t ring = wide ? 2 : 1;
  const int32_t cx = SectorOf(p.x), cy = SectorOf(p.y);
  const SectorRect r = RectAround(p, d);
  // Must come before the walk, or entities stamped by an earlier query would be passed over.
  AdvanceQueryStamp();
  const WalkFacts facts = CurrentWalkFacts();
  for (int32_t row = r.y0; row <= r.y1; ++row)
    for (int32_t column = r.x0; column <= r.x1; ++column) {
      if (RequestLimitReached()) return;
      const int32_t q = (column - cx) * (column - cx) + (row - cy) * (row - cy);
      CSector* s = GetSector(column, row);
      // q is the squared distance in sectors. Normally ring is 1, so this holds for the sector of
      // p alone and the near test covers q up to 9. With wide streaming ring is 2, which adds the
      // four side neighbours here and extends the near test to 16.
      if (q <= (ring - 1) * (ring - 1)) {
        ForBuildingObjectDummyLists(s, [&](PtrNode* list) {
          RequestModelsOf(list, flags, facts);
          return false;
        });
      } else if (q <= (ring + 2) * (ring + 2)) {
        ForBuildingObjectDummyLists(s, [&](PtrNode* list) {
          RequestModelsNear(list, p, d, flags, facts);
          return false;
        });
      }
    }
}

void CWorldStreaming::RequestBigBuildings() {
  CPool* pool = CPools::GetBuildingPool();
  if (!pool) return;
  for (int32_t i = pool->GetCapacity() - 1; i >= 0; --i) {
    auto* b = static_cast<CEntity*>(pool->GetAt(i));
    // Background buildings without kEfBackground16 are held in memory for good; those with the
    // flag are left to the visibility tests in LoadScene.
    if (b && b->GetFlag(kEfBackground) && !b->GetFlag(kEfBackground16))
      CStreaming::RequestModel(b->modelIndex, STREAMFLAGS_DONT_DELETE);
  }
}

void CWorldStreaming::RequestWheelModels() {
  static const char* const kWheels[] = {"foreign_wheel",  "police_wheel",  "classic_wheel",
                                        "wheel_cargreen", "wheel_70wagon", "wheel_van"};
  for (const char* name : kWheels) {
    const int32_t model = CModelInfo::GetModelIndexByName(name);
    // A wheel name without a model is skipped.
    if (model >= 0)
      CStreaming::RequestModel(model, STREAMFLAGS_DONT_DELETE | STREAMFLAGS_MISSION |
                                          STREAMFLAGS_FORCE | STREAMFLAGS_DONTFADE);
  }
}

// --- Scene loading ------------------------------------------------------------------------------

void CWorldStreaming::LoadScene(const CVector& p) {
  // The order matters: old requests and render objects go first, then collision and placements are
  // brought in round p, then models are asked for and loaded together, and last the entities near
  // p get their render objects.
  State& s = S();
  // Requests without a keeping flag are dropped.
  uint16_t i = Rec(kRequestListTail).prev;
  while (i != kRequestListHead && i != kStreamNoLink) {
    // Read before RemoveModel, which may unlink this record and change its links.
    const uint16_t prev = Rec(i).prev;
    if (!(Rec(i).flags & STREAMFLAGS_KEEP_REQUEST)) CStreaming::RemoveModel(IdOfIndex(i));
    i = prev;
  }
  // With the limit on, the request walk below would stop once more than 5 models were pending, far
  // too few for a whole scene.
  s.requestLimit = false;
  svc::AI().ResetObstacleList();
  DeleteAllRwObjects();

  CIplStoreI::RemoveUnrequiredIpls();
  AreaTransitionManager::RequestPropActionTreesAround(AreaTransitionManager::GetDestination());
  CColStore::LoadCollisionAround(p.x, p.y, p.z);
  CColStore::EnsureCollisionIsInMemory(p);

  CPool* buildings = CPools::GetBuildingPool();
  const int32_t capacity = buildings ? buildings->GetCapacity() : 0;
  for (int32_t b = 0; b < capacity; ++b) {
    auto* e = static_cast<CEntity*>(buildings->GetAt(b));
    if (!e || !e->GetFlag(kEfBackground)) continue;
    // Plain background buildings are loaded wherever they stand and kept. Those with
    // kEfBackground16 are loaded only when visible from p, and without a keeping flag.
    if (!e->GetFlag(kEfBackground16))
      CStreaming::RequestModel(e->modelIndex, STREAMFLAGS_DONT_DELETE);
    else if (VisibleFrom(e, p))
      CStreaming::RequestModel(e->modelIndex, 0);
  }

  // Placements come before the sector walk, so that the entities they add have their models
  // requested in the same load.
  CIplStoreI::Update(p);
  CIplStoreI::EnsureIplsAreInMemory(p, false);
  AreaTransitionManager::CreateAreaTriggerProps(GetCurrentArea());

  for (int32_t b = 0; b < capacity; ++b) {
    // The pool is not tested again: without one, capacity is 0 and the loop does not run.
    auto* e = static_cast<CEntity*>(buildings->GetAt(b));
    if (e && e->GetFlag(kEfBackground) && e->GetFlag(kEfBackground16) && !e->rwObject &&
        VisibleFrom(e, p))
      e->CreateRwObject(0);
  }

  // LOADSCENE marks the requests of this load; the loop at the end takes the mark off again.
  AddModelsToRequestList(p, STREAMFLAGS_LOADSCENE);
  svc::AI().PopulationLoadScene(p);
  svc::Hud().MapLoadScene(p);
  // Everything queued so far is loaded before the function goes on, so the walk below finds the
  // models in memory.
  CStreaming::LoadAllRequestedModels(false);

  const bool wide = AreaTransitionManager::IsWideStreaming();
  // The same rectangle as the request walk used, so the sectors asked for are the ones that get
  // render objects.
  const SectorRect r = RectAround(p, wide ? 100.0f : 80.0f);
  for (int32_t row = r.y0; row <= r.y1; ++row)
    for (int32_t column = r.x0; column <= r.x1; ++column)
      ForBuildingObjectDummyLists(GetSector(column, row), [](PtrNode* list) {
        ForEachEntity(list, [](CEntity* e) {
          if (AreaShown(e) && !e->rwObject) e->CreateRwObject(0);
        });
        // Obstacles are entered in a second pass, once the whole list has been through the
        // creation of render objects.
        ForEachEntity(list, [](CEntity* e) {
          if (e->IsPathObstacle()) svc::AI().EnterSceneObstacle(e);
        });
        return false;
      });

  CreatePendingTriggerProps([](int32_t ipl) { return CIplStoreI::GetSlot(ipl); });
  // The mark is cleared on every record in use, not just on those requested here.
  for (int32_t index = 0; index < s.nextFreeRecord; ++index)
    s.records[index].flags &= static_cast<uint8_t>(~STREAMFLAGS_LOADSCENE);
}

// --- Render objects away from the camera ------------------------------------------------------

void CWorldStreaming::DeleteRwObjectsOfList(PtrNode* list) {
  ForEachEntity(list, [](CEntity* e) {
    // An entity that is being rendered keeps its object, since deleting it would pull it out from
    // under the drawing code.
    if (e->rwObject && !e->GetFlag(kEfBackground22) && !e->GetFlag(kEfInRender))
      e->DeleteRwObject();
  });
}

void CWorldStreaming::DeleteAllRwObjects(bool allLists) {
  for (int32_t row = 0; row < kSectorsY; ++row)
    for (int32_t column = 0; column < kSectorsX; ++column) {
      CSector* s = GetSector(column, row);
      // The restart needs the whole sector cleared; without allLists just buildings, objects and
      // dummies are emptied.
      if (allLists) {
        for (PtrNode* list : s->lists) DeleteRwObjectsOfList(list);
      } else {
        EmptySector(column, row);
      }
    }
}

void CWorldStreaming::DeleteRwObjectsNotNear(const CVector& p) {
  const int32_t cx = SectorOf(p.x), cy = SectorOf(p.y);
  for (int32_t row = 0; row < kSectorsY; ++row)
    for (int32_t column = 0; column < kSectorsX; ++column)
      if (std::abs(column - cx) > 3 && std::abs(row - cy) > 3) EmptySector(column, row);
}

// Drops render objects of entities that belong neither to the given area nor to area 1. It works
// from the pools, so entities are reached wherever they stand.
void CWorldStreaming::DeleteRwObjectsNotInArea(int32_t area) {
  const auto otherArea = [area](const CEntity* e) {
    return e->areaCode != area && e->areaCode != 1;
  };
  for (CPool* pool : {CPools::GetBuildingPool(), CPools::GetTreadablePool()}) {
    if (!pool) continue;
    for (int32_t i = pool->GetCapacity() - 1; i >= 0; --i) {
      auto* e = static_cast<CEntity*>(pool->GetAt(i));
      if (!e || !e->rwObject || !otherArea(e)) continue;
      // Plain background buildings keep their objects. Those with kEfBackground16 have the model
      // asked for again before the object goes.
      if (e->GetFlag(kEfBackground)) {
        if (!e->GetFlag(kEfBackground16)) continue;
        CStreaming::RequestModel(e->modelIndex, 0);
      }
      if (!e->GetFlag(kEfInRender)) e->DeleteRwObject();
    }
  }
  if (CPool* objects = CPools::GetObjectPool())
    for (int32_t i = objects->GetCapacity() - 1; i >= 0; --i) {
      auto* o = static_cast<CObject*>(objects->GetAt(i));
      // Objects with another creatorKind are left alone, here and in FlushStreamingContents.
      if (o && o->rwObject && otherArea(o) && !o->GetFlag(kEfInRender) && o->creatorKind == 1)
        o->DeleteRwObject();
    }
  if (CPool* dummies = CPools::GetDummyPool())
    for (int32_t i = dummies->GetCapacity() - 1; i >= 0; --i) {
      auto* d = static_cast<CEntity*>(dummies->GetAt(i));
      if (d && d->rwObject && otherArea(d) && !d->GetFlag(kEfInRender)) d->DeleteRwObject();
    }
}

void CWorldStreaming::FlushStreamingContents(bool all) {
  // Without all the call does nothing.
  if (!all) return;
  const auto flush = [](CEntity* e) {
    if (!e || e->GetFlag(kEfInRender)) return;
    // The render object has to go first: it holds a reference to the model, and the count tested
    // next would not reach 0 with it alive.
    e->DeleteRwObject();
    if (stream_models::RefCount(e->modelIndex) == 0) CStreaming::RemoveModel(e->modelIndex);
  };
  for (CPool* pool :
       {CPools::GetBuildingPool(), CPools::GetTreadablePool(), CPools::GetDummyPool()})
    if (pool)
      for (int32_t i = pool->GetCapacity() - 1; i >= 0; --i)
        flush(static_cast<CEntity*>(pool->GetAt(i)));
  if (CPool* objects = CPools::GetObjectPool())
    for (int32_t i = objects->GetCapacity() - 1; i >= 0; --i) {
      auto* o = static_cast<CObject*>(objects->GetAt(i));
      if (o && o->creatorKind == 1) flush(o);
    }
}

void CWorldStreaming::RemoveUnusedModelsInLoadedList() {
  // The loaded-vehicle list is never filled, so its removal steps find nothing.
  uint16_t i = Rec(kLoadedListTail).prev;
  while (i != kLoadedListHead && i != kStreamNoLink) {
    const uint16_t prev = Rec(i).prev;
    const int32_t id = IdOfIndex(i);
    const StreamingKind kind = GetStreamingKind(id);
    // A dictionary without references may still be wanted by a model that is waiting to load, so
    // both are tested.
    if (kind == StreamingKind::Txd && CTxdStore::GetNumRefs(id - kStreamFirstTxd) <= 0 &&
        !CStreaming::IsTxdNeeded(id - kStreamFirstTxd)) {
      CStreaming::RemoveModel(id);
    } else if (kind == StreamingKind::Model && stream_models::RefCount(id) == 0) {
      CStreaming::RemoveModel(id);
      // Removing a model can release its dictionary, which the walk may already have passed. Each
      // restart follows a removal, so the list shrinks and the loop ends.
      i = Rec(kLoadedListTail).prev;  // from the tail again
      continue;
    }
    i = prev;
  }
}

// Empties the sectors the camera is leaving. The region sector is kept between calls and moved one
// step at a time to the camera's, and each step clears a fan behind the movement. A camera that
// stays in its sector costs nothing.
void CWorldStreaming::DeleteFarAwayRwObjects(const CVector& camera) {
  State& s = S();
  // Past 12 sectors beyond the grid a step empties nothing, so a camera far
  // away (or not a number) costs a bounded number of steps.
  const int32_t sx = Clamp(SectorOf(camera.x), -12, kLastSector + 12);
  const int32_t sy = Clamp(SectorOf(camera.y), -12, kLastSector + 12);
  int32_t& c = s.regionColumn;
  int32_t& r = s.regionRow;
  while (sx != c) {
    // Going from column 20 to 19 gives dir 1, so columns 22 to 30 are emptied: 5 rows at the near
    // end (k = 2), widening to 21 at the far end (k = 10).
    const int32_t dir = sx < c ? 1 : -1;  // the band behind the camera's movement
    for (int32_t k = 2; k <= 10; ++k) {
      const int32_t column = c + dir * k;
      // Before the near edge of the grid a larger k can still reach it, so the loop goes on; past
      // the far edge it can't, so the loop ends.
      if (dir > 0 ? column < 0 : column > kLastSector) continue;
      if (dir > 0 ? column > kLastSector : column < 0) break;
      for (int32_t row = r - k; row <= r + k; ++row) {
        if (row < 0) continue;
        if (row > kLastSector) break;
        EmptySector(column, row);
      }
    }
    // c refers to the stored region sector, so this also saves the progress for the next call.
    c -= dir;
  }
  // Rows follow columns, so the fan here is centred on the column just reached.
  while (sy != r) {
    const int32_t dir = sy < r ? 1 : -1;
    for (int32_t k = 2; k <= 10; ++k) {
      const int32_t row = r + dir * k;
      if (dir > 0 ? row < 0 : row > kLastSector) continue;
      if (dir > 0 ? row > kLastSector : row < 0) break;
      for (int32_t column = c - k; column <= c + k; ++column) {
        if (column < 0) continue;
        if (column > kLastSector) break;
        EmptySector(column, row);
      }
    }
    r -= dir;
  }
}

// Frees models used by one list. Returns true when the caller can stop: once enough memory is
// free, or in forced mode as soon as one model has gone. False means the sweep should go on.
bool CWorldStreaming::DeleteRwObjectsInList(PtrNode* list, uint32_t bytes, int32_t id, bool force) {
  for (PtrNode* n = list; n; n = GetNextPtrNode(n)) {
    CEntity* e = GetPtrNodeEntity(n);
    if (!e || e->GetFlag(kEfBackground22) || e->GetFlag(kEfInRender)) continue;
    // The plain form spares entities with kEfFlag11 and those without a render object; the forced
    // form takes both.
    if (!force && (e->GetFlag(kEfFlag11) || !e->rwObject)) continue;
    const int32_t model = e->modelIndex;
    const CStreamingInfo* info = CStreaming::GetInfo(model);
    // A model outside the streaming lists is not up for removal, so deleting its render object
    // would gain nothing.
    if (!info || !info->InList()) continue;
    e->DeleteRwObject();
    // Another entity still uses the model, so it stays loaded although this object has gone.
    if (stream_models::RefCount(model) > 0) continue;
    CStreaming::RemoveModel(model);
    if (force || CStreaming::IsThereEnoughMemory(bytes, id)) return true;
  }
  return false;
}

// Like the plain form, but it leaves alone what is on screen. In exchange it also takes entities
// with kEfFlag11.
bool CWorldStreaming::DeleteRwObjectsInListGently(PtrNode* list, uint32_t bytes, int32_t id) {
  for (PtrNode* n = list; n; n = GetNextPtrNode(n)) {
    CEntity* e = GetPtrNodeEntity(n);
    if (!e || e->GetFlag(kEfBackground22) || e->GetFlag(kEfInRender) || !e->rwObject) continue;
    // kEfOffScreen overrules the on-screen test, so such an entity can be taken.
    if (e->IsOnScreen() && !e->GetFlag(kEfOffScreen)) continue;
    const int32_t model = e->modelIndex;
    const CStreamingInfo* info = CStreaming::GetInfo(model);
    if (!info || !info->InList()) continue;
    e->DeleteRwObject();
    if (stream_models::RefCount(model) > 0) continue;
    CStreaming::RemoveModel(model);
    if (CStreaming::IsThereEnoughMemory(bytes, id)) return true;
  }
  return false;
}

// Frees memory for a request of the given size by sweeping lines of sectors towards the camera,
// starting behind it. Forced calls make one sweep, without looking at the memory. Others go on to
// gentler and then harsher sweeps on the viewed side until the request fits.
void CWorldStreaming::DeleteModelsFromSectors(uint32_t bytes, int32_t id, bool force) {
  if (!force && CStreaming::IsThereEnoughMemory(bytes, id)) return;
  const CVector camera = CameraPosition();
  // Keeps the sums below in a small range when the camera is very far out.
  const int32_t cx = Clamp(SectorOf(camera.x), -100, 100),
                cy = Clamp(SectorOf(camera.y), -100, 100);
  // The sectors spared on the side behind the camera: forced sweeps stay further away because they
  // also take entities the plain form skips.
  const int32_t n = force ? 6 : 2;
  // Stays in force when the camera gives no direction.
  float dx = 0.0f, dy = 1.0f;
  svc::Camera().ViewDirection(dx, dy);
  // Sweep along columns when the camera looks more along x, else along rows.
  const bool columns = std::fabs(dy) < std::fabs(dx);
  const int32_t centre = columns ? cx : cy;
  const int32_t across = columns ? cy : cx;
  // The sweep reaches 10 sectors each way from the camera, cut to the grid.
  const int32_t lo = std::max(centre - 10, 0), hi = std::min(centre + 10, kLastSector);
  const int32_t b0 = std::max(across - 10, 0), b1 = std::min(across + 10, kLastSector);
  const bool up = (columns ? dx : dy) > 0.0f;
  const int32_t end = up ? std::max(centre - n, 0) : std::min(centre + n, kLastSector);

  auto line = [&](int32_t a, int form) {
    for (int32_t b = b0; b <= b1; ++b) {
      // a runs along the view axis and b across it, so the two swap places depending on the axis.
      CSector* s = columns ? GetSector(a, b) : GetSector(b, a);
      const bool done = ForBuildingObjectDummyLists(s, [&](PtrNode* list) {
        if (form == 1) return DeleteRwObjectsInListGently(list, bytes, id);
        return DeleteRwObjectsInList(list, bytes, id, form == 2);
      });
      if (done) return true;
    }
    return false;
  };
  // 2 forced, 0 plain, 1 gentle. The first sweep comes towards the camera from
  // the side it looks away from.
  const auto sweep = [&](bool fromLow, int form) {
    if (fromLow) {
      for (int32_t a = lo; a < end; ++a)
        if (line(a, form)) return true;
    } else {
      for (int32_t a = hi; a > end; --a)
        if (line(a, form)) return true;
    }
    return false;
  };
  if (sweep(up, force ? 2 : 0)) return;
  // A forced call ends here even if the sweep found nothing to remove.
  if (force) return;
  // On the viewed side, off-screen entities are tried first; the plain sweep after it may take
  // visible ones.
  if (sweep(!up, 1)) return;
  if (sweep(!up, 0)) return;
  // The last resort ignores position. It ends when the request fits or when no model can be
  // removed.
  while (!CStreaming::IsThereEnoughMemory(bytes, id))
    if (!CStreaming::DeleteLeastUsedModel(0)) break;
}

// --- Restart, shutdown and season sweeps --------------------------------------------------------

void CWorldStreaming::RemoveAllUnusedModels(bool drawProgress) {
  // The loaded-vehicle list is never filled, so its removal steps find nothing.
  int32_t steps = 0;
  // Models with ids below 640 are left alone.
  for (int32_t id = 640; id < kStreamModelCount; ++id) {
    CStreamingInfo* info = CStreaming::GetInfo(id);
    // The loading screen is redrawn once per 75 ids, counting those that hold nothing.
    if (drawProgress && ++steps % 75 == 0) Draw();
    if (!info || info->loadState != STREAMSTATE_LOADED) continue;
    // Reference counts decide here, so render objects should be deleted before this is called;
    // ShutDownForRestart does so.
    if ((info->flags & STREAMFLAGS_DONT_DELETE) || stream_models::RefCount(id) != 0) continue;
    CStreaming::RemoveModel(id);
    info->flags &= STREAMFLAGS_SEASONAL;
  }
}

void CWorldStreaming::ShutDownForRestart() {
  Draw();
  for (int32_t id = 0; id < kStreamModelCount; ++id) {
    const CStreamingInfo* info = CStreaming::GetInfo(id);
    // Mission holds are let go before anything is removed, so that models a mission asked for can
    // leave with the rest.
    if (info && (info->flags & STREAMFLAGS_MISSION)) CStreaming::SetModelNotNeededByMission(id);
  }
  CStreaming::FlushRequestList();
  Draw();
  // All sector lists are emptied, as any render object left would keep its model referenced
  // through the next step.
  DeleteAllRwObjects(true);
  Draw();
  RemoveAllUnusedModels(true);
  CStreaming::s_frontEndFlag = 0;
  Draw();
  RequestWheelModels();
}

void CWorldStreaming::RemoveAllStreamedModels() {
  Draw();
  CStreaming::FlushRequestList();
  for (int32_t id = 0; id < kStreamModelCount; ++id) {
    CStreamingInfo* info = CStreaming::GetInfo(id);
    if (!info || !stream_models::Exists(id)) continue;
    Draw();
    // The marks that hold a model are taken off one after another before RemoveModel. Unlike the
    // sweeps above, this does not look at reference counts.
    info->flags &= static_cast<uint8_t>(~STREAMFLAGS_NOT_IN_LIST);
    CStreaming::SetModelNotNeededByMission(id);
    CStreaming::SetModelDeletable(id);
    CStreaming::RemoveModel(id);
  }
  svc::Hud().MapReset();
  // A second pass over what is still loaded, which may include other kinds of items such as
  // dictionaries.
  RemoveAllUnusedModels(true);
  RequestWheelModels();
  Draw();
}

void CWorldStreaming::RestartCleanUp() {}

void CWorldStreaming::OnChapterChange() {
  if (!CStreaming::IsInitialised()) return;
  svc::Gameplay().RemoveAllPickups();
  CStreaming::FlushRequestList();
  // Render objects go before the sweep, which would otherwise find their models still in use.
  DeleteAllRwObjects();
  RemoveUnusedModels(640);
  RequestWheelModels();
  // Dictionary slots remembered for this change only: a table kept from an
  // earlier change would point models at the previous season's slots.
  GameplayService& seasons = svc::Gameplay();
  // Indexed by dictionary slot; -1 means no seasonal slot is known yet.
  std::vector<int32_t> remembered(static_cast<size_t>(kStreamTxdCount), -1);
  for (int32_t model = 300; model < kStreamModelCount; ++model) {
    const CStreamingInfo* info = CStreaming::GetInfo(model);
    if (!info || !(info->flags & STREAMFLAGS_SEASONAL) || !stream_models::Exists(model)) continue;
    const int32_t slot = stream_models::TxdSlot(model);
    if (slot < 0 || slot >= kStreamTxdCount) continue;
    // If slot 40 maps to 75, the first model using it looks that up and is set to 75, and later
    // models with slot 40 take 75 from the table. If 40 maps to itself, later models are skipped.
    // A negative answer changes nothing, and the next model asks again.
    int32_t& known = remembered[static_cast<size_t>(slot)];
    if (known < 0) {
      known = seasons.TxdSlotForSeason(slot);
      if (known >= 0) seasons.SetSeasonalModelTxd(model, known);
    } else if (known != slot) {
      seasons.SetSeasonalModelTxd(model, known);
    }
  }
  CStreaming::Update();
}

// Gives a model slot a new name and new data from the extra directory, then asks for it. The old
// model's peds, objects and loaded data are cleared away first, so nothing goes on using data that
// is about to be replaced.
void CWorldStreaming::RequestSpecialModel(int32_t model, const char* name, uint8_t flags) {
  CBaseModelInfo* mi = CModelInfo::GetModelInfo(model);
  if (!mi || !name || !CStreaming::GetInfo(model)) {
    plat::Log("CWorldStreaming::RequestSpecialModel: model %d or its name missing; ignored", model);
    return;
  }
  // Names are cut to 64 characters, and both the hash and the look-up use the cut name.
  char cut[65];
  std::snprintf(cut, sizeof cut, "%s", name);
  // The slot already carries this name, so its directory entry is still right and a plain request
  // will do.
  if (mi->nameKey == ComputeNameHash(cut)) {
    CStreaming::RequestModel(model, flags);
    return;
  }
  // The outputs of the directory look-up start empty: a name the directory
  // lacks leaves the model without an item instead of with stale numbers.
  uint32_t position = 0, size = 0;
  const int32_t entry = CStreaming::FindExtraObjectEntry(ComputeNameHash(cut));
  if (const CDirectory* dir = CStreaming::GetExtraObjectsDirectory())
    if (const CDirectoryInfo* info = dir->GetInfo(entry))
      position = info->offset, size = info->size;
  svc::Story().RemovePedsOfModel(model);
  svc::Story().RemoveObjectsOfModel(model);
  // The cutscenes rename the record their way if they can; else it takes the name itself.
  CModelInfo::RenameModel(model, cut, [](int32_t index, const char* name) {
    if (!svc::Story().RenameSpecialModel(index, name))
      CModelInfo::GetModelInfo(index)->SetName(name);
  });
  // The old item is unloaded while its record still describes it; position and size are
  // overwritten afterwards.
  CStreaming::RemoveModel(model);
  CStreamingInfo* info = CStreaming::GetInfo(model);
  info->position = position;
  info->size = size;
  // By now the slot is renamed and the old model unloaded, so it stays empty until a later
  // request.
  if (size == 0) {
    plat::Log(
        "CWorldStreaming::RequestSpecialModel: \"%s\" is not in the extra directory; not asked for",
        cut);
    return;
  }
  const int32_t txd = svc::Story().SpecialModelTxdSlot(cut);
  svc::Story().SetSpecialModelTxd(model,
                                  txd >= 0 ? txd : svc::Story().SpecialModelTxdSlot("generic"));
  CStreaming::RequestModel(model, flags);
}

void CWorldStreaming::RequestSpecialModelByDirectoryIndex(int32_t model, int32_t extraIndex,
                                                          uint8_t flags) {
  CStreamingInfo* info = CStreaming::GetInfo(model);
  if (!info) return;
  // The old model is unloaded before the entry is checked, so a bad index leaves the slot
  // unloaded. The slot's name is not changed here.
  CStreaming::RemoveModel(model);
  const CDirectory* dir = CStreaming::GetExtraObjectsDirectory();
  const CDirectoryInfo* entry = dir ? dir->GetInfo(extraIndex) : nullptr;
  if (!entry) return;
  svc::Story().SetSpecialModelTxd(model, svc::Story().SpecialModelTxdSlot("generic"));
  info->position = entry->offset;
  info->size = entry->size;
  CStreaming::RequestModel(model, flags);
}

namespace {
bool g_listLoadedList = true;
std::vector<std::string> g_dump;

void AppendFlagNames(std::string& line, int32_t id, const CStreamingInfo& r) {
  static const char* const kNames[] = {" DONT_DELETE", " MISSION",  " FORCE",
                                       " PRIORITY",    " DONTFADE", " LOADSCENE"};
  for (int b = 0; b < 6; ++b)
    if (r.flags & (1u << b)) line += kNames[b];
  if (r.flags & STREAMFLAGS_SEASONAL) line += " SEASONAL";
  if (r.flags & STREAMFLAGS_WINTER) line += " WINTER";
  if (r.flags & STREAMFLAGS_SPRING) line += " SPRING";
  if (GetStreamingKind(id) == StreamingKind::Txd && CStreaming::IsTxdNeeded(id - kStreamFirstTxd))
    line += " FOR_REQUESTED";
  line += r.InList() && r.loadState == STREAMSTATE_LOADED ? " (in loaded linked-list)"
                                                          : " (not in loaded linked-list)";
}

// The item's name without its extension, for the listing.
std::string ItemName(int32_t id) {
  std::string name = CStreaming::GetItemFileName(id);
  // Cuts at the first dot, so "a.b.c" becomes "a".
  const size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}
}  // namespace

void CWorldStreaming::SetLoadedListListing(bool on) { g_listLoadedList = on; }
// The reference shows the lines of the last dump; the next DumpStreamingInfo clears and refills
// them.
const std::vector<std::string>& CWorldStreaming::GetStreamingInfoListing() { return g_dump; }

void CWorldStreaming::DumpStreamingInfo(const char*) {
  const State& s = S();
  g_dump.clear();
  char text[256];
  // This part walks the request list from its head and prints id, size and position.
  if (g_listLoadedList)
    for (uint16_t i = Rec(kRequestListHead).next; i != kRequestListTail && i != kStreamNoLink;
         i = Rec(i).next) {
      const CStreamingInfo& r = Rec(i);
      const int32_t id = IdOfIndex(i);
      std::snprintf(text, sizeof text, "%d %u %u", id, r.size, r.position);
      std::string line = text;
      AppendFlagNames(line, id, r);
      g_dump.push_back(line);
    }
  for (int32_t index = 0; index < s.nextFreeRecord; ++index) {
    const CStreamingInfo& r = s.records[index];
    const int32_t id = IdOfIndex(index);
    // Leaves out records without an id or size, and items that are not loaded.
    if (id < 0 || r.size == 0 || r.loadState == STREAMSTATE_NOTLOADED) continue;
    // Sizes count units of 2 K, so a size of 50 prints as 100 K.
    const uint32_t kb = r.size * 2;
    const StreamingKind kind = GetStreamingKind(id);
    switch (kind) {
      case StreamingKind::Model:
        std::snprintf(text, sizeof text, "( %d )MODEL: Refs=%d, Size=%u K, Flags=%x, TXD=%d", id,
                      stream_models::RefCount(id), kb, r.flags, stream_models::TxdSlot(id));
        break;
      case StreamingKind::Txd:
        std::snprintf(
            text, sizeof text, "( %d )TXD: Name=%d, Refs=%d, DSize=%u K, HSize=%d K, Flags=%x", id,
            id - kStreamFirstTxd, CTxdStore::GetNumRefs(id - kStreamFirstTxd), kb, 0, r.flags);
        break;
      case StreamingKind::Collision:
        std::snprintf(text, sizeof text, "( %d )COLL: Name=%s, Size=%u K, Flags=%x", id,
                      ItemName(id).c_str(), kb, r.flags);
        break;
      case StreamingKind::AnimGroup:
        std::snprintf(text, sizeof text, "( %d )ANIM: Name=%s, Refs=%d, Size=%u K, Flags=%x", id,
                      ItemName(id).c_str(), 0, kb, r.flags);
        break;
      case StreamingKind::Ipl:
        std::snprintf(text, sizeof text, "( %d )IPL: Name=%s, Size=%u K, Flags=%x", id,
                      ItemName(id).c_str(), kb, r.flags);
        break;
      case StreamingKind::LipSync:
        std::snprintf(text, sizeof text, "( %d )LIP: Name=%s, Size=%u K, Flags=%x", id,
                      ItemName(id).c_str(), kb, r.flags);
        break;
      case StreamingKind::ActionTree:
        std::snprintf(text, sizeof text, "( %d )%s: Name=%s, Size=%u K, Flags=%x", id, "CAT",
                      ItemName(id).c_str(), kb, r.flags);
        break;
      default:
        // This continues the loop over records, so an item of another kind adds no line.
        continue;
    }
    std::string line = text;
    AppendFlagNames(line, id, r);
    g_dump.push_back(line);
  }
}

// --- The extra scene ---------------------------------------------------------------------------

void RequestExtraSceneModels() {
  const ExtraScene& scene = g_ExtraScene;
  if (!scene.requestModels || CStreaming::s_frontEndFlag) return;
  // An area of -1 means the current one.
  const int32_t area = scene.area == -1 ? GetCurrentArea() : scene.area;
  const SectorRect r = RectAround(scene.position, scene.radius);
  for (int32_t row = r.y0; row <= r.y1; ++row)
    for (int32_t column = r.x0; column <= r.x1; ++column)
      for (PtrNode* list : GetSector(column, row)->lists)
        ForEachEntity(list, [&](CEntity* e) {
          // Seen from the scene but its model not in memory: asked for.
          if (e->areaCode != area && e->areaCode != 1) return;
          // The load state is tested first, as it spares the visibility test for models already in
          // memory. No stamp is used, so an entity in several sectors may be asked for more than
          // once.
          if (CStreaming::HasModelLoaded(e->modelIndex) || !VisibleFrom(e, scene.position)) return;
          CStreaming::RequestModel(e->modelIndex, 0);
        });
}

// --- The per-frame world steps -------------------------------------------------------------------

void UpdateWorldStreaming() {
  if (CFrameTimer::IsAnyPauseSet()) return;
  const CVector camera = CameraPosition();
  // From a height of 55 upwards the walk is skipped and nothing is requested by position.
  if (!CStreaming::s_frontEndFlag && camera.z < 55.0f)
    CWorldStreaming::AddModelsToRequestList(camera, 0);
  CWorldStreaming::DeleteFarAwayRwObjects(camera);
  const int32_t area = GetCurrentArea();
  const bool exterior = svc::World().IsExteriorArea(area);
  CVector speed;
  // 0.09 is 0.3 squared: at a horizontal speed above 0.3 outdoors, each frame makes a forced
  // sweep. Such a sweep stops after one model, so at most one leaves per frame.
  if (exterior && svc::Peds().PlayerSpeed(speed) && speed.x * speed.x + speed.y * speed.y > 0.09f)
    CWorldStreaming::DeleteModelsFromSectors(0, -1, true);
  const CVector player = PlayerPosition();
  // Collision and placements follow the player, while the model requests above follow the camera.
  CColStore::LoadCollisionAround(player.x, player.y, player.z);
  CIplStoreI::Update(player);
  if (g_ExtraScene.requestModels && !CStreaming::s_frontEndFlag) RequestExtraSceneModels();
}

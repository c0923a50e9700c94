/*
 * Creates the game's fixed pools from one layout table and gives access to them by pool id, by
 * entity kind and by handle. Initialise fills the table, chains the object pools and caches the
 * PtrNode storage; ShutDown undoes this, and look-ups find null pools before the one and after the
 * other. World lists store a kind and slot instead of pointers, which the PtrNode functions here
 * turn back into addresses. MakeEmpty deletes the entities but leaves the pools standing, whereas
 * ShutDown drops the pools without destroying what is in them, so entities that need their
 * destructors must go first.
 */
#include "world/entities/pools.h"

#include <cstdio>

#include "app/core/memory_heap.h"
#include "platform/log.h"
#include "services/script_service.h"
#include "services/shell_service.h"
#include "world/collision/col_model.h"
#include "world/entities/building.h"
#include "world/entities/entity.h"
#include "world/entities/ptr_node.h"
#include "world/entities/sector_walk.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"

// Indexed by PoolId; an entry is null whenever the pools do not exist.
CPool* pools_detail::g_pools[kPoolCount] = {};

namespace {
// A second name for the same array, not a copy: writes through either one are seen by both.
CPool* (&g_pools)[kPoolCount] = pools_detail::g_pools;
bool g_initialised = false;
// Goes up with each successful Initialise and is not reset by ShutDown, so PoolsRemadeSince can
// tell new pools from old ones even when they lie at the same address.
uint32_t g_generation = 0;
bool g_entryInfoFullLogged = false;
const void* (*g_spawnerReader)(const CPropAnim*) = nullptr;

using pools_detail::kPoolOfKind;

// The pools the usage log reports, in its order.
constexpr PoolId kLogOrder[] = {
    PoolId::PtrNode,
    PoolId::EntryInfoNode,
    PoolId::Vehicle,
    PoolId::Ped,
    PoolId::Object,
    PoolId::Projectile,
    PoolId::CutScene,
    PoolId::Dummy,
    PoolId::PropAnim,
    PoolId::Building,
    PoolId::Treadable,
    PoolId::Accessory,
    PoolId::ColModel,
    PoolId::Stimulus,
    PoolId::EntityEffectKeeper,
    PoolId::AccessoryContainer,
    PoolId::AttitudeSet,
    PoolId::PedActionTree,
    PoolId::TargetingSystem,
    PoolId::WeaponAccessoryContainer,
    PoolId::MotionController,
    PoolId::JointConstraint,
    PoolId::LuaScript,
};

// Shutdown order. The projectile, cutscene-object and sound-item pools come
// last so that no pool is left behind.
constexpr PoolId kShutDownOrder[kPoolCount] = {
    PoolId::PtrNode,
    PoolId::EntryInfoNode,
    PoolId::Ped,
    PoolId::Vehicle,
    PoolId::Building,
    PoolId::Treadable,
    PoolId::Object,
    PoolId::Dummy,
    PoolId::ColModel,
    PoolId::PropAnim,
    PoolId::Stimulus,
    PoolId::Accessory,
    PoolId::Obstacle,
    PoolId::EntityEffectKeeper,
    PoolId::AccessoryContainer,
    PoolId::AttitudeSet,
    PoolId::PedActionTree,
    PoolId::TargetingSystem,
    PoolId::WeaponAccessoryContainer,
    PoolId::MotionController,
    PoolId::JointConstraint,
    PoolId::FloorMotionDriver,
    PoolId::ReachDriver,
    PoolId::LuaScript,
    PoolId::WeaponInventory,
    PoolId::Projectile,
    PoolId::CutScene,
    PoolId::SFXItem,
};

// A missing pool is logged and gives -1, while the opposite look-up, AtHandleIn, quietly gives
// null for it.
PoolHandle HandleIn(PoolId id, const void* p) {
  CPool* pool = CPools::GetPool(id);
  if (!pool) {
    plat::Log("CPools: handle asked of the %s pool before it exists", GetPoolLayout(id).name);
    return -1;
  }
  return pool->GetHandle(p);
}

void* AtHandleIn(PoolId id, PoolHandle handle) {
  CPool* pool = CPools::GetPool(id);
  return pool ? pool->GetAtHandle(handle) : nullptr;
}

void DrawFadeOverlay() { svc::Shell().DrawFadeOverlay(); }

// Walks from the highest slot down and deletes each used one through the world. The slot address
// is taken directly as a CEntity, so a class kept in these pools must have its CEntity part at
// offset 0.
void EmptyPool(CPool* pool) {
  if (!pool) return;
  for (int32_t i = pool->GetCapacity() - 1; i >= 0; --i) {
    if (pool->IsFreeSlot(i)) continue;
    void* slot = pool->GetSlotAddress(i);
    const uint8_t status = pool->GetStatus(i);
    CWorld::RemoveAndDelete(static_cast<CEntity*>(slot));
    // An unchanged status byte means the delete did not give the slot back. It is then released by
    // its raw address, or it would stay taken although its entity has been through the delete.
    if (pool->GetStatus(i) != status) continue;
    plat::Log("CPools::MakeEmpty: %s slot %d still in use after its delete; released",
              pool->GetName(), i);
    pool->Delete(slot);
  }
}
}  // namespace

void CPools::Initialise() {
  if (g_initialised) {
    plat::Log("CPools::Initialise: pools already exist; ignored");
    return;
  }
  ScopedMemoryTag tag(MemoryTagName::kPools);
  for (int32_t i = 0; i < kPoolCount; ++i) {
    const PoolLayout& layout = kPoolLayouts[i];
    int32_t size = layout.slotSize;
    int32_t alignment = kPoolSlotAlignment;
    // These two take size and alignment from the struct itself, not from the layout table.
    // GetPtrNodeAt steps through the storage by PtrNode pointer arithmetic, which is right only if
    // a slot is exactly sizeof(PtrNode) bytes.
    if (static_cast<PoolId>(i) == PoolId::PtrNode) {
      size = sizeof(PtrNode);
      alignment = alignof(PtrNode);
    } else if (static_cast<PoolId>(i) == PoolId::EntryInfoNode) {
      size = sizeof(EntryInfoNode);
      alignment = alignof(EntryInfoNode);
    }
    g_pools[i] = new CPool;
    // A pool that cannot be created stays empty (capacity 0): every New on
    // it is refused.
    g_pools[i]->Create(layout.capacity, size, layout.name, alignment);
  }
  // Chained in the order object, projectile, cutscene object. All three must have been created by
  // now, so this cannot move into the loop.
  GetObjectPool()->SetChainedPool(GetProjectilePool());
  GetProjectilePool()->SetChainedPool(GetCutSceneObjectPool());
  SetColModelPool(GetColModelPool());
  // A model's world-space vertex edits go through its owner's placement.
  SetColModelEntityMatrixQuery([](const CEntity* e) -> const CMatrix* { return &e->GetMatrix(); });
  // Cached for GetPtrNodeAt; valid only as long as this pool's storage, so ShutDown clears it.
  PtrNodeBase = reinterpret_cast<PtrNode*>(GetPtrNodePool()->GetStorage());
  g_entryInfoFullLogged = false;
  g_initialised = true;
  ++g_generation;
}

void CPools::ShutDown() {
  if (!g_initialised) return;
  // Every pool has to be listed in kShutDownOrder: one left out would keep its table entry, and
  // the next Initialise would overwrite that pointer and lose the pool.
  for (PoolId id : kShutDownOrder) {
    // A reference into the table, so that setting `pool` to null below clears the entry itself.
    CPool*& pool = g_pools[static_cast<int32_t>(id)];
    if (!pool) continue;
    pool->Flush();
    delete pool;
    pool = nullptr;
  }
  // The collision code was given the pool and the query by Initialise; both are taken back so that
  // it does not keep a pointer to a deleted pool.
  SetColModelPool(nullptr);
  SetColModelEntityMatrixQuery(nullptr);
  PtrNodeBase = nullptr;
  g_initialised = false;
}

bool CPools::IsInitialised() { return g_initialised; }

uint32_t CPools::Generation() { return g_generation; }

CPool* CPools::GetPool(PoolId id) {
  const auto i = static_cast<int32_t>(id);
  return i >= 0 && i < kPoolCount ? g_pools[i] : nullptr;
}

CPool* CPools::GetPoolOfKind(int32_t kind) {
  if (kind < 0 || kind >= kPoolKindCount) return nullptr;
  return GetPool(kPoolOfKind[kind]);
}

// These three beside the pool table, not with the sector lists, so that the
// look-ups every list walk makes for every node are inlined here.
PtrNode* GetPtrNodeAt(uint32_t index) {
  // The end marker is the normal way out of a list and is not logged; any other index beyond the
  // capacity is. Whether the node is in use is not tested.
  if (index == PtrNode::kEndIndex) return nullptr;
  CPool* pool = CPools::GetPtrNodePool();
  if (!pool || index >= static_cast<uint32_t>(pool->GetCapacity())) {
    plat::Log("PtrNode: index %u outside the PtrNode pool", index);
    return nullptr;
  }
  return PtrNodeBase + index;
}

PtrNode* GetNextPtrNode(const PtrNode* node) {
  // A null node gives null, so a walk can pass on the result of the last step without testing it.
  return node ? GetPtrNodeAt(node->NextIndex()) : nullptr;
}

CEntity* GetPtrNodeEntity(const PtrNode* node) {
  // `node` must not be null. A null result means this one entry cannot be resolved, not that the
  // list has ended: the walk goes on with GetNextPtrNode.
  CPool* pool = CPools::GetPoolOfKind(node->Kind());
  if (!pool || node->Slot() >= pool->GetCapacity() || pool->IsFreeSlot(node->Slot())) {
    plat::Log("world list: node %08x names a free or missing slot; skipped", node->word);
    return nullptr;
  }
  // The slot is known in range: its address without the pool's check again.
  return reinterpret_cast<CEntity*>(pool->GetStorage() +
                                    static_cast<size_t>(node->Slot()) *
                                        static_cast<size_t>(pool->GetObjectSize()));
}

CEntity* CPools::GetEntity(int32_t kind, int32_t slot) {
  CPool* pool = GetPoolOfKind(kind);
  if (!pool) {
    plat::Log("CPools::GetEntity: no pool of kind %d", kind);
    return nullptr;
  }
  // Unlike GetPtrNodeEntity, this does not refuse a free slot, so the address may hold no live
  // entity.
  return static_cast<CEntity*>(pool->GetSlotAddress(slot));
}

int32_t CPools::GetSlotInPoolOfKind(const void* entity, int32_t kind) {
  CPool* pool = GetPoolOfKind(kind);
  return pool ? pool->GetIndex(entity) : -1;
}

void CPools::GetEntityPoolSlot(const CEntity* entity, int32_t& kind, int32_t& slot) {
  // A null entity is treated like type 0: `kind` becomes -1 and `slot` keeps the caller's value,
  // so `kind` has to be tested first.
  if (!entity) {
    kind = -1;
    return;
  }
  const uint8_t type = entity->GetType();
  if (type == kEntityTypeNone) {
    kind = -1;
    return;
  }
  // The type is tested before the cast, because only a building may be read as a CBuilding.
  const bool treadable =
      type == kEntityTypeBuilding && static_cast<const CBuilding*>(entity)->IsTreadable();
  kind = PoolKindFromEntityType(type, treadable, entity->GetFlag(kEfProjectile),
                                entity->GetFlag(kEfCutsceneObject));
  // An unknown type has given kind -1, for which no pool exists, so `slot` becomes -1 too.
  slot = GetSlotInPoolOfKind(entity, kind);
}

// The reader stays set across ShutDown and Initialise; null switches the search off.
void CPools::SetPropAnimSpawnerReader(const void* (*reader)(const CPropAnim*)) {
  g_spawnerReader = reader;
}

CPropAnim* CPools::FindPropAnimBySpawner(const void* spawner) {
  CPool* pool = GetPropAnimPool();
  if (!pool || !g_spawnerReader) return nullptr;
  for (int32_t i = 0; i < pool->GetCapacity(); ++i) {
    auto* p = static_cast<CPropAnim*>(pool->GetAt(i));
    // A null `spawner` is not refused: it matches the first used prop-anim for which the reader
    // gives null.
    if (p && g_spawnerReader(p) == spawner) return p;
  }
  return nullptr;
}

CPed* CPools::GetPedByHandle(PoolHandle handle) {
  return static_cast<CPed*>(AtHandleIn(PoolId::Ped, handle));
}
CVehicle* CPools::GetVehicleByHandle(PoolHandle handle) {
  return static_cast<CVehicle*>(AtHandleIn(PoolId::Vehicle, handle));
}
CObject* CPools::GetObjectByHandle(PoolHandle handle) {
  return static_cast<CObject*>(AtHandleIn(PoolId::Object, handle));
}
CPropAnim* CPools::GetPropAnimByHandle(PoolHandle handle) {
  return static_cast<CPropAnim*>(AtHandleIn(PoolId::PropAnim, handle));
}

CEntity* CPools::GetEntityByHandleAndKind(PoolHandle handle, int32_t scriptKind) {
  // Script kinds are a numbering of their own: 4 is a building here, but an object among the
  // entity types in PoolKindFromEntityType.
  switch (scriptKind) {
    case 0:
      return static_cast<CEntity*>(AtHandleIn(PoolId::Object, handle));
    case 4:
      return static_cast<CEntity*>(AtHandleIn(PoolId::Building, handle));
    case 5:
      return static_cast<CEntity*>(AtHandleIn(PoolId::PropAnim, handle));
    default:
      return nullptr;
  }
}

PoolHandle CPools::GetPedHandle(const CPed* ped) { return HandleIn(PoolId::Ped, ped); }
PoolHandle CPools::GetVehicleHandle(const CVehicle* vehicle) {
  return HandleIn(PoolId::Vehicle, vehicle);
}
PoolHandle CPools::GetObjectHandle(const CObject* object) {
  return HandleIn(PoolId::Object, object);
}
PoolHandle CPools::GetPropAnimHandle(const CPropAnim* propAnim) {
  return HandleIn(PoolId::PropAnim, propAnim);
}

int32_t CPools::GetSoundItemIndex(const void* item) {
  CPool* pool = GetSFXItemPool();
  return pool ? pool->GetIndex(item) : -1;
}

EntryInfoNode* CPools::NewEntryInfoNode() {
  CPool* pool = GetEntryInfoNodePool();
  void* node = pool ? pool->New() : nullptr;
  if (node) {
    // A success arms the log line again, so the next time the pool fills up it is reported once
    // more.
    g_entryInfoFullLogged = false;
    // The slot is only cast, no constructor runs here; likewise DeleteEntryInfoNode returns it
    // without running a destructor.
    return static_cast<EntryInfoNode*>(node);
  }
  // Once per spell of fullness: a full pool is refused every frame.
  if (!g_entryInfoFullLogged) {
    plat::Log("EntryInfoNode pool full (%d nodes): node refused", pool ? pool->GetCapacity() : 0);
    g_entryInfoFullLogged = true;
  }
  return nullptr;
}

void CPools::DeleteEntryInfoNode(EntryInfoNode* node) {
  if (!node) return;
  CPool* pool = GetEntryInfoNodePool();
  if (!pool) {
    plat::Log("CPools::DeleteEntryInfoNode: no pool; refused");
    return;
  }
  pool->Delete(node);
}

// The overlay is drawn again between the steps, so it keeps being drawn through a long clear-out;
// the three object pools go without a draw between them. Scripts are shut down after the entities,
// so they still exist while the entities are deleted.
void CPools::MakeEmpty() {
  DrawFadeOverlay();
  EmptyPool(GetPedPool());
  DrawFadeOverlay();
  EmptyPool(GetVehiclePool());
  DrawFadeOverlay();
  // One walk over the object chain from its highest index down: cutscene
  // objects, then projectiles, then objects.
  EmptyPool(GetCutSceneObjectPool());
  EmptyPool(GetProjectilePool());
  EmptyPool(GetObjectPool());
  DrawFadeOverlay();
  EmptyPool(GetDummyPool());
  DrawFadeOverlay();
  EmptyPool(GetPropAnimPool());
  DrawFadeOverlay();
  EmptyPool(GetBuildingPool());
  DrawFadeOverlay();
  EmptyPool(GetTreadablePool());
  DrawFadeOverlay();
  EmptyPool(GetAccessoryPool());
  DrawFadeOverlay();
  svc::Script().ShutdownScripts();
  DrawFadeOverlay();
}

// Adds to `output` without clearing it. A pool that could not be created still gets its line, with
// capacity 0. With capacity 50, 12 used and size 200, the numbers are 50, 12, 200 and 10000.
void CPools::LogPoolUsage(std::string& output) {
  char line[160];
  for (PoolId id : kLogOrder) {
    const CPool* pool = GetPool(id);
    if (!pool) continue;
    const int32_t capacity = pool->GetCapacity();
    const int32_t size = pool->GetObjectSize();
    std::snprintf(line, sizeof line, "CPools::Get%sPool() Pool\t%d\t%d\t%d\t%d\r\n",
                  GetPoolLayout(id).name, capacity, pool->GetNoOfUsedSpaces(), size,
                  capacity * size);
    output += line;
  }
}

int32_t PoolKindFromEntityType(int32_t entityType, bool isTreadable, bool isProjectile,
                               bool isCutsceneObject) {
  switch (entityType) {
    case 1:
      return isTreadable ? kPoolKindTreadable : kPoolKindBuilding;
    case 2:
      return kPoolKindVehicle;
    case 3:
      return kPoolKindPed;
    case 4:
      // The projectile flag is tested first, so an object with both flags counts as a projectile.
      // For types other than 4 neither flag matters, and `isTreadable` counts for type 1 alone.
      if (isProjectile) return kPoolKindProjectile;
      return isCutsceneObject ? kPoolKindCutsceneObject : kPoolKindObject;
    case 5:
      return kPoolKindDummy;
    case 6:
      return kPoolKindPropAnim;
    case 7:
      return kPoolKindAccessory;
    default:
      return -1;
  }
}

#pragma once
// The game's fixed pools, created once at start-up and deleted at shutdown.
// Entities and their per-entity companions take their memory from these in
// their own operator new/delete; nothing pooled comes from the heaps.
#include <cstdint>
#include <string>

#include "app/core/pool.h"
#include "world/pool_layout.h"

class CEntity;
class CPed;
class CVehicle;
class CObject;
class CPropAnim;
struct EntryInfoNode;

class CPools {
 public:
  // Creates the fixed pools (memory tag 6) and chains the projectile and
  // cutscene-object pools behind the object pool. Again while they exist:
  // logged and ignored.
  static void Initialise();
  // Flushes and deletes every pool; objects still inside are not destroyed.
  static void ShutDown();
  static bool IsInitialised();
  // Counts the pools' creations: objects made in pools of an older
  // generation went with those pools.
  static uint32_t Generation();

  static CPool* GetPool(PoolId id);
  static CPool* GetPtrNodePool() { return GetPool(PoolId::PtrNode); }
  static CPool* GetEntryInfoNodePool() { return GetPool(PoolId::EntryInfoNode); }
  static CPool* GetVehiclePool() { return GetPool(PoolId::Vehicle); }
  static CPool* GetPedPool() { return GetPool(PoolId::Ped); }
  static CPool* GetEntityEffectKeeperPool() { return GetPool(PoolId::EntityEffectKeeper); }
  static CPool* GetAccessoryContainerPool() { return GetPool(PoolId::AccessoryContainer); }
  static CPool* GetAttitudeSetPool() { return GetPool(PoolId::AttitudeSet); }
  static CPool* GetPedActionTreePool() { return GetPool(PoolId::PedActionTree); }
  static CPool* GetTargetingSystemPool() { return GetPool(PoolId::TargetingSystem); }
  static CPool* GetWeaponAccessoryContainerPool() {
    return GetPool(PoolId::WeaponAccessoryContainer);
  }
  static CPool* GetMotionControllerPool() { return GetPool(PoolId::MotionController); }
  static CPool* GetJointConstraintPool() { return GetPool(PoolId::JointConstraint); }
  static CPool* GetFloorMotionDriverPool() { return GetPool(PoolId::FloorMotionDriver); }
  static CPool* GetReachDriverPool() { return GetPool(PoolId::ReachDriver); }
  static CPool* GetWeaponInventoryPool() { return GetPool(PoolId::WeaponInventory); }
  static CPool* GetLuaScriptPool() { return GetPool(PoolId::LuaScript); }
  static CPool* GetDummyPool() { return GetPool(PoolId::Dummy); }
  static CPool* GetPropAnimPool() { return GetPool(PoolId::PropAnim); }
  static CPool* GetBuildingPool() { return GetPool(PoolId::Building); }
  static CPool* GetTreadablePool() { return GetPool(PoolId::Treadable); }
  static CPool* GetAccessoryPool() { return GetPool(PoolId::Accessory); }
  static CPool* GetColModelPool() { return GetPool(PoolId::ColModel); }
  static CPool* GetStimulusPool() { return GetPool(PoolId::Stimulus); }
  static CPool* GetObjectPool() { return GetPool(PoolId::Object); }
  static CPool* GetProjectilePool() { return GetPool(PoolId::Projectile); }
  static CPool* GetCutSceneObjectPool() { return GetPool(PoolId::CutScene); }
  static CPool* GetSFXItemPool() { return GetPool(PoolId::SFXItem); }
  static CPool* GetObstaclePool() { return GetPool(PoolId::Obstacle); }

  // The pool that holds entities of `kind`, or null for a kind outside 0-9.
  static CPool* GetPoolOfKind(int32_t kind);
  // The slot's address in the pool of `kind`, whatever its status (callers
  // that care test it); null (logged) for a bad kind or slot.
  static CEntity* GetEntity(int32_t kind, int32_t slot);
  // Slot of `entity` in the pool of `kind`, or -1 when it does not live there.
  static int32_t GetSlotInPoolOfKind(const void* entity, int32_t kind);

  // Pool kind and slot of an entity from its type: kind -1 (slot untouched)
  // for type 0; slot -1 when the entity is not in the pool its type names.
  static void GetEntityPoolSlot(const CEntity* entity, int32_t& kind, int32_t& slot);
  // The used prop-anim whose spawner is `spawner`, in slot order; null when
  // none (or while no spawner reader is set).
  static CPropAnim* FindPropAnimBySpawner(const void* spawner);
  static void SetPropAnimSpawnerReader(const void* (*reader)(const CPropAnim* propAnim));

  static CPed* GetPedByHandle(PoolHandle handle);
  static CVehicle* GetVehicleByHandle(PoolHandle handle);
  static CObject* GetObjectByHandle(PoolHandle handle);
  static CPropAnim* GetPropAnimByHandle(PoolHandle handle);
  // Script kind 0 looks in the object pool, 4 in the building pool, 5 in the
  // prop-anim pool; any other kind yields null.
  static CEntity* GetEntityByHandleAndKind(PoolHandle handle, int32_t scriptKind);
  // -1 when the argument is not in that pool.
  static PoolHandle GetPedHandle(const CPed* ped);
  static PoolHandle GetVehicleHandle(const CVehicle* vehicle);
  static PoolHandle GetObjectHandle(const CObject* object);
  static PoolHandle GetPropAnimHandle(const CPropAnim* propAnim);
  static int32_t GetSoundItemIndex(const void* item);

  // Checked New/Delete of the EntryInfoNode pool: a full pool is logged
  // (once until a New succeeds again) and yields null.
  static EntryInfoNode* NewEntryInfoNode();
  static void DeleteEntryInfoNode(EntryInfoNode* node);

  // Deletes every entity of the entity pools (pools stay) through the
  // world's remove-and-delete, then shuts the script manager down. A slot
  // its entity's delete left in use is released (logged).
  static void MakeEmpty();

  // Appends one line per logged pool:
  //   "CPools::Get<Name>Pool() Pool\t<capacity>\t<used>\t<size>\t<capacity*size>\r\n"
  static void LogPoolUsage(std::string& output);
};

// True once the pools have been made again since `seen`, which it moves on:
// a table holding entities of the old pools then drops them unread (their
// memory went with those pools).
inline bool PoolsRemadeSince(uint32_t& seen) {
  const uint32_t now = CPools::Generation();
  if (now == seen) return false;
  seen = now;
  return true;
}

// The pool kind an entity's type selects (type byte bits 0-2: 1 building,
// 2 vehicle, 3 ped, 4 object, 5 dummy, 6 prop-anim, 7 accessory); -1 for
// type 0 or anything else.
int32_t PoolKindFromEntityType(int32_t entityType, bool isTreadable, bool isProjectile,
                               bool isCutsceneObject);

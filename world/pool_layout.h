#pragma once
// The fixed pools' numbers and layout: what the pools hold and how big each
// is, for code below the entities that sizes or names them.
#include <cstdint>

#include "app/core/pool.h"

// Pool numbers of GetEntity and of the EntityRef in sector lists.
enum PoolKind : int32_t {
  kPoolKindPed = 0,
  kPoolKindVehicle = 1,
  kPoolKindObject = 2,
  kPoolKindProjectile = 3,
  kPoolKindCutsceneObject = 4,
  kPoolKindDummy = 5,
  kPoolKindPropAnim = 6,
  kPoolKindBuilding = 7,
  kPoolKindTreadable = 8,
  kPoolKindAccessory = 9,
};
constexpr int32_t kPoolKindCount = 10;

// The fixed pools, in creation order.
enum class PoolId : int32_t {
  PtrNode,
  EntryInfoNode,
  Vehicle,
  Ped,
  EntityEffectKeeper,
  AccessoryContainer,
  AttitudeSet,
  PedActionTree,
  TargetingSystem,
  WeaponAccessoryContainer,
  MotionController,
  JointConstraint,
  FloorMotionDriver,
  ReachDriver,
  WeaponInventory,
  LuaScript,
  Dummy,
  PropAnim,
  Building,
  Treadable,
  Accessory,
  ColModel,
  Stimulus,
  Object,
  Projectile,
  CutScene,
  SFXItem,
  Obstacle,
};
constexpr int32_t kPoolCount = 28;

struct PoolLayout {
  const char* name;  // the name of the usage log, or a descriptive one when not logged
  int32_t capacity;
  int32_t slotSize;  // the classic 32-bit object size; the slot stride is PoolSlotStride of it
  bool logged;
};

// Capacities and object sizes of the fixed pools. The PtrNode and
// EntryInfoNode pools are sized by their element types instead
// (sizeof(PtrNode), sizeof(EntryInfoNode)).
inline constexpr PoolLayout kPoolLayouts[kPoolCount] = {
    {"PtrNode", 15000, 4, true},
    {"EntryInfoNode", 2000, 20, true},
    {"Vehicle", 15, 2240, true},
    {"Ped", 24, 8004, true},
    {"EntityEffectKeeper", 24, 116, true},
    {"AccessoryContainer", 24, 8, true},
    {"AttitudeSet", 24, 56, true},
    {"PedActionTree", 24, 1472, true},
    {"TargetingSystem", 24, 224, true},
    {"WeaponAccessoryContainer", 24, 32, true},
    {"MotionController", 24, 512, true},
    {"JointConstraint", 48, 128, true},
    {"FloorMotionDriver", 24, 64, false},
    {"ReachDriver", 48, 80, false},
    {"WeaponInventory", 57, 40, false},
    {"LuaScript", 8, 11020, true},
    {"Dummy", 300, 296, true},
    {"PropAnim", 220, 1024, true},
    {"Building", 2250, 288, true},
    {"Treadable", 1, 288, true},
    {"Accessory", 48, 744, true},
    {"ColModel", 4150, 64, true},
    {"Stimulus", 87, 44, true},
    {"Object", 275, 556, true},
    {"Projectile", 35, 588, true},
    {"CutScene", 30, 920, true},
    {"SFXItem", 48, 116, false},
    {"Obstacle", 200, 100, false},
};

constexpr const PoolLayout& GetPoolLayout(PoolId id) {
  return kPoolLayouts[static_cast<int32_t>(id)];
}

// The stride of a raw pool's slots. A pooled class checks that it fits:
//   static_assert(sizeof(CPed) <= PoolSlotStride(PoolId::Ped));
// and a class that outgrows its slot raises the size in kPoolLayouts.
constexpr int32_t PoolSlotStride(PoolId id) { return PoolSlotStride(GetPoolLayout(id).slotSize); }

// Entries of the action-tree reference pool: the trees the game knows by name.
constexpr int32_t kActTreeRefPoolSize = 120;

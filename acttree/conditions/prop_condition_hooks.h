#pragma once
// What the prop, pickup, projectile and fire conditions ask of the props,
// the ped's prop search, streaming, pickups, projectiles and the fire
// manager, filled by those owners. An empty hook answers none, and the
// condition that needs it is false.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/vector.h"

class ActionController;
struct ActionContext;
class CEntity;
class CPed;

// An animated prop as the conditions see it.
struct ConditionPropFacts {
  float health = 0.0f;  // fraction
  float tagPercentage = 0.0f;
  CPed* user = nullptr;
  HashID modelKey = 0;
  int32_t modelIndex = -1;
  bool modelLoaded = false;  // its animated instance has its model
  bool nonSolid = false;     // its model's non-solid flag
  // The spawner's id when a spawner other than the default made it, else
  // the id it was created with.
  HashID uniqueId = 0;
};

struct ConditionPickupFacts {
  CEntity* entity = nullptr;
  uint32_t flags = 0;
  int32_t id = -1;
  int32_t model = -1;
  HashID modelKey = 0;
};

// One of the 32 projectile slots.
struct ConditionProjectileSlot {
  bool active = false;
  CEntity* entity = nullptr;
  CEntity* owner = nullptr;
  uint8_t state[2] = {0, 0};
};

struct ConditionPropHooks {
  // The animated prop of a context: the one its ped uses, else the
  // context's own; null when none.
  CEntity* (*contextProp)(const ActionContext* context) = nullptr;
  // False when the entity is not an animated prop.
  bool (*facts)(CEntity* prop, ConditionPropFacts* out) = nullptr;
  int32_t (*flagWord)(CEntity* prop, int32_t index) = nullptr;
  // Makes the prop the current prop action context; its controller.
  void (*bindContext)(CEntity* prop) = nullptr;
  ActionController* (*controller)(CEntity* prop) = nullptr;
  // Models and streaming: the first model of the key in [first, last]
  // (-1 none); the streaming state (1 loaded, 2 requested) and requests.
  int32_t (*findModelInRange)(HashID key, int32_t first, int32_t last) = nullptr;
  // The first model of the key among the prop-anim models; -1 none.
  int32_t (*propAnimModel)(HashID key) = nullptr;
  int32_t (*streamState)(int32_t model) = nullptr;
  bool (*modelLoading)(int32_t model) = nullptr;
  void (*requestModel)(int32_t model, int32_t flags) = nullptr;
  bool (*modelHasName)(int32_t model, HashID key) = nullptr;
  // The ped's prop search.
  void (*scan)(CPed* ped, float range, bool optionA, float height, bool optionB) = nullptr;
  bool (*select)(CPed* ped, HashID spawner, float range, int32_t model, bool allowNonProps,
                 bool accept1, bool accept2) = nullptr;
  CEntity* (*selectedProp)(CPed* ped) = nullptr;
  void (*showUseText)(CPed* player) = nullptr;
  // The ped's targeted prop and the socket it is targeted at.
  CEntity* (*targetProp)(CPed* ped, HashID* socket) = nullptr;
  void (*setTargetProp)(CPed* ped, CEntity* prop, HashID socket) = nullptr;
  int32_t (*feetSyncSocketCount)() = nullptr;
  HashID (*feetSyncSocketKey)(int32_t index) = nullptr;
  // An active fire attached to the prop or within 1.0 of it.
  bool (*onFire)(CEntity* prop) = nullptr;
  // The model indices of the ped's attached props (-1 for an empty model).
  int32_t (*attachedModels)(CPed* ped, int32_t* out, int32_t max) = nullptr;
  // The height of the bounding box of the prop model's collision model.
  bool (*collisionHeight)(CEntity* prop, float* height) = nullptr;
  // Pickups and what the ped may pick up.
  int32_t (*pickupPermission)(CPed* ped) = nullptr;
  bool (*projectilePickup)(CPed* ped) = nullptr;
  int32_t (*findPickups)(const CVector& at, float range, ConditionPickupFacts* out,
                         int32_t max) = nullptr;
  // The pickup id a current Pickup objective names.
  bool (*pickupObjective)(CPed* ped, int32_t* pickupId) = nullptr;
  bool (*hasStatWeapon)(CPed* ped, int32_t weapon) = nullptr;
  int32_t (*weaponModelIndexByHash)(HashID key) = nullptr;
  // The nearest entity of a model in the object lists.
  CEntity* (*nearestOfModel)(int32_t model, const CVector& at, float radius) = nullptr;
  bool (*walkableNear)(CPed* ped, const CVector& at) = nullptr;
  bool (*reservedSpecialModel)(int32_t model) = nullptr;
};

void SetConditionPropHooks(const ConditionPropHooks& hooks);
const ConditionPropHooks& GetConditionPropHooks();

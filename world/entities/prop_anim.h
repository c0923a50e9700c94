#pragma once
// The animated, usable and breakable world prop: doors, lockers, vending
// machines, signs, screens, tag locations, damageable props and rides. Each
// runs its own action tree through an action controller and carries an
// animated-model instance; both live in subsystems above the world and are
// reached through the PropAnim*Hooks tables, which their owners fill.
#include <cstddef>
#include <cstdint>

#include "acttree/controller/ped_action_tree.h"
#include "anim/am_manager.h"
#include "app/core/name_hash.h"
#include "app/core/vector.h"
#include "world/entities/entity.h"

class ActionController;
class ActionNode;
class CPed;
class Trigger;
class CPropAnim;
struct ActionContext;

// Prop flag words by role.
enum PropFlag : int32_t {
  kPropOpenedBy = 0,
  kPropDamageImmune = 2,
  kPropScriptEvent = 4,
  kPropDestroyed = 5,
  kPropSoundBankLoaded = 6,
  kPropLocked = 7,
  kPropLockedToPeds = 8,
  kPropOpen = 9,
  kPropTreePaused = 10,
  kPropRailGrab = 12,
  kPropUserAllowed = 13,
  kPropDoorPushedOpen = 14,
  kPropOpenedByCopy = 15,
  kPropForceOpen = 16,
  kPropForcedDestructible = 17,
  kPropPoseOnly = 18,
  kPropHighlightOff = 19,
  kPropWeaponModelsRequested = 20,
  kPropLockerOpened = 21,
};
constexpr int32_t kPropFlagCount = 23;

// Damage stages 1..10 of a prop-anim model.
constexpr int32_t kPropDamageStages = 10;

// The usage slot: who holds the prop and for how long.
struct PropUsage {
  enum State : int32_t { kFree = 0, kReserved = 1, kInUse = 2, kHeldByPlayer = 3 };
  int32_t state = kFree;
  CEntity* user = nullptr;  // registered safe reference
  uint8_t active = 1;
  float timer = 0.0f;  // seconds
};

// What a prop reads from its model's prop attributes (the "Butes" set).
struct PropAttributes {
  HashID classKey = 0;  // "TagLocation", "TVScreen", "Sign2D", "LOCKER", ...
  float hitPoints = 0.0f;
  uint16_t minimumDamage = 0;
  float fadeTime = 0.0f;  // 0: no fade after destruction
  bool keepCollision = false;
  bool damageImmune = false;
  bool pulse = false;
  bool pinTree = false;
  uint32_t butesValue = 0;
  HashID weaponName = 0;
};

// The damage stages of a prop-anim model (index 1..10; 0 unused).
struct PropDamageStages {
  uint16_t hitPoints[kPropDamageStages + 1] = {};
  bool hasAnimation[kPropDamageStages + 1] = {};
};

// One attached part: an entity carried on the prop's animated model.
struct PropPart {
  HashID key = 0;
  CEntity* entity = nullptr;
  int32_t value = 0;
  int32_t handle = 0;
};

// A screen prop's start as the screen effects keep it for its trigger: the
// node to play, the tree it belongs to and the value its first matching
// track takes.
struct PropScreenStart {
  const char* nodePath = nullptr;
  int32_t treeIndex = -1;
  float value = 0.0f;
};

// A finished tag, kept by the screen effects after its prop is gone.
struct PropStoredTag {
  int32_t triggerIndex = -1;
  ActionNode* node = nullptr;
  int32_t treeIndex = -1;
  float taggedValue = -1.0f;  // the "Tagged" node's first track; -1 when it is not playing
};

// What prop-anims ask of the subsystems above the world: one table per
// owner, each filled wholly by its owner's install function. An empty table
// means its owner is not built; each member says what its empty answer is.

// The action controller (`acttree/controller`, InstallPropAnimControllerHooks).
// Empty: props get no controller and play nothing.
struct PropAnimControllerHooks {
  // Created and destroyed with the prop. Empty: no controller.
  ActionController* (*createController)(CPropAnim* prop) = nullptr;
  void (*destroyController)(CPropAnim* prop, ActionController* controller) = nullptr;
  // Makes the prop the current action context and returns it. Empty: null.
  ActionContext* (*bindContext)(CPropAnim* prop) = nullptr;
  // Empty: nothing plays, stops or steps.
  void (*playNode)(CPropAnim* prop, ActionNode* node) = nullptr;
  void (*stopController)(CPropAnim* prop) = nullptr;
  void (*stepController)(CPropAnim* prop, float seconds) = nullptr;
  // The bank's playable child chosen by its conditions. Empty: none.
  ActionNode* (*chooseChild)(CPropAnim* prop, ActionNode* bank) = nullptr;
  // The bank at a path such as "/Global/Door/". Empty: none.
  ActionNode* (*bankAtPath)(const char* path) = nullptr;
  // Empty: not playing.
  bool (*isPlaying)(const CPropAnim* prop, const char* name) = nullptr;
  // The controller's node (empty: none playing) and the first track value of
  // the "Tagged" node while it plays (empty: not playing).
  ActionNode* (*currentNode)(const CPropAnim* prop) = nullptr;
  bool (*taggedTrackValue)(const CPropAnim* prop, float* out) = nullptr;
  // Hands a value to the first matching track. Empty: nothing.
  void (*setFirstTrackValue)(CPropAnim* prop, float value) = nullptr;
};
void SetPropAnimControllerHooks(const PropAnimControllerHooks& hooks);
const PropAnimControllerHooks& GetPropAnimControllerHooks();

// The action-tree store (`acttree`; not built). Empty: trees come from
// streaming and their references from the streamed-tree table.
struct PropAnimTreeHooks {
  ActionNode* (*treeBank)(int32_t treeIndex) = nullptr;
  bool (*isTreeLoaded)(int32_t treeIndex) = nullptr;
  bool (*isTreeRequested)(int32_t treeIndex) = nullptr;
  void (*requestTree)(int32_t treeIndex) = nullptr;
  // True when the dropped reference was the tree's last.
  bool (*releaseTreeReference)(int32_t treeIndex) = nullptr;
  void (*addTreeReference)(int32_t treeIndex) = nullptr;
};
void SetPropAnimTreeHooks(const PropAnimTreeHooks& hooks);
const PropAnimTreeHooks& GetPropAnimTreeHooks();

// The prop's data records (the prop Butes; not built). Empty: each answer
// comes from the prop-anim model record.
struct PropAnimDataHooks {
  bool (*attributes)(const CPropAnim* prop, PropAttributes* out) = nullptr;
  bool (*damageStages)(int32_t modelIndex, PropDamageStages* out) = nullptr;
  bool (*isDamageable)(int32_t modelIndex) = nullptr;
  bool (*isDoor)(int32_t modelIndex) = nullptr;
  bool (*isProxy)(int32_t modelIndex) = nullptr;
  // Usage quad `index` of the prop's model in model space (four corners);
  // empty: none.
  bool (*usageQuad)(const CPropAnim* prop, int32_t index, CVector corners[4]) = nullptr;
  // Drawn with changed render states while set.
  bool (*definitionFlag)(int32_t modelIndex) = nullptr;
};
void SetPropAnimDataHooks(const PropAnimDataHooks& hooks);
const PropAnimDataHooks& GetPropAnimDataHooks();

// The animated model (`anim`; not built). Empty: no track, no damage
// animation, parts stay unattached (handle 0).
struct PropAnimAnimationHooks {
  bool (*modelHasTrack)(const CPropAnim* prop) = nullptr;
  void (*playDamageAnimation)(CPropAnim* prop, int32_t stage) = nullptr;
  int32_t (*attachPart)(CPropAnim* prop, PropPart* part) = nullptr;
  void (*detachPart)(CPropAnim* prop, PropPart* part) = nullptr;
  // A door's hinge: joint 1 of its animated hierarchy (10 for "CarnCurt").
  // Empty: the prop's position.
  bool (*doorHinge)(const CPropAnim* door, CVector* out) = nullptr;
};
void SetPropAnimAnimationHooks(const PropAnimAnimationHooks& hooks);
const PropAnimAnimationHooks& GetPropAnimAnimationHooks();

// Effects and pickups (`fx`, `gameplay`; not built). Empty: the prop-anim
// model record spawns them.
struct PropAnimEffectHooks {
  int32_t (*spawnStageEffects)(CPropAnim* prop, int32_t kind, const CVector& at) = nullptr;
  void (*spawnDamagePickup)(CPropAnim* prop) = nullptr;
  // The doorway effect where a closing door removed a car. Empty: none.
  void (*doorwayEffect)(const CVector& at) = nullptr;
};
void SetPropAnimEffectHooks(const PropAnimEffectHooks& hooks);
const PropAnimEffectHooks& GetPropAnimEffectHooks();

// Scripts (`script`; not built). Empty: no event is raised.
struct PropAnimScriptHooks {
  void (*raiseScriptEvent)(CPropAnim* prop, int32_t flagIndex) = nullptr;
  void (*raiseDestroyedEvent)(CPropAnim* prop) = nullptr;
  // A door opened or closed.
  void (*raiseDoorEvent)(CPropAnim* door, bool opened) = nullptr;
};
void SetPropAnimScriptHooks(const PropAnimScriptHooks& hooks);
const PropAnimScriptHooks& GetPropAnimScriptHooks();

// Placement (`world/region`, InstallPlacementHooks): the prop model a trigger
// names. Empty: -1, none.
struct PropAnimPlacementHooks {
  int32_t (*triggerPropModel)(const Trigger* trigger) = nullptr;
};
void SetPropAnimPlacementHooks(const PropAnimPlacementHooks& hooks);
const PropAnimPlacementHooks& GetPropAnimPlacementHooks();

// The areas (`world/region`, InstallAreaTransitionHooks): the current area
// and the secondary visible area, a door the player pushes handed to the area
// transitions (false while one runs), and whether a door leads to an exterior
// area. Empty current area: props draw in every area; empty secondary area:
// -1, none; the rest empty: no.
struct PropAnimAreaHooks {
  int32_t (*currentArea)() = nullptr;
  int32_t (*secondaryVisibleArea)() = nullptr;
  bool (*takeDoor)(CPropAnim* door) = nullptr;
  bool (*doorLeadsOutside)(const CPropAnim* door) = nullptr;
};
void SetPropAnimAreaHooks(const PropAnimAreaHooks& hooks);
const PropAnimAreaHooks& GetPropAnimAreaHooks();

// The screen effects (`render`; not built): whether screen props are active
// (empty: no), the start record of the prop's trigger (empty: none), a tag
// stored past its prop, screen registration and the dorm TV's screen (empty:
// nothing).
struct PropAnimScreenHooks {
  bool (*screenEffectsActive)() = nullptr;
  bool (*screenStart)(const CPropAnim* prop, PropScreenStart* out) = nullptr;
  void (*storeTag)(const CPropAnim* prop, const PropStoredTag& tag) = nullptr;
  void (*registerScreenProp)(CPropAnim* prop) = nullptr;
  void (*updateDormTVScreen)(CPropAnim* prop) = nullptr;
};
void SetPropAnimScreenHooks(const PropAnimScreenHooks& hooks);
const PropAnimScreenHooks& GetPropAnimScreenHooks();

// Weapon models a prop names (`weapons`; not built): requested (true once
// loaded; empty: never), registered with the weapon layer, released with the
// prop.
struct PropAnimWeaponHooks {
  bool (*requestWeaponModels)(HashID weapon) = nullptr;
  void (*registerWeapon)(CPropAnim* prop, HashID weapon) = nullptr;
  void (*releaseWeaponModels)(HashID weapon) = nullptr;
};
void SetPropAnimWeaponHooks(const PropAnimWeaponHooks& hooks);
const PropAnimWeaponHooks& GetPropAnimWeaponHooks();

// Peds (`peds`; not built): the ped side of taking a prop (its used prop, the
// mover's prop model, the using-prop flag), what a ped holds (empty:
// nothing), the prop's ped users stopped and the prop forgotten by peds
// (empty: nothing).
struct PropAnimPedHooks {
  void (*pedTakesProp)(CEntity* ped, CPropAnim* prop) = nullptr;
  CEntity* (*pedUsedProp)(const CPed* ped) = nullptr;
  CEntity* (*pedGrabbedEntity)(const CPed* ped) = nullptr;
  CEntity* (*pedTargetEntity)(const CPed* ped) = nullptr;
  CEntity* (*pedVehicle)(const CPed* ped) = nullptr;
  void (*stopPedUsers)(CPropAnim* prop, bool onlyMine) = nullptr;
  void (*forgetProp)(CPropAnim* prop) = nullptr;
};
void SetPropAnimPedHooks(const PropAnimPedHooks& hooks);
const PropAnimPedHooks& GetPropAnimPedHooks();

// The path network (`ai`; not built): a door prop's walkable state. Empty:
// nothing.
struct PropAnimPathHooks {
  void (*setPathable)(CPropAnim* prop, bool pathable) = nullptr;
};
void SetPropAnimPathHooks(const PropAnimPathHooks& hooks);
const PropAnimPathHooks& GetPropAnimPathHooks();

class CPropAnim : public CEntity {
 public:
  uint16_t hitPointOverride = 0;  // 0: the model's
  uint16_t minimumDamage = 0;     // 0: none
  float lastHitTime = 1.0e11f;    // seconds of game time of the last stage hit
  ActionController* controller = nullptr;
  int32_t propFlags[kPropFlagCount] = {};
  PedActionState lastHit;  // Attacker is a registered safe reference
  HashID lastHitWeaponName = 0;
  uint8_t lastHitSide = 0;  // 1 front, 2 back
  float lastHitAmount = 0.0f;
  ActionNode* bank = nullptr;
  int16_t treeIndex = -1;
  CEntity* user = nullptr;  // registered safe reference
  CEntity* responsible = nullptr;
  Trigger* trigger = nullptr;
  int32_t soundHandle = 0;
  uint8_t visibleArea = 1;
  uint8_t railIndex = 0;  // 1-based; 0 none
  int16_t stageDamage = 0;
  float fadeTimer = -1.0f;
  float fadeRate = 0.0f;
  int16_t alpha = 255;
  float doorClosingSpeed = 0.0f;
  float tagProgress = 0.0f;
  uint8_t pulseOn = 0;
  float pulseValue = 1.0f;
  uint8_t pulseRising = 0;
  float pulseColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  int32_t stage = 0;  // damage stages passed
  int32_t effectAttachKey = -1;
  int32_t effectAttachValue = -1;
  PropPart* parts = nullptr;
  int32_t partCapacity = 0;
  int32_t partCount = 0;
  void* attachedModel = nullptr;
  int32_t attachedModelKey = 0;
  AM_RenObj model;
  PropUsage usage;
  uint32_t butesValue = 0;
  uint8_t treeReferenceHeld = 0;
  CEntity* doorPushTarget = nullptr;
  float openAmount = 0.0f;
  int16_t doorIndicatorAlpha = 0;
  uint8_t deferredSwap = 0;
  uint8_t leadsOutside = 255;
  uint8_t pathObstacle = 0;
  const void* spawner = nullptr;

  CPropAnim(int32_t modelIndex, Trigger* trigger);
  ~CPropAnim() override;

  // The prop-anim pool; null when it is full.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  // --- Virtual slots ------------------------------------------------------------------
  using CEntity::ApplyDamage;
  bool ApplyDamage(const EntityDamage& hit) override;
  void* GetActionContext() override;
  void Render() override;
  void SetupLighting() override {}
  bool IsDestroyed() const override { return propFlags[kPropDestroyed] != 0; }
  bool IsDestructible() const override;
  float GetDestructionThreshold() const override;
  bool IsPathObstacle() const override;

  // --- Flags --------------------------------------------------------------------------------
  // False (logged) for an index outside 0..22.
  bool SetPropFlag(int32_t index, int32_t value);
  int32_t GetPropFlag(int32_t index) const;
  bool IsOpen() const { return propFlags[kPropOpen] != 0; }
  void SetOpen(bool on) { propFlags[kPropOpen] = on ? 1 : 0; }
  bool IsLocked() const { return propFlags[kPropLocked] != 0; }
  bool IsDoorModel() const;
  void SetLocked(bool on) { propFlags[kPropLocked] = on ? 1 : 0; }

  // --- Action tree --------------------------------------------------------------------------
  ActionContext* BindActionContext();
  void PlayActionNode(ActionNode* node);
  void SetupActionTree();
  void ReleaseActionTree();
  void SetActionNodeBank(ActionNode* newBank, int32_t newTreeIndex);
  void StopPedUsers(bool onlyMine);
  // Keeps a fully tagged tag location's tag with the screen effects.
  void StoreTag(bool force);
  // Stops the peds playing the tree, drops its streaming item and its models'
  // bindings; nothing when the tree is not loaded.
  void UnloadActionTree();
  bool IsScreenProp() const;
  // The entity a sync track follows for a ped (its used prop, grabbed entity
  // or vehicle), else `own`.
  static CEntity* GetSyncEntity(const CPed* ped, CEntity* own);
  void Reset();
  void ResetFull();

  // --- Per frame ---------------------------------------------------------------------------
  void ProcessNearCamera(float stepSeconds);
  // The ambient sound of the model's object-data record, as objects have it.
  void UpdateAmbientSound();
  void ReleaseSoundBank();
  void Update(float dt);
  void UpdateFade(float dt);
  void UpdateWeaponModels();
  // The save point's and the pillow's pulsing highlight.
  void QueueUseHighlight();

  // --- Users and usage ----------------------------------------------------------------------
  void AddUser(CEntity* ped, bool isPlayer);
  void RemoveUser(CEntity* ped);
  bool CanUse(const CEntity* ped, int32_t mode, bool isPlayer) const;
  bool Use(CEntity* ped, int32_t mode, bool isPlayer);

  // --- Damage and health -------------------------------------------------------------------
  // Returns the effects spawned for a hit that did not destroy the prop.
  int32_t ApplyDamageStage(const CVector& point, float amount, CEntity* attacker);
  float GetHealth() const;
  void SetTagProgress(float value);
  // Adds the prop to, or takes it off, the walkable-mesh obstacle list.
  void SetPathObstacle(bool on);

  // --- Parts --------------------------------------------------------------------------------
  int32_t AddPart(HashID key, CEntity* entity, int32_t value);
  // -1 when no part has that key.
  int32_t RemovePartByKey(HashID key);

  static bool IsValidPointer(const CEntity* pointer);
  // The prop's attributes: the data records', else its model's Butes; false
  // when it has none.
  bool AttributesOf(PropAttributes& out) const;

 private:
  bool DamageStagesOf(PropDamageStages& out) const;
  void Destroy(CEntity* attacker);
};

// Builds a prop from the trigger (its prop model unless `modelOverride` is
// not -1). Null without a model or with the pool full; the trigger is then
// untouched.
CEntity* CreatePropAnimFromTrigger(Trigger* trigger, int32_t userAllowed, int32_t modelOverride,
                                   uint32_t creationValue);
// Builds a prop from a model, a frame transform and a spawner. Null when the
// pool is full (the trigger untouched).
CEntity* CreatePropAnim(int32_t modelIndex, uint8_t areaCode, const CMatrix& transform,
                        uint32_t creationValue, Trigger* trigger, uint8_t pathObstacle,
                        const void* spawner);
bool IsValidPropAnimPointer(const CEntity* pointer);
// The prop of an action context: its ped's used prop, else the ped's grabbed
// or target entity when that is a prop-anim, else the context's own object.
CPropAnim* GetActionContextPropAnim(const ActionContext* context);

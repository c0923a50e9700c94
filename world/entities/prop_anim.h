#pragma once
// The animated, usable and breakable world prop: doors, lockers, vending
// machines, signs, screens, tag locations, damageable props and rides. Each
// runs its own action tree through an action controller and carries an
// animated-model instance; both live in subsystems above the world and are
// reached through their services.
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
struct TriggerRecord;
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

// A prop-anim hung on one of another's sockets, its model carried by the
// holder's model.
constexpr int32_t kHungPropAnimSlots = 4;
struct HungPropAnim {
  CEntity* prop = nullptr;  // a prop-anim; registered safe reference
  int32_t socket = -1;      // the holder's socket index
};

// A screen prop's start as the screen effects keep it for its trigger: the
// node to play (found again by its stored path; null when the tree no longer
// holds it), the tree it belongs to and the value its first matching track
// takes.
struct PropScreenStart {
  ActionNode* node = nullptr;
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
  // The pulse's bytes sit here, beside the side, where the record has room.
  uint8_t pulseOn = 0;
  uint8_t pulseRising = 0;
  float lastHitAmount = 0.0f;
  ActionNode* bank = nullptr;
  int16_t treeIndex = -1;
  // Beside the tree index, where the record had room.
  uint8_t deferredSwap = 0;
  uint8_t leadsOutside = 255;
  uint8_t pathObstacle = 0;
  // Set by scripts: aiming by sight passes the prop over.
  uint8_t notVisuallyTargetable = 0;
  CEntity* user = nullptr;  // registered safe reference
  // The ped the prop belongs to: other AI peds leave it be. Registered safe reference.
  CEntity* owner = nullptr;
  CEntity* responsible = nullptr;
  TriggerRecord* trigger = nullptr;
  int32_t soundHandle = 0;
  uint8_t visibleArea = 1;
  uint8_t railIndex = 0;  // 1-based; 0 none
  int16_t stageDamage = 0;
  float fadeTimer = -1.0f;
  float fadeRate = 0.0f;
  int16_t alpha = 255;
  float doorClosingSpeed = 0.0f;
  float tagProgress = 0.0f;
  float pulseValue = 1.0f;
  float pulseColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  int32_t stage = 0;  // damage stages passed
  int32_t effectAttachKey = -1;
  int32_t effectAttachValue = -1;
  // Set while a track animates or sweeps the prop; the tracks keep and restore it.
  int32_t animFlag = 0;
  PropPart* parts = nullptr;
  int32_t partCapacity = 0;
  int32_t partCount = 0;
  // kHungPropAnimSlots slots in the game heap from the first hanging on; null before.
  HungPropAnim* hung = nullptr;
  int32_t attachedModelKey = 0;
  // Set by scripts: the negation of "may be locked on to".
  int32_t targetLock = 0;
  AM_RenObj model;
  PropUsage usage;
  uint32_t butesValue = 0;
  uint8_t treeReferenceHeld = 0;
  CEntity* doorPushTarget = nullptr;
  float openAmount = 0.0f;
  int16_t doorIndicatorAlpha = 0;
  const void* spawner = nullptr;
  // The node a ped plays to use the prop; null when none was set.
  ActionNode* interactionNode = nullptr;

  CPropAnim(int32_t modelIndex, TriggerRecord* trigger);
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
  // Stops the controller and forgets the last hit; a hiding container that
  // was reserved also gives back its use of its animation group.
  void ResetActionState();
  // Gives back one use of the model's animation group; nothing without one.
  void ReleaseAnimGroupUse();
  // Drops the reference the prop holds on its streamed tree, unless it is a
  // hiding container's.
  void DropTreeReference();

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
  // Hangs `child` on the parent's socket in its next free slot; false (logged)
  // without both models or a free slot.
  static bool AttachPropAnim(CPropAnim* parent, int32_t parentSocket, CPropAnim* child,
                             int32_t childSocket);
  // Takes the prop-anim hung at that socket off and destroys it; none there:
  // nothing happens.
  static void RemoveAttachedPropAnim(CPropAnim* prop, int32_t parentSocket);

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
CEntity* CreatePropAnimFromTrigger(TriggerRecord* trigger, int32_t userAllowed,
                                   int32_t modelOverride, uint32_t creationValue);
// Builds a prop from a model, a frame transform and a spawner. Null when the
// pool is full (the trigger untouched).
CEntity* CreatePropAnim(int32_t modelIndex, uint8_t areaCode, const CMatrix& transform,
                        uint32_t creationValue, TriggerRecord* trigger, uint8_t pathObstacle,
                        const void* spawner);
bool IsValidPropAnimPointer(const CEntity* pointer);
// The animation flag word of a prop-anim (its own) or of a ped (the ped service's); null for
// other entities.
int32_t* EntityAnimFlagOf(CEntity* entity);
// The prop of an action context: its ped's used prop, else the ped's grabbed
// or target entity when that is a prop-anim, else the context's own object.
CPropAnim* GetActionContextPropAnim(const ActionContext* context);
// Gives the prop to the ped (null: to no one).
void SetPropOwner(CPropAnim* prop, CEntity* ped);

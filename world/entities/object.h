#pragma once
// The physical prop of the world: crates, bins, bottles, signs, balls and the
// pieces scripts create. Its model's object-data record says how it breaks,
// which effects and sounds it makes and what it drops.
#include <cstddef>
#include <cstdint>

#include "app/core/matrix.h"
#include "world/entities/physical.h"

class CDummy;
struct CObjectDataRecord;

// Creator kinds.
enum ObjectCreator : uint8_t {
  kObjectCreatorNone = 0,
  kObjectCreatorWorld = 1,
  kObjectCreatorMission = 2,
  kObjectCreatorTemporary = 3,
  kObjectCreatorCutscene = 4,
  kObjectCreatorOther = 5,
};

// Object flags.
constexpr uint8_t kObjectPickup = 0x01;
constexpr uint8_t kObjectWeaponModel = 0x10;
constexpr uint8_t kObjectSoundBankLoaded = 0x20;
constexpr uint8_t kObjectUnbreakable = 0x40;
constexpr uint8_t kObjectKept = 0x80;

constexpr uint8_t kObjectKindBall = 7;

// Statistics counted when the player breaks things.
enum ObjectStat : int32_t {
  kStatGlassBroken = 20,
  kStatPlantsBroken = 21,
  kStatBinsBroken = 26,
  kStatCratesBroken = 27,
};
constexpr int32_t kStimulusPropHit = 2;

// Rolling friction of a thrown ball.
struct BallFriction {
  float slowLimit = 0.05f;
  float stopLimit = 0.005f;
  float slowFactor = 0.9f;
  float fastFactor = 0.98f;
};

// What objects ask of the subsystems above the world: one table per owner,
// each filled wholly by its owner's install function. An empty table means
// its owner is not built; each member says what its empty answer is.

// The weapons (`weapons`; not built): whether the player's current weapon
// may break weapon-only objects. Empty: it may not.
struct ObjectWeaponHooks {
  bool (*playerWeaponCanBreak)() = nullptr;
};
void SetObjectWeaponHooks(const ObjectWeaponHooks& hooks);
const ObjectWeaponHooks& GetObjectWeaponHooks();

// The effects (`fx`; not built). Empty: no effect.
struct ObjectEffectHooks {
  void (*playEffect)(uint16_t effect, const CVector& at) = nullptr;
};
void SetObjectEffectHooks(const ObjectEffectHooks& hooks);
const ObjectEffectHooks& GetObjectEffectHooks();

// Audio banks, sounds and emitters (`audio`). Empty: silent, no bank loads
// (so no loop plays), the size class carries no distance.
struct ObjectSoundHooks {
  void (*playSound)(uint32_t sound, const CVector& at, uint8_t sizeClass) = nullptr;
  void (*attachEmitter)(CEntity* object) = nullptr;
  void (*detachEmitter)(CEntity* object) = nullptr;
  bool (*loadBank)(uint16_t bank) = nullptr;
  void (*unloadBank)(uint16_t bank) = nullptr;
  bool (*isBankLoaded)(uint16_t bank) = nullptr;
  bool (*isBankShared)(uint16_t bank) = nullptr;
  int32_t (*playLoop)(uint32_t sound, const CVector& at, uint8_t sizeClass,
                      int32_t cutOff) = nullptr;
  void (*stopSound)(int32_t handle) = nullptr;
  // False once the sound behind a handle has been released (it ended or was
  // stopped), so the owner may start it again.
  bool (*isSoundPlaying)(int32_t handle) = nullptr;
  float (*sizeClassMaxDistance)(uint8_t sizeClass) = nullptr;
  void (*updateStream)(uint32_t nameHash, float distanceSquared, const CVector& at, float volume,
                       uint8_t sizeClass) = nullptr;
};
void SetObjectSoundHooks(const ObjectSoundHooks& hooks);
const ObjectSoundHooks& GetObjectSoundHooks();

// Pickups, collectibles and statistics (`gameplay`; not built). Empty: no
// pickups drop or hide, collectibles stay as they are, nothing is counted.
struct ObjectGameplayHooks {
  void (*dropPickups)(void* list, const CVector& at) = nullptr;
  // Marks the collectible collected when it is in a collectable state.
  void (*collectCollectible)(int32_t id) = nullptr;
  // Removes the pickup of a collectible not yet taken.
  void (*removeCollectible)(int32_t id) = nullptr;
  bool (*hidePickups)() = nullptr;
  void (*incrementStat)(int32_t stat, float amount) = nullptr;
};
void SetObjectGameplayHooks(const ObjectGameplayHooks& hooks);
const ObjectGameplayHooks& GetObjectGameplayHooks();

// AI stimuli (`ai`; not built). Empty: none is sent.
struct ObjectAIHooks {
  void (*broadcastStimulus)(CEntity* source, int32_t type, CEntity* target) = nullptr;
};
void SetObjectAIHooks(const ObjectAIHooks& hooks);
const ObjectAIHooks& GetObjectAIHooks();

// Peds (`peds`; not built): the entity answerable for an attacker's damage
// (empty: the attacker) and whether the player rides a vehicle above the
// object's level (empty: no).
struct ObjectPedHooks {
  CEntity* (*responsibleOf)(CEntity* attacker) = nullptr;
  bool (*playerInVehicleAboveLevel)() = nullptr;
};
void SetObjectPedHooks(const ObjectPedHooks& hooks);
const ObjectPedHooks& GetObjectPedHooks();

// The camera (`camera`; not built): its direction. Empty: none.
struct ObjectCameraHooks {
  bool (*cameraDirection)(CVector* out) = nullptr;
};
void SetObjectCameraHooks(const ObjectCameraHooks& hooks);
const ObjectCameraHooks& GetObjectCameraHooks();

// Scripts (`script`; not built). Empty: no event.
struct ObjectScriptHooks {
  void (*raiseBrokenEvent)(CEntity* object) = nullptr;
};
void SetObjectScriptHooks(const ObjectScriptHooks& hooks);
const ObjectScriptHooks& GetObjectScriptHooks();

// The radar (`hud`; not built). Empty: no blip to remove.
struct ObjectRadarHooks {
  void (*removeBlips)(int32_t kind, int32_t index) = nullptr;
};
void SetObjectRadarHooks(const ObjectRadarHooks& hooks);
const ObjectRadarHooks& GetObjectRadarHooks();

// The prop-anim's action tree (`acttree/controller`,
// InstallObjectPropHooks): usable props tied to a broken model play the path
// on the nearest prop. Empty: nothing plays.
struct ObjectPropHooks {
  void (*notifyUsableProp)(CEntity* prop, const char* path) = nullptr;
};
void SetObjectPropHooks(const ObjectPropHooks& hooks);
const ObjectPropHooks& GetObjectPropHooks();

// Streaming of linked models (`world/streaming`; not filled, so the run
// does not stream them yet). Empty: nothing is requested.
struct ObjectStreamingHooks {
  bool (*isModelLoadedOrRequested)(int32_t model) = nullptr;
  void (*requestModel)(int32_t model) = nullptr;
};
void SetObjectStreamingHooks(const ObjectStreamingHooks& hooks);
const ObjectStreamingHooks& GetObjectStreamingHooks();

// The dodgeball game (`minigames`; not built): whether a game runs (empty:
// no), whether the ball is held (empty: no), the ball's friction set (empty:
// the built-in one).
struct ObjectDodgeballHooks {
  bool (*dodgeballRunning)() = nullptr;
  bool (*ballHeld)(const CEntity* ball) = nullptr;
  bool (*ballFriction)(const CEntity* ball, BallFriction* out) = nullptr;
};
void SetObjectDodgeballHooks(const ObjectDodgeballHooks& hooks);
const ObjectDodgeballHooks& GetObjectDodgeballHooks();

class CObject : public CPhysical {
 public:
  uint32_t reserved = 0;
  uint8_t creatorKind = kObjectCreatorNone;
  uint8_t objectFlags = 0;
  uint8_t objectKind = 0;
  int32_t soundHandle = 0;  // 0: none
  float scales[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  int16_t threshold = 0;
  CEntity* responsible = nullptr;
  int32_t collectibleId = 0;
  int32_t projectileSlot = -1;
  const CObjectDataRecord* record = nullptr;
  CMatrix spawnMatrix;

  CObject();
  CObject(int32_t modelIndex, bool createRwObject);
  explicit CObject(CDummy* dummy);
  ~CObject() override;

  // The object pool (overflow pools included); null when full.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  void Init();

  // --- Virtual slots ------------------------------------------------------------------
  void SetIsStatic(bool on) override;
  void ProcessControl() override;
  void ProcessCollision(int32_t pass) override;
  void Teleport(float x, float y, float z) override;
  using CEntity::ApplyDamage;
  bool ApplyDamage(const EntityDamage& hit) override;
  void Render() override;
  bool IsDestroyed() const override;
  bool IsDestructible() const override;
  float GetDestructionThreshold() const override { return threshold; }

  void Break(bool silent);
  void UpdateAmbientSound(float distanceSquared);
  void UpdateLinkedModel();
  bool IsUnbreakable() const { return (objectFlags & kObjectUnbreakable) != 0; }

  static void NotifyUsableProp(CObject* object, int32_t model, const char* path);
  static void ProcessAll();
  static void ReleaseAllSounds();
  static void DeleteTemporaryObjects();
  static void DeleteMissionObjects();
  // Temporary objects (creator kind 3) within the 3D radius leave the world
  // and are deleted.
  static void DeleteTemporaryObjectsInRange(const CVector& centre, float radius);
  static bool IsRemovable(const CObject* object);
  static uint32_t GetAttributeKey(const CObject* object);
  // A valid object or projectile that is in the world.
  static bool IsInWorld(const CEntity* entity);
  // The slot in the object pool, or past it in the overflow chain; -1 when
  // the object lives in none of them.
  static int32_t GetPoolIndex(const CObject* object);
  static uint32_t s_frameCounter;
  static uint32_t s_brokenCount;  // objects broken since the last reset
  static void ResetState();
  static uint64_t HashState(uint64_t h);
};

bool IsValidObjectPointer(const CEntity* pointer);

// Where an entity keeps its ambient sound: the bank-loaded flag, the loop's
// handle, the point the loop plays at (null: the entity's position), and
// whether the player's high vehicle widens the radii.
struct AmbientSoundSlot {
  bool* bankLoaded = nullptr;
  int32_t* handle = nullptr;
  const CVector* soundAt = nullptr;
  bool vehicleRule = false;
};
// The ambient sound of an entity with an object-data record, at squared
// distance d2 from the player: its stream, its bank by radius and its loop by
// the size class's audible distance.
void UpdateAmbientSoundOf(const CEntity* entity, const CObjectDataRecord* record, float d2,
                          const AmbientSoundSlot& slot);

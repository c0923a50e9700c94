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

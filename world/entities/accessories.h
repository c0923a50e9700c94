#pragma once
// Accessories: small physical objects peds wear (hats, bags, helmets). The
// pair table says which ped model gets which accessory on which sockets; a
// ped rolls its pairs when it is made, a hit may knock accessories off, and
// a dropped one falls, rests on the ground and is deleted later, out of the
// camera's way.
#include <cstddef>
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/text_archive.h"
#include "world/entities/physical.h"

struct AM_RenObj;
class CAccessory;
class CPedAccessoryContainer;

constexpr int32_t kAccessoryPairCapacity = 100;
constexpr int32_t kAccessorySocketNameCapacity = 50;
constexpr int32_t kAccessorySocketNameLength = 16;
constexpr int32_t kLiveAccessoryCapacity = 48;

constexpr uint8_t kAccessoryWinterOnly = 0x01;
constexpr uint8_t kAccessoryAllSeasons = 0x02;

struct AccessoryPedPair {
  int32_t pedModel = -1;
  int32_t accessoryModel = -1;
  HashID pedNameKey = 0;
  HashID accessoryNameKey = 0;
  uint16_t pedSocket = 0;
  uint16_t accessorySocket = 0;
  uint8_t probability = 0;
  uint8_t seasonFlags = 0;
};

// Reads one "AccessoryPedPair" object of the pairs file.
class AccessoryPedPairLoader : public IArchivable {
 public:
  explicit AccessoryPedPairLoader(AccessoryPedPair* pair) : pair_(pair) {}
  void Load(Archive& archive) override;
  void Save(Archive&) override {}

 private:
  AccessoryPedPair* pair_;
};

// Socket names shared with the weapon accessory pairs.
class AccessorySocketNames {
 public:
  // The index of an equal name, else of a new entry; -1 (logged) when the
  // table is full or the name is null.
  static int32_t AddName(const char* name);
  // Null for an index outside the used entries.
  static const char* GetName(int32_t index);
  static int32_t GetCount();
  static void Clear();
};

class CAccessory : public CPhysical {
 public:
  int32_t accessoryModel = -1;
  uint32_t attachment = 0;
  AM_RenObj* ownerAmModel = nullptr;
  int32_t ownerSocket = -1;
  int32_t accessorySocketName = -1;
  CEntity* owner = nullptr;
  float droppedTime = -1.0f;
  const AccessoryPedPair* pairRecord = nullptr;

  CAccessory();
  ~CAccessory() override;

  // Null when the accessory pool is full.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  void SetupLighting() override {}

  void Setup(int32_t model, int32_t accessorySocket, AM_RenObj* ownerModel, int32_t socket,
             CEntity* ownerPed);
  void AttachToOwner();
  void Detach();
  void ReleaseModel();
  void RemoveFromWorldIfOwnerless();
  void Drop();
  void RestOnGround();
  CVector GetRootPosition() const;
  float TimeSinceDropped() const;
  void SetTurnSpeed(float x, float y, float z) { turnSpeed = CVector(x, y, z); }
};

// A ped's two accessory slots.
class CPedAccessoryContainer {
 public:
  CAccessory* slots[2] = {};

  // Null when the container pool is full.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  // The slot taken, 2 when full.
  int32_t AddAccessory(CAccessory* accessory);
  bool HasFreeSlot() const { return !slots[0] || !slots[1]; }
  int32_t Count() const { return (slots[0] ? 1 : 0) + (slots[1] ? 1 : 0); }
  CAccessory* GetAccessory(int32_t i) const { return i >= 0 && i < 2 ? slots[i] : nullptr; }
  void PreRenderAll();
  void RenderAll();
  void SetAlphaAll(uint8_t alpha);
  void ReleaseAll();
  void KnockOff(float chance);
};

class CAccessoryManager {
 public:
  static void LoadPairs(const char* fileName);
  // Game initialise and restart: the models of the pairs are requested.
  static void Initialise();
  static void RequestAccessoryModels();
  static void GiveAccessories(CEntity* ped);
  static int32_t AttachAccessory(CEntity* ped, int32_t model, int32_t pedSocket,
                                 int32_t accessorySocket, const AccessoryPedPair* record);
  static void RemoveAccessory(CAccessory* accessory);
  static void Update();
  static void PreRenderDropped();
  static bool IsLive(const CEntity* entity);
  static void RemoveDropped();
  static void ShutDown();

  static void SetAllowBikeHelmet(bool on);
  static int32_t GetPairCount();
  static AccessoryPedPair* GetPair(int32_t i);
  // Appends a pair; false when the table is full.
  static bool AddPair(const AccessoryPedPair& pair);
  static int32_t GetLiveCount();
  static CAccessory* GetLive(int32_t i);

  static void ResetState();
};

#pragma once
// The items lying in the world that peds can pick up: weapons, ammunition,
// health, special points and inventory items. One global table of 300
// records; the object that shows a pickup exists only while the player is
// within 40 units. Main thread only.
#include <cstdint>

#include "app/core/vector.h"
#include "services/pickup_facts.h"

class CEntity;
class CObject;
struct PickupListButes;
class CPed;

// Item types a model's object settings give.
enum PickupType : int32_t {
  kPickupWeapon = 0,
  kPickupAmmo = 1,
  kPickupMissionItem = 2,
  kPickupGift = 3,
  kPickupSpecialItem = 4,
  kPickupHealthUp = 5,
  kPickupSpecialUp = 6,
  kPickupSpeedUp = 7,
};

// Record flags.
constexpr uint8_t kPickupRespawns = 0x01;
constexpr uint8_t kPickupHasInstance = 0x02;
constexpr uint8_t kPickupFalling = 0x04;
constexpr uint8_t kPickupInUse = 0x08;
constexpr uint8_t kPickupWorldCollectible = 0x10;
constexpr uint8_t kPickupAreaPickup = 0x20;

constexpr int32_t kMaxPickups = 300;
constexpr int32_t kPickupRespawnMemory = 100;
constexpr int32_t kPickupCollectedMemory = 250;
constexpr int32_t kPickupNearbyMax = 20;
constexpr int32_t kPickupNoticeMax = 5;
// The object shows while the player is this close (horizontally).
constexpr float kPickupObjectRange = 40.0f;
// A respawning pickup waits while the player stands this close.
constexpr float kPickupRespawnRange = 10.0f;
// The radius the game update scans around the player each frame.
constexpr float kPickupScanRadius = 0.75f;

struct CPickup {
  int32_t glowEffect = -1;  // the effect proxy's handle, -1 none
  CVector position;
  float heading = 0.0f;
  int32_t owner = -1;  // the script to tell, -1 none
  CObject* object = nullptr;
  PickupSettings settings;
  uint32_t timer = 0;
  float pulsePhase = 0.5f;
  float pulseStep = 0.05f;
  int32_t model = -1;
  int32_t handle = -1;
  int32_t amount = 0;
  int32_t hits = 0;  // a prop put down keeps the hits it took in hand
  uint16_t generation = 1;
  int16_t collectible = -1;
  uint8_t present = 0;
  uint8_t area = 0;
  uint8_t flags = 0;

  bool InUse() const { return (flags & kPickupInUse) != 0; }
};

class CPickups {
 public:
  static void Init();
  // Runs every record in use: objects near the player, expiry, respawn and
  // touch collection.
  static void Update();

  static int32_t CreatePickup(float x, float y, float z, int32_t model,
                              const PickupSettings* settings, bool worldCollectible, int32_t amount,
                              int32_t area, bool areaPickup);
  static int32_t CreatePickupAt(float x, float y, float z, int32_t model, bool falling,
                                const PickupSettings* settings, const CEntity* headingSource,
                                float spread);
  static int32_t CreateAreaPickup(int32_t amount, float x, float y, float z, int32_t model,
                                  const PickupSettings* settings);
  static int32_t CreateFromObject(int32_t collectible, CObject* object);

  static int32_t IndexFromHandle(int32_t handle);
  static CPickup* FindByObject(const CEntity* entity);
  static bool PickupIsPickedUp(int32_t handle);
  static void FindPickupsInArea(float x, float y, float z, float radius, int32_t sort);
  static bool WasCollected(int32_t model, const CVector& position);
  // The found list's pickups (FindPickupsInArea sorted by distance) as the prop conditions read
  // them; how many were written, at most `max`.
  static int32_t FindPickupFacts(const CVector& at, float range, ConditionPickupFacts* out,
                                 int32_t max);
  // The object of a pickup that lies in the world (present); null for none.
  static CObject* LiveObject(int32_t handle);
  static void PickupSetIgnoreRespawnDistance(bool flag) { s_ignoreRespawnDistance = flag; }

  static void Remove(CPickup& record, bool destroyObject, bool consume);
  static void RemovePickup(int32_t handle, bool destroyObject);
  static void RemoveAll();
  static void RemoveAllOfModel(int32_t model);
  // A collectible's object going away takes its pickup along, unless the collectible is taken.
  static void RemoveCollectiblePickup(int32_t collectible);
  // One draw from a weighted pickup list: the chosen model drops at the spot as a falling pickup;
  // the handle, -1 when nothing drops.
  static int32_t DropFromList(const PickupListButes& list, const CVector& at);
  static void SaveRespawn(const CPickup& record);

  static bool Collect(CPickup& record, CPed* collector, bool withSound);
  static bool EnsureObject(CPickup& record);
  static void UpdateObject(CObject* object);

  // The record at a slot (0..299); null outside the table.
  static CPickup* Record(int32_t slot);
  static int32_t NearbyCount() { return s_nearbyCount; }
  static int32_t Nearby(int32_t i) { return i >= 0 && i < s_nearbyCount ? s_nearby[i] : -1; }
  static int32_t NoticeCount() { return s_noticeCount; }
  static uint32_t Identity(int32_t model, const CVector& position);
  // Pickups the player collected since start-up (the summary's count).
  static int32_t CollectedCount() { return s_collectedCount; }
  static uint64_t HashState(uint64_t hash);

 private:
  static void NoticeAdd(CPickup& record);
  static void NoticeRemove(const CPickup& record);
  static void RememberCollected(uint32_t identity);

  static CPickup s_records[kMaxPickups];
  static int32_t s_nearby[kPickupNearbyMax];
  static int32_t s_nearbyCount;
  static int32_t s_notice[kPickupNoticeMax];
  static int32_t s_noticeCount;
  static bool s_ignoreRespawnDistance;
  static int32_t s_collectedCount;
  friend void ResetPickupsState();
};

// The frame's step over the records (the game update's flagged-pickup step).
void UpdateFlaggedPickups();
// Back to program start (the shared default settings too).
void ResetPickupsState();

#pragma once
// Spawners: peds made at fixed spawn locations (a point list's first point,
// with an optional trigger) rather than on the sidewalks. A mission spawner
// feeds a fixed number of attackers, a few alive at a time, while the player
// is in its trigger or while its script keeps it activated; an ambient
// spawner supplies ambient peds in its periods of the day. Scripts own them
// and see them as light user data, looked up in the list before any use.
// Locations and live peds are held as safe references, so a ped that goes
// frees its place with no call from the ped. Main thread only.
#include <cstdint>

#include "ai/objectives/movement_objectives.h"
#include "app/core/name_hash.h"
#include "app/core/vector.h"
#include "world/entities/safe_ref.h"
#include "world/models/model_number_lists.h"

class CPed;
class CSpawner;
class Trigger;

constexpr int32_t kMaxSpawners = 40;
constexpr int32_t kMaxSpawnLocations = 40;
constexpr int32_t kMaxSpawnPeriods = 10;
constexpr int32_t kMaxSpawnerLivePeds = 40;

class CSpawnLocation {
 public:
  virtual ~CSpawnLocation() = default;

  CSpawner* spawner = nullptr;
  int32_t pointList = -1;  // index into the point-list pool
  HashID trigger = 0;      // name key, 0 for none
  SafeEntityRef currentPed;

  // The point list's first point and its heading in degrees; false once the
  // list is gone.
  bool GetPoint(CVector& at, float& headingDegrees) const;
  Trigger* GetTrigger() const;
  CPed* GetCurrentPed() const;
};

class CMissionSpawnLocation : public CSpawnLocation {
 public:
  // Nothing fills the vehicle list; the ped list's use counts are how many
  // peds of each model the location has made.
  CVehicleModelsInfo vehicleModels;
  CPedModelsInfo pedModels;
};

class CSpawner {
 public:
  static constexpr uint8_t kFemales = 0x01;
  static constexpr uint8_t kMales = 0x02;
  static constexpr uint8_t kDisabled = 0x04;

  CSpawner(int32_t startDelayMs, int32_t intervalMs, int32_t ownerScript);
  virtual ~CSpawner();
  virtual void OnPedRemoved(const CPed* ped);
  // Null when the spawner holds its 40 locations already.
  virtual CSpawnLocation* AddSpawnLocation(int32_t pointList, int32_t triggerIndex);
  virtual void OnSpawned(CPed* ped);
  virtual bool CanUseLocation(const CSpawnLocation& location) const;
  virtual bool IsMission() const { return false; }

  // From a random start, cycling once, the first usable location; -1 none.
  int32_t PickFreeLocation() const;
  // A triggered location's ped keeps it only while inside the trigger.
  void RefreshLocations();
  // Makes a ped of the model at the location; null when it cannot yet.
  CPed* SpawnAt(CSpawnLocation& location, int32_t model);
  int32_t IndexOf(const CSpawnLocation* location) const;
  void SetSexGeneration(bool females, bool males);

  int32_t startDelay = 0;
  int32_t interval = 0;
  int32_t nextTime = -1;
  int32_t owner = -2;
  uint8_t flags = kFemales | kMales;
  CSpawnLocation* locations[kMaxSpawnLocations] = {};
  int32_t locationCount = 0;

 protected:
  virtual CSpawnLocation* MakeLocation() const;
};

class CMissionSpawner : public CSpawner {
 public:
  static constexpr uint8_t kActivated = 0x01;
  static constexpr uint8_t kAttackMode3 = 0x02;

  CMissionSpawner(int32_t total, int32_t maxAlive, HashID trigger, int32_t startDelayMs,
                  int32_t intervalMs, int32_t ownerScript);
  // Every ped it made that is still alive goes with it.
  ~CMissionSpawner() override;
  void OnPedRemoved(const CPed* ped) override;
  void OnSpawned(CPed* ped) override;
  bool IsMission() const override { return true; }

  void Step();
  bool IsActive() const;
  // Peds made so far: the locations' use totals.
  int32_t CreatedCount() const;
  int32_t LiveCount() const { return liveCount; }
  CPed* LivePed(int32_t i) const;
  bool IsExhausted() const;
  void SetExhausted();
  void SetAttackTarget(CPed* ped, bool mode3);
  // A ped that died or went leaves the live list.
  void DropGonePeds();

  uint8_t total = 0;
  uint8_t maxAlive = 0;
  HashID trigger = 0;
  SafeEntityRef attackTarget;
  uint8_t missionFlags = 0;
  ObjectiveCallbackSlot callback;
  SafeEntityRef live[kMaxSpawnerLivePeds];
  int32_t liveCount = 0;

 protected:
  CSpawnLocation* MakeLocation() const override;

 private:
  void RemoveLive(int32_t i);
};

struct SpawnPeriod {
  int32_t start = 0;  // minute of the day
  int32_t end = 0;
};

class CAmbientSpawner : public CSpawner {
 public:
  static constexpr uint8_t kExclusive = 0x01;
  static constexpr uint8_t kOverride = 0x02;
  static constexpr uint8_t kOverrideValue = 0x04;

  using CSpawner::CSpawner;
  bool CanUseLocation(const CSpawnLocation& location) const override;

  // Appends hour*60+minute lasting `minutes`, wrapping past midnight; false
  // when the ten periods are taken.
  bool AddPeriod(int32_t hour, int32_t minute, int32_t minutes);
  bool IsActive() const;
  // One of the two locations nearest the player (even frames the nearest);
  // null when none is within 2.0 of the player's height; with one, always it.
  CSpawnLocation* NearLocation(const CVector& player, bool second) const;
  void SetExclusive(bool on);
  void SetOverride(bool active);
  void ClearOverride();

  uint8_t ambientFlags = 0;
  SpawnPeriod periods[kMaxSpawnPeriods];
  int32_t periodCount = 0;
};

class CSpawnerList {
 public:
  static void Create();
  // A new game: every spawner goes and the list starts again.
  static void Restart();
  static void Shutdown();
  static bool Exists();
  static void Update();

  // Null when 40 of the kind are listed.
  static CMissionSpawner* AddMissionSpawner(int32_t total, int32_t maxAlive, int32_t triggerIndex,
                                            int32_t startDelayMs, int32_t intervalMs,
                                            int32_t ownerScript);
  static CAmbientSpawner* AddAmbientSpawner(int32_t startDelayMs, int32_t intervalMs,
                                            int32_t ownerScript);
  // The listed spawner at the address, or null.
  static CSpawner* Find(const void* p);
  static CMissionSpawner* FindMission(const void* p);
  static CAmbientSpawner* FindAmbient(const void* p);
  static bool Remove(const void* p);
  static void RemoveScriptSpawners(int32_t ownerScript);
  static void RemoveAll();
  static void SetActiveWithinRadius(const CVector& at, float radius, bool active);
  // The population's spawner attempt: true when a ped was made, or an
  // exclusive spawner's location was found still taken.
  static bool CreateFromAmbientSpawner();

  static int32_t MissionCount();
  static int32_t AmbientCount();
  static CMissionSpawner* MissionAt(int32_t i);
  static CAmbientSpawner* AmbientAt(int32_t i);
  static int32_t MissionIndex();
  static int32_t AmbientIndex();
  // Peds made by every spawner since the list was made.
  static int32_t SpawnedCount();
  static uint64_t Hash(uint64_t h);
};

// The game's calls.
void CreateSpawnerManager();
void RecreateSpawnerManager();
void ReleaseSpawnerManager();
void UpdateSpawners();

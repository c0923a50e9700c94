#pragma once
// Patrol paths: named paths with a patrol type. While one is active (in its
// school periods or its hours) the population keeps one ped of that type on
// it, out of the player's sight, following the path with a radar blip; when
// the path goes inactive or is disabled the ped is let go to wander. Records
// are keyed by the path's name key, so paths of one name share a record;
// each holds its path by pool slot and key, never by pointer, so an unloaded
// path is simply gone.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/vector.h"
#include "world/entities/safe_ref.h"

class CPed;
class Path;

class CPatrolPath {
 public:
  static constexpr int32_t kDefaultFirstPeriodType = 2;
  static constexpr int32_t kDefaultLastPeriodType = 3;

  int32_t pathIndex = -1;
  HashID nameKey = 0;
  SafeEntityRef ped;
  int32_t blip = -1;
  uint8_t released = 0;
  uint8_t scheduleMode = 1;  // 1 by school period types, 0 by hours
  uint8_t visionCone = 1;
  uint8_t disabled = 1;
  int32_t owner = -2;
  int32_t firstPeriodType = kDefaultFirstPeriodType;
  int32_t lastPeriodType = kDefaultLastPeriodType;
  int32_t firstHour = 0;
  int32_t lastHour = 0;
  int32_t followMode = 1;

  // The path while its slot still holds it; null once it is unloaded.
  Path* GetPath() const;
  CPed* GetPed() const;
  bool IsActive() const;
};

class CPatrolPathManager {
 public:
  static constexpr int32_t kMaxRecords = 100;
  static constexpr float kKeepHeightExtra = 2.0f;
  static constexpr float kVisibleRadius = 2.0f;
  static constexpr float kReleasedWanderSpeed = 0.3f;
  static constexpr uint8_t kNoPatrolType = 255;

  static void Initialise();
  static void Reset();
  static void Shutdown();
  static bool Exists();

  static void AddPath(Path* path, int32_t owner);
  static void RemovePath(const Path* path);
  static void RemovePathsOfOwner(int32_t owner);
  static void RemoveAll();
  static void InitPath(const Path* path, int32_t firstPeriodType, int32_t lastPeriodType,
                       int32_t followMode, bool visionCone);
  static void SetHours(const Path* path, int32_t firstHour, int32_t lastHour);
  static void EnablePath(const Path* path);
  static void DisablePath(const Path* path);
  static void EnableAll();
  static void DisableAll();
  static void SetShowVisionCones(bool on);
  static void OnPedDestroyed(const CPed* ped);
  static void Update();

  static CPatrolPath* Find(const Path* path);
  static int32_t GetCount();
  static CPatrolPath* GetRecord(int32_t index);
  static bool IsEnabled();
  static bool ShowsVisionCones();
  // Records whose ped is out patrolling (not yet released).
  static int32_t CountPatrollingPeds();

  // The spawn test of a point against the player, or with `keeping` the
  // looser test that keeps a ped already there.
  static bool PassesSpawnCheck(const CVector& point, bool keeping);

  static uint64_t Hash(uint64_t h);
};

// Lets a patrol's ped go: it follows no path any more and wanders at the
// ambient speed, no longer marked as a patrol ped.
void ReleasePatrolPed(CPed* ped);

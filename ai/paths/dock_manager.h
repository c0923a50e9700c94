#pragma once
// Docks: script-made sets of spots (benches, lockers, doorways) where ambient
// peds go to sit out chosen periods of the day. A docker holds the spots (a
// point list's first point, or an animated prop) and the periods; the dock
// track and the dock conditions ask the manager for a spot that suits a ped.
#include <cstdint>

#include "app/core/vector.h"

class CDocker;
class CEntity;
class CPed;
class CPool;

class CDockLocation {
 public:
  int32_t pointList = -1;  // index into the point-list pool; -1 none
  int32_t prop = -1;       // index into the prop-anim pool; -1 none
  CDocker* docker = nullptr;

  bool IsValid() const;
  // The first point of the point list, else the origin.
  CVector GetPosition() const;
  CEntity* GetProp() const;
  // A prop that is present and in use by anyone.
  bool IsPropOccupied() const;
  bool CanAccept(const CPed* ped, float minimumRange, float maximumRange, bool heightCheck,
                 bool facingCheck) const;
};

class CDocker {
 public:
  static constexpr int32_t kMaxLocations = 40;
  static constexpr int32_t kMaxPeriods = 10;
  static constexpr int32_t kMinutesPerDay = 1440;

  static constexpr uint8_t kFlagActive = 0x01;
  static constexpr uint8_t kFlagNonMale = 0x02;
  static constexpr uint8_t kFlagMale = 0x04;
  static constexpr uint8_t kFlagPatrol = 0x08;
  static constexpr uint8_t kFlagKidsOnly = 0x10;
  static constexpr uint8_t kFlagEndingSoon = 0x20;
  static constexpr uint8_t kFlagHeightCheck = 0x40;
  static constexpr uint8_t kFlagFacingCheck = 0x80;

  static constexpr uint8_t kOverrideOn = 0x01;
  static constexpr uint8_t kOverrideValue = 0x02;

  struct Period {
    int32_t start = 0;  // minutes of the day
    int32_t end = 0;
  };

  CDockLocation* locations[kMaxLocations] = {};
  int32_t locationCount = 0;
  Period periods[kMaxPeriods] = {};
  int32_t periodCount = 0;
  int32_t owner = -2;  // the creating script's id; -2 none
  uint8_t flags = 0;
  uint8_t override = 0;
  uint8_t minsToRunBeforeEnd = 0;
  uint8_t runPercentage = 0;
  int32_t chanceToDock = 100;
  float minimumRange = 1.0f;
  float maximumRange = 30.0f;

  // A fresh docker for the owner; the facing bit keeps what the record held.
  void Init(int32_t ownerId);
  // Null (logged) when the docker or the location pool is full.
  CDockLocation* AddLocation(int32_t pointListIndex, int32_t propIndex);
  // False (logged) when the docker holds ten periods or the times are out of range.
  bool AddPeriod(int32_t startMinute, int32_t durationMinutes);
  // Against the game clock; updates the active and ending-soon bits.
  bool IsActive();
  bool IsActiveAt(int32_t minuteOfDay);
  bool Receives(const CPed* ped) const;
  void ReleaseLocations();

  void SetSexReception(bool male, bool nonMale);
  void SetFlag(uint8_t bit, bool on);
  void SetOverride(bool value);
  void ClearOverride() { override = 0; }
};

class CDockManager {
 public:
  static constexpr int32_t kMaxDockers = 40;
  static constexpr int32_t kDockerPoolSize = 15;
  // Enough for every docker's every location: the pool is never the tighter limit.
  static constexpr int32_t kLocationPoolSize = kDockerPoolSize * CDocker::kMaxLocations;

  static void Initialise();
  static void Reset();
  static void Shutdown();

  // The two leading values are not used. Null (logged) when the manager or the pool is full.
  static CDocker* AddDocker(int32_t unused0, int32_t unused1, int32_t owner);
  // The registered docker equal to the handle, else null: every script handle goes through here.
  static CDocker* FindDock(const void* docker);
  static void RemoveDockersOfOwner(int32_t owner);
  static void RemoveAll();

  static bool IsLocationActive(const CDockLocation* location);
  // The location belongs to a registered docker (a held pointer may outlive its docker).
  static bool IsLiveLocation(const CDockLocation* location);
  static CDockLocation* FindDockLocationForPed(const CPed* ped);
  // The nearest location of any receiving docker; `distance` untouched when none.
  static CDockLocation* FindNearestDockLocation(const CPed* ped, float* distance);

  static int32_t GetDockerCount();
  static CDocker* GetDocker(int32_t index);
  static CPool* DockerPool();
  static CPool* LocationPool();
  static uint64_t Hash(uint64_t h);
};

// The restart's reset.
void RecreateDockManager();

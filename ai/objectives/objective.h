#pragma once
// One order in a ped's objective queue: what the ped has been told to do
// next. Objectives hold the order and its parameters only; the ped's action
// tree carries them out. Reference counted: the queue holds one reference per
// slot it keeps the objective in.
#include <cstddef>
#include <cstdint>

#include "acttree/core/type_id.h"

class CPed;

enum ObjectiveKind : int32_t {
  kObjectiveMoveToPos = 0,
  kObjectiveMoveToEntity = 1,
  kObjectiveFaceHeading = 2,
  kObjectiveFacePosition = 3,
  kObjectiveFaceEntity = 4,
  kObjectiveEnterVehicle = 5,
  kObjectiveExitVehicle = 6,
  kObjectiveAttackPed = 7,
  kObjectiveBreakProp = 8,
  kObjectiveIdle = 9,
  kObjectiveWander = 10,
  kObjectiveAttackVehicle = 11,
  kObjectiveFollowPath = 12,
  kObjectiveFleeOnPathOnBike = 13,
  kObjectiveFollowPathOnBike = 14,
  kObjectiveFollowEntity = 15,
  kObjectiveCover = 16,
  kObjectiveFollowFocus = 17,
  kObjectiveFleeOnRoadOnBike = 18,
  kObjectivePlayCatch = 19,
  kObjectivePassBall = 20,
  kObjectiveReceiveBall = 21,
  kObjectiveFlee = 22,
  kObjectivePickup = 23,
  kObjectiveMoveToStimulus = 24,
  kObjectiveInvestigateArea = 25,
  kObjectiveJump = 26,
  kObjectiveClimbWall = 27,
  kObjectiveClimbLadder = 28,
  kObjectiveFPPassenger = 29,
  kObjectiveRooftopAttacker = 30,
  kObjectiveUseProp = 31,
  kObjectiveSlinger = 32,
  kObjectiveBikeBrawl = 33,
};
constexpr int32_t kObjectiveKindCount = 34;

// The kind's name; "Unknown" for any number outside 0..33.
const char* GetObjectiveKindName(int32_t kind);

class Objective {
 public:
  Objective(CPed* owner, int32_t kind);
  virtual ~Objective();
  Objective(const Objective&) = delete;
  Objective& operator=(const Objective&) = delete;

  // Objectives up to kPooledObjectiveBytes come from a fixed pool: every
  // ambient ped that comes and goes is given its default ones. Larger kinds,
  // and any while the pool is full, come from the heap.
  static void* operator new(size_t size);
  static void operator delete(void* p);

  static TypeId GetTypeId();
  virtual bool IsA(TypeId t) const;
  virtual bool IsComplete() { return false; }
  virtual void Hook() {}

  void AddRef() { ++references; }
  // Destroys the objective when the count drops to 0 or below.
  void Release();

  CPed* owner = nullptr;  // plain pointer: the queue dies with its ped
  int32_t kind = 0;
  int32_t references = 0;
};

constexpr size_t kPooledObjectiveBytes = 64;
constexpr int32_t kPooledObjectives = 64;
// How many objectives are in the pool now.
int32_t PooledObjectiveCount();

// Objectives live this long on the heap; counts for tests and the state hash.
int32_t LiveObjectiveCount();

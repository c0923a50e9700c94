#pragma once
// A ped's navigator: keeps where the ped stands on the walkable meshes,
// plans a route when the target cannot be walked to straight, follows it
// waypoint by waypoint, cuts corners, patches the route when the target
// moves, re-plans when the ped strays, and writes the wanted direction and
// speed into the ped's motion input. One per ped, kept beside the ped's
// pool slot (made on first ask) until the ped record embeds it.
#include <cstdint>

#include "ai/navigation/ped_steering.h"
#include "ai/navigation/route_planner.h"
#include "ai/navigation/walkable_mesh_service.h"

class CPed;

class PedNavigator {
 public:
  explicit PedNavigator(CPed* ped);
  PedNavigator(const PedNavigator&) = delete;
  PedNavigator& operator=(const PedNavigator&) = delete;

  void SetTarget(const CVector& point, const MeshLocateHint* hint);
  void StartFlee(const CVector& threat, float safeDistance, float fleeDistance);
  void Stop();
  void ClearRoute();
  bool UpdatePedLocation();
  bool GetSteerTarget(CVector& out) const;
  bool GetNextWaypointPoint(CVector& out);
  // The per-frame entry: false when the ped should not move this frame.
  bool Update();

  // The steps of a frame, open for tests.
  bool Step();
  bool Replan();
  void AfterReplan();
  bool SkipReachableWaypoints();
  bool CheckProgress();
  void AdvanceWaypoint();
  void CutCorner();
  bool ReconnectToRoute();
  bool RetargetRoute();
  void RefreshSteerPoint();
  void SetLookAheadDistance(const CVector& point, const CVector& from);
  bool UpdateMovement(CVector& direction);
  float ComputeSpeed(const CVector& direction);
  // Lines the ped up square to the climb edge ahead, at least 0.35 inside its
  // ends; may change the direction and the steer target.
  void ApproachClimb(CVector& direction, CVector& steerTarget);
  // Asks the door manager to let the ped through the doors between it and
  // its steer target.
  void UpdateDoors(float speedNow);
  void HandleDoor(int32_t slot);

  uint8_t needsUpdate = 0;
  NavRoute route;
  CPed* ped = nullptr;
  int32_t fleeMode = 0;
  WalkableLocation currentLocation;
  WalkableLocation climbLocation;
  CVector target;
  CVector plannedTarget;
  CVector threat;
  CVector steerPoint;
  MeshLocateHint locationHint;
  MeshLocateHint targetHint;
  uint8_t targetMoved = 0;
  float arrivalRadius = 0.3f;
  int32_t lastCheckFrame = 0;
  int32_t lastStepFrame = 0;
  float speed = 0.0f;
  uint8_t ignoreTether = 1;
  uint8_t outsideTether = 0;
  uint8_t useRoute = 1;
  uint8_t clearanceAtEnd = 0;
  uint8_t steeringOption = 0;
  float safeDistance = 0.0f;
  float fleeDistance = 0.0f;
  float lookAhead = 0.0f;
  uint8_t climbReady = 0;
  uint8_t walkFlags = 0;
  uint8_t surfaceClass = 0;
  uint8_t retryCount = 0;
  PedSteering steering;
  SafeEntityRef doorSlots[2];
  // Set while the ped lines up square to a climb edge.
  uint8_t preciseApproach = 0;

  // What the last successful plan measured: from the ped through every
  // waypoint to the goal, and how many plans were made.
  float lastRouteLength = 0.0f;
  int32_t plans = 0;
};

PedNavigator* GetPedNavigator(CPed* ped);
// The ped's steering: its navigator's, or for a ped that heads straight at its
// destination (no walkable mesh), one of its own kept beside its pool slot.
PedSteering* GetPedSteering(CPed* ped);
PedSteering* FindPedSteering(const CPed* ped);
PedNavigator* FindPedNavigator(const CPed* ped);
void ReleaseAllPedNavigators();

// A movement order's step: its options go to the ped's navigator, which then
// runs its frame. Without any walkable mesh registered the ped heads straight
// for its destination.
bool NavigateOrder(CPed* ped);

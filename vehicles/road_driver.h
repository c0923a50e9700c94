// The autopilot record every vehicle carries: where it is on the road network (the nodes and
// links it is between, its lanes and their travel signs), the timing of the curve it drives
// round the current node, its order and the route it has planned. The network is read through
// the AI service by node and link index; without a network no vehicle is put on a road.
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/core/vector.h"

class CEntity;
class CVehicle;
struct RoadNodeFacts;
struct RoadLinkFacts;

constexpr int32_t kRoadMaxNode = 1749;
constexpr int32_t kRoadRouteMax = 8;
constexpr uint32_t kCurveFrozen = 0xFFFFFFFFu;

// Bits of the record's flags.
constexpr uint8_t kAutopilotSlowedByVehicle = 0x01;
constexpr uint8_t kAutopilotSlowedByPed = 0x02;
constexpr uint8_t kAutopilotAvoidBetweenLevels = 0x04;
constexpr uint8_t kAutopilotLaneZero = 0x08;
constexpr uint8_t kAutopilotStraightAhead = 0x10;

// Turn classes of a junction exit, and the mask a lane allows.
constexpr int32_t kTurnStraight = 1;
constexpr int32_t kTurnRight = 2;
constexpr int32_t kTurnLeft = 4;

// What one control step of the autopilot asks of the pedals, the steering and the handbrake.
struct AutopilotControls {
  float steer = 0.0f;
  float gas = 0.0f;
  float brake = 0.0f;
  bool handbrake = false;
};

// Orders the script commands, the crime tracker and the traffic give.
constexpr int32_t kOrderStopped = 0;
constexpr int32_t kOrderCruise = 1;
constexpr int32_t kOrderGoToCoords = 8;
constexpr int32_t kOrderGoStraightToCoords = 9;
constexpr int32_t kOrderPathOnce = 22;
constexpr int32_t kOrderPathLoop = 23;

struct CRoadDriver {
  int32_t currentNode = 0;
  int32_t nextNode = 0;
  int32_t prevNode = 0;
  uint32_t curveStart = kCurveFrozen;
  uint32_t curveDuration = kCurveFrozen;
  float frozenProgress = 0.0f;
  int32_t currentLink = 0;  // behind the current node
  int32_t nextLink = 0;     // ahead of it
  int32_t prevLink = 0;
  uint32_t lastMoved = 0;
  uint32_t lastStuckCheck = 0;
  // -1 travelling from the lower-indexed end of a link towards the other, else +1.
  int8_t prevSign = 0;
  int8_t currentSign = 1;
  int8_t nextSign = 1;
  int8_t currentLane = 0;  // 0 next to the median
  int8_t nextLane = 0;
  int8_t drivingManner = 0;
  int32_t order = 0;
  int8_t manoeuvre = 0;
  uint32_t manoeuvreEnd = 0;
  float speed = 10.0f;  // units a second
  int8_t cruiseSpeed = 10;
  uint8_t speedClass = 0;
  float speedMultiplier = 1.0f;
  uint8_t flags = 0;
  uint8_t arriveDistance = 0;
  uint8_t pursuitFlags = 0;
  CVector targetPoint;
  int16_t route[kRoadRouteMax] = {};  // node indices, the next first
  uint16_t routeCount = 0;
  CEntity* targetEntity = nullptr;     // safe reference
  CEntity* targetReference = nullptr;  // safe reference
  int32_t pathId = -1;
  int32_t pathPoint = -1;
  float followDistance = 0.0f;
  // The stop sign the vehicle last stopped at (its place in the stop-sign list); -1 none.
  int32_t stopSign = -1;

  explicit CRoadDriver(uint32_t now = 0) : lastMoved(now), lastStuckCheck(now) {}

  // Order 1 when the driver is an ambient ped, else 0; no manoeuvre; both stamps now.
  void ResetOrderFromDriver(bool ambientDriver, uint32_t now);

  // The records of the nodes and links the record names; false for none.
  bool GetCurrentNode(RoadNodeFacts& out) const;
  bool GetNextNode(RoadNodeFacts& out) const;
  bool GetPrevNode(RoadNodeFacts& out) const;
  bool GetCurrentLink(RoadLinkFacts& out) const;
  bool GetNextLink(RoadLinkFacts& out) const;
  // The points of the lanes in use on the link behind and the link ahead.
  void GetCurrentLanePoint(CVector& out) const;
  void GetNextLanePoint(CVector& out) const;
  // The links' directions of travel.
  void GetCurrentLinkDirection(float& x, float& y) const;
  void GetNextLinkDirection(float& x, float& y) const;

  // A new speed keeps the progress made along the curve; a speed of 0 freezes it.
  void SetSpeed(float v);
  // The time for the current curve at the current speed, in ms (at least 10).
  uint32_t CurveDurationNow() const;
  // Progress along the curve at a game time; the frozen progress while frozen.
  float ProgressAt(uint32_t time) const;

  void AdvanceToNextNode(CVehicle* vehicle);
  bool PickCruiseNode(CVehicle* vehicle);
  bool PickNodeTowards(CVehicle* vehicle, float x, float y, CEntity* target);
  bool PickNodeOnRoute(CVehicle* vehicle);
  // The exit of junction `j` in `slot` when it may be taken at the relaxation level; else -1.
  int32_t TestJunctionExit(int32_t j, int32_t p, int32_t slot, int32_t mask, int32_t level) const;
  int32_t SetLinksFromNodes(const CVehicle* vehicle);
  // 0 no road node found, 1 the node had no usable neighbour, 2 joined.
  int32_t JoinRoadNetwork(CVehicle* vehicle, bool* reversed);
  // True when the vehicle must drive straight to the point.
  bool PlanRouteToCoords(CVehicle* vehicle, float x, float y, float z);
  void PlaceOnLink(CVehicle* vehicle, float fraction, float height, bool useHeight);
  void PopRouteNode();

  // --- Speed and movement without physics (status 2) ---
  void FollowRoadSimple(CVehicle* vehicle);
  void UpdateSpeed(CVehicle* vehicle);
  float GetDesiredSpeed(CVehicle* vehicle);

  // --- Controls under physics (status 3) ---
  void ProcessControlInputs(CVehicle* vehicle);
  void ComputeControls(CVehicle* vehicle, AutopilotControls& c);
  void FollowRoadPhysics(CVehicle* vehicle, AutopilotControls& c);
  void WaitForTarget(CVehicle* vehicle, float x, float y, AutopilotControls& c);
  void EscortPlayer(CVehicle* vehicle, AutopilotControls& c);
  float AvoidObstacleHeading(CVehicle* vehicle, CEntity* avoid, float desired, float current);

  // --- Orders ---
  uint32_t GetArriveDistance() const { return static_cast<uint32_t>(arriveDistance) + 5u; }
  void UpdateOrder(CVehicle* vehicle);
  // The horizontal distance from the vehicle to the point.
  float GoToCoords(CVehicle* vehicle, const CVector& point);
  float GoToCoordsAndPark(CVehicle* vehicle, const CVector& point);
  void FollowEntity(CVehicle* vehicle, CEntity* entity, float distance, float cruise);
  void PursueEntity(CVehicle* vehicle, CEntity* entity, float distance, float cruise);

  // --- Managed paths ---
  void StartPath(int32_t id, bool begin, bool loop);
  void FollowPathSimple(CVehicle* vehicle);
  void FollowPathPhysics(CVehicle* vehicle, AutopilotControls& c);
  bool AdvancePathPoint();
  void GetPathPoint(CVector& out) const;
  void GetPrevPathPoint(CVector& out) const;
  void GetPrevPathSegmentDirection(float& x, float& y) const;
  void GetNextPathSegmentDirection(float& x, float& y) const;

  // The record's state for the game's state hash.
  uint64_t Hash(uint64_t h, uint64_t (*mix)(uint64_t, const void*, size_t)) const;

 private:
  void Shift();
  void SetNextFrom(int32_t node);
  void Reseed(const CVehicle* vehicle) const;
};

// The length of the curve between two lane points with their directions of travel.
float CurveLength(const CVector& a, const CVector& b, const CVector& dirA, const CVector& dirB);
// The point and velocity (units a second) at progress t of a curve of `durationMs`.
void CurvePointAndVelocity(const CVector& a, const CVector& b, const CVector& dirA,
                           const CVector& dirB, float t, uint32_t durationMs, CVector& point,
                           CVector& velocity);
// Where on a link of `linkLength` a vehicle of `modelLength` may be put: clear of both ends by
// half its length and one unit, the middle of a link too short for that.
float ClampSpawnFraction(float fraction, float linkLength, float modelLength);
// Straight (1), right (2) or left (4) from p through j to c; 0 when a leg has no length.
int32_t ClassifyTurn(const CVector& p, const CVector& j, const CVector& c);

// --- The autopilot's free helpers ---
// Stands the vehicle on the ground with a 3-unit wheelbase, its front at `target`; the entity
// under a line probe, if any, in `hit`.
void PlaceAlongCurve(CVehicle* vehicle, const CVector& target, CEntity** hit);
// Earliest parameter in [0, 1] at which a corner of a's rectangle enters b's when a moves by
// `rel`; 2 when a's centre is already inside b's, 1 when nothing enters.
float SweptBoxHitTime(const CVehicle* a, const CVehicle* b, float relX, float relY,
                      const CVector& aForward, const CVector& bForward);
void LimitSpeedForVehicleAhead(CVehicle* other, CVehicle* vehicle, float& limit, float cruise);
// The speed limit for the vehicles and the peds inside the box; both scans visit an entity once.
void ScanVehiclesAhead(CVehicle* vehicle, float minX, float minY, float maxX, float maxY,
                       float& limit, float cruise);
void ScanPedsAhead(CVehicle* vehicle, float minX, float minY, float maxX, float maxY, float& limit,
                   float cruise);
void ScanPedsForPhysicsVehicle(CVehicle* vehicle);
void SteerTowardsPoint(CVehicle* vehicle, CEntity* avoid, float x, float y, AutopilotControls& c);
void SteerAlongVelocity(CVehicle* vehicle, float x, float y, float vx, float vy,
                        AutopilotControls& c);
float SteerSpeedFactor(float angle, float inner, float outer, float floor);
// Whether the model is one of the four underwater set pieces that vehicles must not drive onto.
bool IsUnderwaterSetModel(int32_t model);
// The attribute set's stall limit and time, look-ahead factor and dodge speed.
struct TrafficTuning {
  int32_t stalledLimit = 2;
  int32_t stallTimeMs = 5000;
  float lookAhead = 8.0f;
  float dodgeSpeed = 0.17f;
};
const TrafficTuning& GetTrafficTuning();
// Road links every autopilot has passed since the start (for the run's summary), and its reset.
uint32_t RoadLinksPassed();
void ResetRoadLinksPassed();
// Forgets the peds authority figures' vehicles have warned lately.
void ResetVehicleWarnings();

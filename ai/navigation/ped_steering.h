#pragma once
// A walking ped's steering: turns the direction it wants into the one it can
// walk, passing other peds, vehicles and the dynamic obstacles rather than
// walking into them. Every nearby thing that would collide adds its heading
// cone and a cost to pass it on the left or the right; the ped takes the
// cheaper side, keeps it against small changes for a second, refuses a side
// that proved blocked on the walkable mesh for two to four seconds, and
// stands when boxed in with a ped close by.
#include <cstdint>

#include "app/core/vector.h"
#include "world/entities/safe_ref.h"

class CPed;
class CEntity;
struct DynamicObstacle;
struct WalkableLocation;

class PedSteering {
 public:
  static constexpr int32_t kMaxObstacles = 15;
  static constexpr int32_t kMaxDoors = 4;
  static constexpr uint8_t kFlagWasAvoiding = 0x01;
  static constexpr uint8_t kFlagPed = 0x02;
  static constexpr uint8_t kFlagVehicle = 0x04;
  static constexpr uint8_t kFlagObstacle = 0x08;
  static constexpr uint8_t kFlagDoor = 0x10;
  static constexpr uint8_t kFlagRight = 0x20;
  static constexpr uint8_t kFlagStop = 0x40;
  static constexpr uint8_t kAvoidingMask = kFlagPed | kFlagVehicle | kFlagObstacle | kFlagDoor;

  explicit PedSteering(CPed* owner) : ped(owner) {}
  PedSteering(const PedSteering&) = delete;
  PedSteering& operator=(const PedSteering&) = delete;

  // The nearest dynamic obstacles within 20 (height counting twice).
  void ScanNearbyObstacles();
  // The same over a list of candidates.
  void ScanNearbyObstacles(DynamicObstacle* const* candidates, int32_t count);
  // `direction` in: the wanted direction; out: the one to walk. `location`
  // is where the ped stands on the walkable meshes, null when its order does
  // not use them. Writes `speed` (0 when the ped must stand).
  void Steer(const CVector& target, CVector& direction, const WalkableLocation* location,
             float speed, bool option);
  // The nearest door prop-anims within 20 (height counting twice).
  void ScanNearbyDoors();
  // Moves the point out of the nearby obstacles it lies in or within `radius` of.
  bool PushPointOutOfObstacles(CVector& point, float radius) const;

  CPed* ped = nullptr;
  CEntity* ignored = nullptr;
  SafeEntityRef nearestClosePed;
  float smoothedHeading = 0.0f;
  float turnRate = 0.0f;
  uint8_t resetSmoothing = 1;
  float speed = 0.0f;
  DynamicObstacle* nearbyObstacles[kMaxObstacles] = {};
  uint8_t obstacleCount = 0;
  SafeEntityRef nearbyDoors[kMaxDoors];
  uint8_t doorCount = 0;
  uint8_t flags = 0;
  uint32_t sideSwitchTime = 0;
  uint32_t leftLockedUntil = 0;
  uint32_t rightLockedUntil = 0;
  // Set while the ped stands boxed in with a ped close by.
  uint8_t blocked = 0;
  // Side decisions taken, for the run's summary.
  uint32_t sideChoices = 0;
};

// The state of one steering pass, shared by all peds (one pass at a time on
// the main thread); open for tests and the benchmark.
struct SteeringPass {
  CVector position;
  float radius = 0.0f;
  float speed = 0.0f;
  CVector wanted;
  float heading = 0.0f;
  CVector target;
  CVector toTarget;
  float timeToTarget = 0.0f;
  CVector segmentStart;
  CVector segment;
  float leftCost = 0.0f;
  float rightCost = 0.0f;
  float maxAngle = 0.0f;
  float minAngle = 0.0f;
  float maxDistance = 0.0f;
  float minDistance = 0.0f;
  CPed* closePeds[5] = {};
  int32_t closeCount = 0;
  float nearestClose = 0.0f;
};
SteeringPass& CurrentSteeringPass();
// Side decisions taken by every ped since the last reset.
uint32_t SteeringSideChoicesMade();
void ResetSteeringSideChoices();

// The pass's pieces, open for tests.
namespace steering {
float HeadingOf(const CVector& v);
void AddConeAngle(float heading, float distance);
void AddCircle(const CVector& centre, float otherRadius);
void AddPolygon(const float* xs, const float* ys, int32_t count);
void AddSideCost(const CVector& other, float extra);
float CollisionCost(float time, float side, float otherSpeed);
float PathContactTime(const CVector& centre, float radius);
// -1 when the ped moving along the segment never meets the edge.
float EdgeContactTime(const CVector& e0, const CVector& e1);
}  // namespace steering

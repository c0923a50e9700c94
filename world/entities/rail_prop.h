#pragma once
// The rail prop's player tests: the approach test finds the rail segment in
// front of the player, the grab test the segment at the player's feet and
// the point where the player holds on.
#include <cstdint>

#include "app/core/matrix.h"
#include "app/core/vector.h"

class CEntity;
class RailPoint;
class RailPointList;

// The model index of the rail prop.
constexpr int32_t kRailPropModel = 10082;

// The player's rail state (kept by the player code).
struct PlayerRailState {
  bool approach = false;
  bool grab = false;
  bool railHold = false;
  CVector grabPosition;   // grab record: the point on the rail
  CVector grabDirection;  // and the segment's direction
  CEntity* railProp = nullptr;
  RailPoint* segmentStart = nullptr;
  CVector attachPoint;
  float heading = 0.0f;
  CVector probePoint;
};

// What the tests read of the player.
struct RailPlayer {
  CVector position;
  CVector forward;
  CVector grabOffset;  // tuning vector of the player code
  float heading = 0.0f;
  bool playingJump = false;
};

// What a passing grab does to the player.
struct RailGrabActions {
  void (*resetPedValue)() = nullptr;
  void (*setAttachMatrix)(const CMatrix& m) = nullptr;
  // Mounts the prop (plays the node its bank selects for the player).
  void (*mount)(CEntity* prop) = nullptr;
};

// Closest points of segments a0-a1 and b0-b1.
void ClosestPointsOfSegments(const CVector& a0, const CVector& a1, const CVector& b0,
                             const CVector& b1, CVector& onA, CVector& onB);

void UpdateRailApproach(CEntity* prop, RailPointList* rail, const RailPlayer& player,
                        PlayerRailState& state);
void UpdateRailGrab(CEntity* prop, RailPointList* rail, const RailPlayer& player,
                    PlayerRailState& state, const RailGrabActions& actions);
// Clears the rail flags, prop and segment unless the player uses the rail prop.
void ClearRailState(PlayerRailState& state, bool usesRailProp);

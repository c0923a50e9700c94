#pragma once
// What the motion system reads of a ped: the ped owns one of these blocks,
// keeps its fields current and hands its address to the motion track, the
// motion controller and the floor and reach drivers. The block keeps the
// animation layer free of the ped record itself.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;
class CPhysical;
class FloorMotionDriver;
class MotionController;
class ReachDriver;
struct AM_IKEffector;
struct AM_RenObj;

struct AM_FootProbe {
  bool hit = false;
  CVector normal{0.0f, 0.0f, 1.0f};
};

struct AM_PedMotion {
  // The ped as a physical (matrix, position, move speed); the owner's own
  // record for the hooks.
  CPhysical* entity = nullptr;
  void* owner = nullptr;
  AM_RenObj* instance = nullptr;

  // Locomotion state: the speed asked for (negative: none, the steering
  // record's speed counts), the steering direction and speed.
  float locomotionSpeed = -1.0f;
  CVector steeringDirection;
  float steeringSpeed = 0.0f;

  // Floor.
  bool floor = false;
  bool floorSnap = false;
  bool locomotionContact = false;
  bool locomotionContactBefore = false;
  CEntity* groundEntity = nullptr;
  CVector groundNormal{0.0f, 0.0f, 1.0f};
  AM_FootProbe probes[4];

  // Carrying and reaching.
  bool carrier = false;
  CEntity* carrierEntity = nullptr;
  CVector carrierOffset;
  bool goofyFoot = false;
  bool reaching = false;
  bool side = false;
  bool allyFollower = false;
  AM_PedMotion* partner = nullptr;
  AM_PedMotion* reachObject = nullptr;

  AM_IKEffector* effectors[2] = {nullptr, nullptr};
  ReachDriver* reach[2] = {nullptr, nullptr};
  FloorMotionDriver* floorDriver = nullptr;
  MotionController* controller = nullptr;
  // Set while a joint group (B or C) of the controller holds a driver.
  bool motionDriven = false;
};

#pragma once
// The board rider's own physics, run by a locomotion track in board mode:
// the stick steers through a response curve and smoothing, the rider leans,
// the player kicks to turn sharply, push and brake drive the board, and the
// board's ground contact is worked as forces at an end contact and a central
// one, limited by a friction circle, onto the ped's body. The speed and
// direction that result go to the owner's locomotion block.
#include <cstdint>

#include "acttree/core/kind_images.h"
#include "app/core/vector.h"

class CPhysical;
struct PedLocomotionEvents;

// What the board model reads and moves of its rider; the peds fill it.
struct BoardRider {
  CPhysical* body = nullptr;  // move and turn speed, matrix, impulses
  bool isPlayer = false;
  int32_t* flags = nullptr;  // the ped's flag table (goofy, skitching, kick, floor motion)
  float* kickTimer = nullptr;
  uint32_t* lastKickMs = nullptr;
  float* heading = nullptr;            // the ped's current heading
  CPhysical* skitchVehicle = nullptr;  // the vehicle it holds on to; null when none
  bool onGround = false;               // it stands on an entity
  CVector groundNormal{0.0f, 0.0f, 1.0f};
  uint8_t surfaceKind = 0;
  float surfaceFriction = 1.0f;  // of its ground contact
  bool floorDriverActive = false;
  CVector floorOffset;  // the floor driver's current offset
  // The action-tree record's motion intention.
  float* moveDirection = nullptr;
  float moveSpeedInput = 0.0f;
};

// The pad and the world as the board reads them this frame.
struct BoardInput {
  bool inputAllowed = true;
  float axis16 = 0.0f, axis17 = 0.0f, axis18 = 0.0f;
  bool alternativeSteering = false;
  bool xinputPad = false;
  float push = 0.0f;   // pad button 7
  float brake = 0.0f;  // pad button 6, also the kick
  uint32_t nowMs = 0;
  float weatherGrip = 1.0f;  // of the rider's surface
  bool winter = false;
};

// The ped flags the board reads and writes.
constexpr int32_t kBoardFlagFloorMotion = 36;
constexpr int32_t kBoardFlagOnSkateboard = 87;
constexpr int32_t kBoardFlagKick = 90;
constexpr int32_t kBoardFlagGoofy = 93;
constexpr int32_t kBoardFlagSkitching = 94;

// One frame of the board model on the track's record; `block` (may be null)
// receives the desired speed and direction.
void BoardModelUpdate(LocomotionTrackImage& track, BoardRider& rider, const BoardInput& input,
                      float timestep, PedLocomotionEvents* block);

// One contact of the board: `a` along the board at the contact, `b` across
// it, `offset` the contact's offset from the ped's centre.
void ApplyBoardForces(const LocomotionTrackImage& track, BoardRider& rider, const BoardInput& input,
                      float timestep, const CVector& a, const CVector& b, const CVector& offset,
                      bool central);

// A contact of the board: its axes (along, across) and its offset from the
// ped's centre.
struct BoardContact {
  CVector along, across, offset;
};
// The end contact (4.5 ahead, or behind with the steering mirrored) and the
// central one (1 the other way), their axes turned by the lean.
void BoardContacts(const CVector& forward, const CVector& right, const CVector& groundNormal,
                   float lean, bool mirrored, BoardContact out[2]);

// The stick's response: inputs below the dead zone (against the speed input)
// steer straight; the player's stick is bent by the exponent, its forward
// axis adding by the factor for pulled back or pushed ahead.
struct BoardSteeringCurve {
  float deadZone = 0.035f;
  float exponent = 1.91f;
  float pulledBack = 0.6f;
  float pushedAhead = 6.5f;
};
// The steering input of a rider with forward F and right R.
float BoardSteeringInput(const BoardRider& rider, const BoardInput& in, const CVector& F,
                         const CVector& R, const BoardSteeringCurve& curve);

// The pad's and the weather's part of a frame for a rider on `surfaceKind`.
BoardInput ReadBoardInput(uint8_t surfaceKind);

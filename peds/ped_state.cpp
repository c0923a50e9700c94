// The questions the game asks a ped about what its trees play, and the thin
// commands that turn it.
#include <cmath>
#include <initializer_list>

#include "app/core/const_name_hash.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "services/vehicle_service.h"
#include "world/models/model_indices.h"

namespace {
constexpr float kWalkingAboutSpeed = 0.45f;

float NowSeconds() { return 0.001f * static_cast<float>(CFrameTimer::m_gameTimeMs); }

// Heading is in radians: 0 gives (0, 1, 0), and a quarter turn up to pi/2 gives (-1, 0, 0).
CVector FlatForward(float heading) { return CVector(-std::sin(heading), std::cos(heading), 0.0f); }

// Whether the controller plays any of the nodes, in one walk.
bool AnyNodePlaying(const CPed& ped, int32_t controller, std::initializer_list<HashID> keys) {
  // A ped with trees set is answered from those controllers; its own actionTree serves only while
  // trees is null.
  const PedActionControllers* tree = ped.trees ? ped.trees : &ped.actionTree;
  return tree->controllers[controller].IsPlayingAny(keys.begin(), static_cast<int>(keys.size()),
                                                    true, true);
}
}  // namespace

bool CPed::IsNodePlaying(int32_t controller, const char* name) const {
  const PedActionControllers* tree = trees ? trees : &actionTree;
  return tree->controllers[controller].IsPlayingName(name, true, true);
}

bool CPed::IsNodeKeyPlaying(int32_t controller, HashID key) const {
  const PedActionControllers* tree = trees ? trees : &actionTree;
  return tree->controllers[controller].IsPlaying(key, true, true);
}

bool CPed::IsAnimPoseNeeded() const {
  // Using an animated prop or having a grapple partner needs the pose even when the entity's own
  // test says no.
  return CEntity::IsAnimPoseNeeded() || (propInUse && propInUse->IsPropAnim()) ||
         grapplePartner != nullptr;
}

void CPed::OnVehicleNotify() {
  deactivated = 1;
  if (vehicle) svc::Vehicles().UnseatPed(vehicle, this);
}

void CPed::SetEffectedByGravity(bool on, bool second) {
  // The second switch returns early, so speed, gravity bit and remembered positions stay
  // untouched.
  if (second) {
    secondGravity = on ? 1 : 0;
    return;
  }
  if (on)
    physFlagsA |= kPhysAGravity;
  else
    physFlagsA &= static_cast<uint8_t>(~kPhysAGravity);
  // Runs for on and off alike: vertical speed restarts from zero and both remembered positions are
  // overwritten, so a repeated call in mid-fall halts the descent for that moment.
  moveSpeed.z = 0.0f;
  fallStartPosition = CVector(9999.0f, 9999.0f, 9999.0f);
  colliderScanPosition = CVector(1000.0f, 1000.0f, 1000.0f);
}

bool CPed::IsHitTreePlaying() const { return IsNodeKeyPlaying(0, ConstNameHash("HitTree")); }

bool CPed::IsStrafing() const {
  // Either flag settles the answer without walking the tree.
  if (GetPedFlag(kPedFlagStrafing) || GetPedFlag(kPedFlagIsMovingOutOfWay)) return true;
  return AnyNodePlaying(*this, 0,
                        {ConstNameHash("StrafeMove"), ConstNameHash("CombatStrafe"),
                         ConstNameHash("CombatIdle"), ConstNameHash("Combat")});
}

bool CPed::IsDownOrSitting() const {
  return AnyNodePlaying(*this, 0,
                        {ConstNameHash("BellyUp"), ConstNameHash("BellyDown"),
                         ConstNameHash("SitOnWall"), ConstNameHash("FallDown")});
}

bool CPed::IsWalkingAbout() const {
  // Requests come from the same place as the nodes tested below, so speed and posture describe one
  // set of trees.
  const PedActionRequests& r = trees ? trees->requests : requests;
  return r.IntentionSpeed >= kWalkingAboutSpeed && !IsDownOrSitting() && !IsStrafing();
}

bool CPed::IsStuffGrappled() const { return IsNodeKeyPlaying(0, ConstNameHash("StuffGrap")); }

// Reads controller 1, while IsStrafing looks for the same node on controller 0, so the two answers
// can differ.
bool CPed::IsInCombat() const { return IsNodeKeyPlaying(1, ConstNameHash("Combat")); }

bool CPed::IsHeld() const {
  return AnyNodePlaying(*this, 0, {ConstNameHash("RCV"), ConstNameHash("Held")});
}

bool CPed::IsJumping() const {
  return AnyNodePlaying(
      *this, 0, {ConstNameHash("Jump"), ConstNameHash("JumpActions"), ConstNameHash("WallClimb")});
}

bool CPed::IsOnBoardOrHoldingBoard() const {
  // The index test keeps a negative, unset board model from matching an equally negative
  // heldWeapon.
  return GetPedFlag(kPedFlagOnSkateboard) || (MI_SK8Board >= 0 && heldWeapon == MI_SK8Board);
}

// Stores an absolute end in game time: 2 seconds set at 10.0 ends at 12.0, when the strict
// comparison in IsActionTimerRunning already says no.
void CPed::SetActionTimer(float seconds) { actionTimerEnd = NowSeconds() + seconds; }

bool CPed::IsActionTimerRunning() const { return actionTimerEnd > NowSeconds(); }

// Heading, intention and facing change together, so no request still points the old way after the
// turn.
void CPed::SetHeadingNow(float heading) {
  facts.Heading = heading;
  SetHeading(heading);
  const CVector f = FlatForward(heading);
  PedActionRequests& r = *Requests();
  r.IntentionDirection[0] = r.FaceDirection[0] = f.x;
  r.IntentionDirection[1] = r.FaceDirection[1] = f.y;
  r.IntentionDirection[2] = r.FaceDirection[2] = 0.0f;
}

void CPed::ResetMotionIntention() {
  CVector f;
  GetForward(f);
  f.z = 0.0f;
  const float m = f.Magnitude();
  // A forward of (0.6, 0, 0.8) flattens to (0.6, 0, 0) and scales to (1, 0, 0); a vertical one has
  // no length left and stays zero instead of dividing by it.
  if (m > 0.0f) f = f * (1.0f / m);
  // FaceDirection is left as it was, unlike in SetHeadingNow.
  PedActionRequests& r = *Requests();
  r.IntentionDirection[0] = f.x;
  r.IntentionDirection[1] = f.y;
  r.IntentionDirection[2] = 0.0f;
}

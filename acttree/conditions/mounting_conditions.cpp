/*
 * Tests the space around a ped and its surroundings: room to get off or on a vehicle, where a hit
 * landed on the vehicle, the player's offset on a beam, a ledge for a grappling hook, and a mirror
 * in front of the player. The mounting conditions share sweep helpers that treat having no vehicle
 * as clear but a query that fails as blocked. The two beam conditions share one measurement and
 * differ in how they judge it. ConditionGrapplingHookAnchord also stores the anchor it finds on
 * the ped, while the others only read.
 */
#include <cmath>
#include <cstddef>

#include "acttree/conditions/ai_condition_hooks.h"
#include "acttree/controller/condition_geometry.h"
#include "acttree/conditions/ground_condition_hooks.h"
#include "acttree/nodes/action_context.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/mounting_conditions.h"
#include "acttree/core/condition_list.h"
#include "app/core/general_maths.h"
#include "app/core/matrix.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "services/vehicle_service.h"
#include "services/world_service.h"
#include "world/entities/entity.h"
#include "world/entities/sphere_sweep.h"

namespace {

constexpr float kPedRadius = 0.35f;
constexpr float kCarExitReach = 1.45f;
constexpr float kBikeExitReach = 1.15f;
// The list numbers are bit masks: 11 is 8 + 2 + 1 and 9 is 8 + 1, so the bit of value 2 stands for
// vehicles. Peds have a bit of their own, 4.
constexpr uint32_t kListsWorld = 11;  // buildings, vehicles, objects
constexpr uint32_t kListsStatic = 9;  // buildings, objects
constexpr uint32_t kListPeds = 4;
constexpr float kEntryRadius = 0.25f;
// The cosine of 45 degrees, so a ledge may lean up to that far from level.
constexpr float kLedgeNormalZ = 0.7071f;
constexpr int32_t kClassCar = 0;
constexpr int32_t kClassBike = 1;
const CVector kUp(0.0f, 0.0f, 1.0f);

CPed* Player() { return svc::Peds().PlayerPed(); }
CEntity* Vehicle(CPed* p) { return p ? svc::Peds().CurrentVehicle(p) : nullptr; }
CEntity* TargetVehicle(CPed* p) { return p ? svc::Peds().TargetVehicle(p) : nullptr; }
bool Facts(CEntity* v, ConditionVehicleFacts* f) { return v && svc::Vehicles().VehicleFacts(v, f); }
// The return value says whether the sweep could be done, and hit says whether something was in the
// way; callers need both.
bool Sweep(const CVector& a, const CVector& b, float radius, uint32_t lists, CEntity* ignored,
           bool* hit) {
  SphereSweep s;
  s.start = a;
  s.end = b;
  s.radius = radius;
  s.lists = lists;
  s.ignored = ignored;
  return svc::World().SweptSphere(s, hit);
}

// Sweeps from the far side of the ped to the reach beyond it on the exit
// side: the world first (not the vehicle), then the peds (not the ped).
bool ExitClear(ActionContext* c, float side) {
  if (!c || !c->Ped) return false;
  CEntity* self = cond::EntityOf(c->Ped);
  CEntity* v = Vehicle(c->Ped);
  if (!v) return true;
  CVector right, forward, up;
  if (!cond::AxesOf(self, &right, &forward, &up)) return false;
  ConditionVehicleFacts f;
  const bool known = Facts(v, &f);
  // When the vehicle's facts are unavailable, the longer car reach is used.
  const float reach = known && f.vehicleClass == kClassBike ? kBikeExitReach : kCarExitReach;
  const bool tall = known && (f.vehicleType == 3 || f.vehicleType == 7 || f.vehicleType == 8);
  // Lifts the sweep by 0.525 for the three tall vehicle types and by 0.175 for the rest.
  const float h = (tall ? 1.5f : 0.5f) * kPedRadius;
  const CVector p = self->GetPosition();
  // For a car with side 1, the sphere's centre goes from 0.35 left of the ped to 1.45 right of it.
  // A side of -1 mirrors both ends.
  const CVector s = p - side * kPedRadius * right + h * kUp;
  const CVector e = p + side * reach * right + h * kUp;
  bool hit = false;
  if (!Sweep(s, e, kPedRadius, kListsWorld, v, &hit)) return false;
  // A second sweep is needed because one sweep can ignore a single entity: the vehicle in the
  // first, the ped itself here. It is skipped once the world has already blocked the way.
  if (!hit && !Sweep(s, e, kPedRadius, kListPeds, self, &hit)) return false;
  return !hit;
}

// Finds the entry point on the target vehicle and sweeps to it from the ped. Cars use the seat
// number and bikes the named socket, so each caller passes both.
bool EntryClear(ActionContext* c, int32_t seat, const char* socketName) {
  if (!c || !c->Ped) return false;
  CEntity* t = TargetVehicle(c->Ped);
  if (!t) return true;
  CVector at;
  ConditionVehicleFacts f;
  if (!cond::PositionOf(c->Ped, &at) || !Facts(t, &f)) return false;
  CVector entry;
  if (f.vehicleClass == kClassCar) {
    CVector offset, seatOffset;
    if (!svc::Vehicles().SeatOffsets(t, seat, &offset, &seatOffset)) return false;
    // An offset of exactly zero is taken as not set, and the seat's own offset replaces it.
    if (offset.x == 0.0f && offset.y == 0.0f && offset.z == 0.0f) offset = seatOffset;
    entry = t->GetPosition() + TransformDirection(t->GetMatrix(), offset);
  } else if (f.vehicleClass == kClassBike) {
    CMatrix m;
    if (!svc::World().Socket(t, ComputeNameHash(socketName), &m)) return false;
    entry = m.position;
  } else {
    // Other vehicle classes have no entry point here, so they count as blocked.
    return false;
  }
  bool hit = false;
  // Both ends are raised by 1. Leaving vehicles out of the lists keeps the target vehicle from
  // blocking the way to itself.
  if (!Sweep(at + kUp, entry + kUp, kEntryRadius, kListsStatic, nullptr, &hit)) return false;
  return !hit;
}

// The player's signed offset across the beam's line, or an early answer.
enum class Beam { kHold, kOff, kMeasured };
// Gives an answer only for the player's ped, and writes offset only when it returns kMeasured.
Beam BeamOffset(ActionContext* c, float* offset) {
  ConditionBeamState s;
  if (!c || !c->Ped || c->Ped != Player() || !svc::Peds().BeamState(c->Ped, &s)) return Beam::kOff;
  // Hold is checked before onBeam, so it wins even when the ped is not on the beam.
  if (s.hold) return Beam::kHold;
  if (!s.onBeam) return Beam::kOff;
  // The cross product with up gives the horizontal direction to the right of the heading: forward
  // (0, 1, 0) gives (1, 0, 0). A safe position 0.3 to the right of the recorded one therefore
  // measures +0.3.
  const CVector lateral = CrossProduct(HeadingToForward(s.safeHeading), kUp);
  CVector d = s.safePosition - s.recorded;
  d.z = 0.0f;
  *offset = DotProduct(lateral, d);
  return Beam::kMeasured;
}
}  // namespace

#define ACT_DEFAULTS(cls) cls::cls()

ACT_DEFAULTS(ConditionCanGetOffVehicleHere) {}
bool ConditionCanGetOffVehicleHere::Evaluate(ActionContext* c) { return ExitClear(c, 1.0f); }

ACT_DEFAULTS(ConditionCanGetOffVehicleHereLeft) {}
bool ConditionCanGetOffVehicleHereLeft::Evaluate(ActionContext* c) { return ExitClear(c, -1.0f); }

ACT_DEFAULTS(ConditionCanGetOnVehicleHere) {}
// A thin line test at half a unit up, lighter than the sweeps for a chosen side. Vehicles are not
// in its lists, so the target does not block its own line.
bool ConditionCanGetOnVehicleHere::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* t = TargetVehicle(c->Ped);
  if (!t) return true;
  CVector at;
  bool hit = false;
  if (!cond::PositionOf(c->Ped, &at) ||
      !svc::World().LineHit(at + 0.5f * kUp, t->GetPosition() + 0.5f * kUp, kListsStatic, &hit))
    return false;
  return !hit;
}

ACT_DEFAULTS(ConditionCanGetOnVehicleLeftSide) {}
bool ConditionCanGetOnVehicleLeftSide::Evaluate(ActionContext* c) {
  return EntryClear(c, 0, "GetONLHS");
}

ACT_DEFAULTS(ConditionCanGetOnVehicleRightSide) {}
bool ConditionCanGetOnVehicleRightSide::Evaluate(ActionContext* c) {
  return EntryClear(c, 1, "GetOnRHS");
}

ACT_DEFAULTS(ConditionVehicleHitOrientation) {
  SetParam<float>(offsetof(ConditionHitOrientationImage, minAngle), -kHalfPi);
  SetParam<float>(offsetof(ConditionHitOrientationImage, maxAngle), kHalfPi);
  SetParam<uint8_t>(offsetof(ConditionHitOrientationImage, vertical), 1);
  SetParam<uint8_t>(offsetof(ConditionHitOrientationImage, bikeFrame), 1);
}
// Measures the angle of the hit point as seen from the vehicle's centre, then checks it against a
// range in radians that may wrap.
bool ConditionVehicleHitOrientation::Evaluate(ActionContext* c) {
  CEntity* self = c ? cond::EntityOf(c->Ped) : nullptr;
  CEntity* v = c ? Vehicle(c->Ped) : nullptr;
  if (!self || !v || !c->ActionState) return false;
  const float* k = c->ActionState->HitPoint();
  const CVector hit(k[0], k[1], k[2]);
  CVector forward;
  self->GetForward(forward);
  ConditionVehicleFacts f;
  CMatrix frame;
  bool bikeFrame = false;
  CVector centre;
  // Only a bike that has this socket supplies a frame of its own; anything else is measured from
  // the middle of its height.
  if (v->IsVehicle() && Facts(v, &f) && f.vehicleClass == kClassBike &&
      svc::World().Socket(v, ComputeNameHash("CenterOMass"), &frame)) {
    centre = frame.position;
    bikeFrame = true;
  } else {
    centre = v->GetPosition() + CVector(0.0f, 0.0f, 0.5f * v->GetHeight());
  }
  const CVector d = hit - centre;
  float a = 0.0f;
  if (Param<uint8_t>(offsetof(ConditionHitOrientationImage, vertical))) {
    CVector fw, up = kUp;
    if (bikeFrame && Param<uint8_t>(offsetof(ConditionHitOrientationImage, bikeFrame))) {
      fw = frame.forward;
      up = frame.up;
    } else {
      // Without a bike frame, the ped's facing, laid flat, stands in for the vehicle's forward
      // direction.
      fw = CVector(forward.x, forward.y, 0.0f);
      fw.Normalise();
    }
    // 0 is straight ahead, half pi straight above and pi behind. A hit 1 ahead and 1 above gives
    // about 0.785, inside the default range.
    a = WrapAngle(std::atan2(DotProduct(d, up), DotProduct(d, fw)));
  } else if (bikeFrame) {
    a = WrapAngle(std::atan2(DotProduct(d, frame.right), DotProduct(d, frame.forward)));
  } else {
    a = GetHeadingFromOrigin(forward) - GetHeadingFromOrigin(d);
  }
  const float lo = Param<float>(offsetof(ConditionHitOrientationImage, minAngle));
  const float hi = Param<float>(offsetof(ConditionHitOrientationImage, maxAngle));
  if (hi > lo) return lo < a && a < hi;
  // A range that wraps through +-pi.
  return !(hi < a && a < lo);
}

ACT_DEFAULTS(ConditionBeamLateralDeviation) {
  SetParam<int32_t>(offsetof(ConditionFloatCompareImage, compareOp), 4);
}
bool ConditionBeamLateralDeviation::Evaluate(ActionContext* c) {
  float offset = 0.0f;
  switch (BeamOffset(c, &offset)) {
    case Beam::kHold:
      return true;
    case Beam::kOff:
      return false;
    case Beam::kMeasured:
      break;
  }
  // Both values lose their sign, so the side does not matter and a threshold of -0.2 works like
  // 0.2.
  return CompareFloatsByOperator(
      std::fabs(offset), std::fabs(Param<float>(offsetof(ConditionFloatCompareImage, threshold))),
      Param<int32_t>(offsetof(ConditionFloatCompareImage, compareOp)));
}

ACT_DEFAULTS(ConditionBeamLateralPosition) {}
bool ConditionBeamLateralPosition::Evaluate(ActionContext* c) {
  float offset = 0.0f;
  switch (BeamOffset(c, &offset)) {
    case Beam::kHold:
      return true;
    case Beam::kOff:
      return false;
    case Beam::kMeasured:
      break;
  }
  // Exactly on the line counts as side 0, so the two sides never both pass, and other parameter
  // values match neither.
  switch (Param<int32_t>(offsetof(ConditionIntImage, value))) {
    case 0:
      return offset <= 0.0f;
    case 1:
      return offset > 0.0f;
    default:
      return false;
  }
}

ACT_DEFAULTS(ConditionGrapplingHookAnchord) {}
// Probes for a ledge, checks that it is level enough and at a suitable height, and only then
// stores the anchor on the ped.
bool ConditionGrapplingHookAnchord::Evaluate(ActionContext* c) {
  CVector at;
  if (!c || !cond::PositionOf(c->Ped, &at)) return false;
  uint8_t options[4];
  for (uint32_t i = 0; i < 4; ++i)
    options[i] = Param<uint8_t>(static_cast<uint32_t>(offsetof(ConditionLedgeImage, options)) + i);
  CMatrix frame;
  if (!svc::Peds().LedgeProbe(c->Ped, options, &frame)) return false;
  // The height compared is the ledge's above the ped's position: a ledge at z 12 and a ped at z 9
  // compare as 3.
  if (!(frame.up.z > kLedgeNormalZ) ||
      !CompareFloatsByOperator(frame.position.z - at.z,
                               Param<float>(offsetof(ConditionLedgeImage, height)),
                               Param<int32_t>(offsetof(ConditionLedgeImage, compareOp))))
    return false;
  // The anchor keeps the ledge point and stands upright.
  CMatrix anchor = frame;
  anchor.up = kUp;
  // Order matters: right is built from the old forward and the new up, then forward is rebuilt
  // from up and right, so all three end up perpendicular with forward level.
  anchor.right = CrossProduct(anchor.forward, anchor.up);
  anchor.right.Normalise();
  anchor.forward = CrossProduct(anchor.up, anchor.right);
  anchor.forward.Normalise();
  svc::Peds().SetWorldAnchor(c->Ped, anchor);
  return true;
}

ACT_DEFAULTS(ConditionIsPlayerFacingMirror) {
  SetParam<float>(offsetof(ConditionFloatImage, value), 10.0f);
}
// Ignores the context and always looks at the player, whichever ped's tree asks.
bool ConditionIsPlayerFacingMirror::Evaluate(ActionContext*) {
  CPed* player = Player();
  float facing = 0.0f;
  CVector lo, hi, eye;
  if (!player || !svc::Render().ActiveMirror(&facing, &lo, &hi)) return false;
  // The default of 10 degrees requires facing below about -0.985; 30 degrees would relax that to
  // about -0.866.
  if (!(facing < -std::cos(Param<float>(offsetof(ConditionFloatImage, value)) * kPi / 180.0f)))
    return false;
  if (!svc::Peds().EyePosition(player, &eye)) return false;
  // The eye must be strictly inside the mirror's box on all three axes, so facing it from outside
  // the box is not enough.
  return eye.x > lo.x && eye.y > lo.y && eye.z > lo.z && eye.x < hi.x && eye.y < hi.y &&
         eye.z < hi.z;
}

/*
 * Answers yes-or-no questions about a ped's footing, motion, vehicle and balance by asking the
 * world, ped, vehicle, camera and HUD services. The measuring kinds reduce the answer to one
 * number and compare it with a threshold and operator held in the condition's stored parameters.
 * Constructors write the defaults into those parameters by byte offset, and Evaluate reads them
 * back the same way. A missing context or ped gives false before any comparison. The snow and
 * surface searches also write into the ped's ConditionSurfaceSearch, which carries their find over
 * to later evaluations.
 */
#include <cstddef>

#include "acttree/conditions/ai_condition_hooks.h"
#include "acttree/controller/condition_geometry.h"
#include "acttree/conditions/ground_condition_hooks.h"
#include "acttree/nodes/action_context.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/ground_conditions.h"
#include "acttree/core/condition_list.h"
#include "app/core/general_maths.h"
#include "app/core/matrix.h"
#include "services/animation_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "world/entities/entity.h"
#include "world/entities/sphere_sweep.h"
#include "services/vehicle_service.h"

namespace {

constexpr int32_t kListBuildings = 1;
constexpr int32_t kListVehicles = 2;
constexpr int32_t kListPeds = 4;
constexpr int32_t kListObjects = 8;
// 11 is 1 + 2 + 8: buildings, vehicles and objects, but not peds, so another ped underneath does
// not count as ground.
constexpr uint32_t kGroundBelowLists = 11;
constexpr int32_t kGroundJoint = 5;
// Distance assumed when nothing lies below, so that a miss compares as a great height instead of
// failing the condition.
constexpr float kNoGround = 1000.0f;
constexpr float kGroundProbeDepth = 100.0f;
constexpr int32_t kFlagPhysicsPed = 88;
constexpr uint32_t kBikeSlideHoldMs = 250;
constexpr uint8_t kBikePadlockedBit = 0x08;
// Least z of the up axis; for a unit axis 0.88 allows a tilt of about 28 degrees.
constexpr float kUprightZ = 0.88f;
constexpr int32_t kClassBike = 1;

CEntity* Vehicle(CPed* p) { return p ? svc::Peds().CurrentVehicle(p) : nullptr; }
CEntity* TargetVehicle(CPed* p) { return p ? svc::Peds().TargetVehicle(p) : nullptr; }
// Takes a null vehicle, so callers can pass a lookup result straight in. The facts may be read
// only after it returns true.
bool VehicleFacts(CEntity* v, ConditionVehicleFacts* f) {
  return v && svc::Vehicles().VehicleFacts(v, f);
}
bool IsBike(CEntity* v, ConditionVehicleFacts* f) {
  return VehicleFacts(v, f) && f->vehicleClass == kClassBike;
}
bool Upright(CEntity* e) {
  CVector right, forward, up;
  return cond::AxesOf(e, &right, &forward, &up) && up.z > kUprightZ;
}
}  // namespace

#define ACT_DEFAULTS(cls) cls::cls()
// Expands inside a member function and reads threshold and operator at the offsets of
// ConditionFloatCompareImage, so only kinds built on that image may use it. The measured value is
// the left operand.
#define ACT_COMPARE(measured)                                                                      \
  CompareFloatsByOperator(measured, Param<float>(offsetof(ConditionFloatCompareImage, threshold)), \
                          Param<int32_t>(offsetof(ConditionFloatCompareImage, compareOp)))
#define ACT_COMPARE_DEFAULTS(cls, value, op)                                 \
  ACT_DEFAULTS(cls) {                                                        \
    SetParam<float>(offsetof(ConditionFloatCompareImage, threshold), value); \
    SetParam<int32_t>(offsetof(ConditionFloatCompareImage, compareOp), op);  \
  }

ACT_DEFAULTS(ConditionLastSurfaceOn) {}
bool ConditionLastSurfaceOn::Evaluate(ActionContext* c) {
  int32_t surface = 0;
  if (!c || !c->Ped || !svc::Peds().SurfaceType(c->Ped, &surface)) return false;
  // Only the low byte of the surface counts: 259 would match a stored 3, while a stored value
  // outside 0 to 255 can never match.
  return static_cast<int32_t>(static_cast<uint8_t>(surface)) ==
         Param<int32_t>(offsetof(ConditionIntImage, value));
}

ACT_COMPARE_DEFAULTS(ConditionSurfaceGrade, 0.785f, 5)
bool ConditionSurfaceGrade::Evaluate(ActionContext* c) {
  CVector normal;
  if (!c || !c->Ped || !svc::Peds().GroundNormal(c->Ped, &normal)) return false;
  // The angle between the ground normal and straight up, in radians: flat ground has z = 1 and
  // gives 0, and z = 0.707 gives the default of 0.785, about 45 degrees.
  return ACT_COMPARE(SafeAcos(normal.z));
}

ACT_COMPARE_DEFAULTS(ConditionDistToGround, 0.0f, 4)
bool ConditionDistToGround::Evaluate(ActionContext* c) {
  CVector at;
  if (!c || !cond::PositionOf(c->Ped, &at)) return false;
  bool hit = false;
  float hitZ = 0.0f;
  // The second argument is an absolute height, not a length: from z 30 the line ends at -70. Only
  // buildings are tested, so vehicles and objects in between are passed over.
  if (!svc::World().VerticalLine(at, at.z - kGroundProbeDepth, kListBuildings, &hit, &hitZ))
    return false;
  // Over a hole the ground is taken at height 0.
  if (!hit) hitZ = 0.0f;
  return ACT_COMPARE(at.z - hitZ);
}

ACT_COMPARE_DEFAULTS(PedGroundDistCond, 0.5f, 5)
bool PedGroundDistCond::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  float d = kNoGround;
  float height = 0.0f;
  const bool player = svc::Peds().PlayerPed() == c->Ped;
  // The player's height comes from the follow camera when it has one; otherwise the player is
  // measured by joint like any other ped.
  if (player && svc::Camera().FollowGroundHeight(&height)) {
    d = MaxFloat(height, 0.0f);
  } else {
    CVector joint;
    if (!svc::Animation().JointPosition(c->Ped, kGroundJoint, &joint)) return false;
    float ground = 0.0f;
    // Starting one unit above the joint still finds the ground when the joint has sunk into it. A
    // joint at 9.9 over ground at 10 then gives -0.1, which is not raised to zero as the camera
    // height is.
    if (svc::World().GroundHeightBelow(CVector(joint.x, joint.y, joint.z + 1.0f), kGroundBelowLists,
                                       &ground))
      d = joint.z - ground;
  }
  return ACT_COMPARE(d);
}

ACT_DEFAULTS(ConditionHasSweptSphereCollision) {
  SetParam<float>(offsetof(ConditionSweptSphereImage, radius), 0.35f);
  // The extra 4 bytes reach the y component of the end vector.
  SetParam<float>(offsetof(ConditionSweptSphereImage, end) + 4, 1.0f);
  SetParam<uint8_t>(offsetof(ConditionSweptSphereImage, skipMarkedObjects), 1);
  SetParam<float>(offsetof(ConditionSweptSphereImage, endFraction), 1.0f);
}
bool ConditionHasSweptSphereCollision::Evaluate(ActionContext* c) {
  CEntity* self = c ? cond::EntityOf(c->Ped) : nullptr;
  if (!self) return false;
  using I = ConditionSweptSphereImage;
  // Param reads one scalar at a time, so a vector is put together from three floats lying 4 bytes
  // apart.
  auto point = [&](size_t offset) {
    return CVector(Param<float>(static_cast<uint32_t>(offset)),
                   Param<float>(static_cast<uint32_t>(offset + 4)),
                   Param<float>(static_cast<uint32_t>(offset + 8)));
  };
  const CVector start = point(offsetof(I, start));
  const CVector end = point(offsetof(I, end));
  // Shortens or stretches the sweep from its start: with start y 0, end y 2 and a fraction of 0.5
  // it ends at y 1.
  const CVector b = start + (end - start) * Param<float>(offsetof(I, endFraction));
  CMatrix m;
  // When the world anchor is asked for but not available, the condition fails; it does not fall
  // back to the ped's own matrix.
  if (Param<uint8_t>(offsetof(I, useWorldAnchor))) {
    if (!svc::Peds().WorldAnchor(c->Ped, &m)) return false;
  } else if (!cond::MatrixOf(self, &m)) {
    return false;
  }
  SphereSweep sweep;
  // The stored points are local to the chosen matrix and become world points here. The radius is
  // used as stored.
  sweep.start = TransformPoint(m, start);
  sweep.end = TransformPoint(m, b);
  sweep.radius = Param<float>(offsetof(I, radius));
  sweep.lists =
      Param<uint8_t>(offsetof(I, objectsOnly)) ? kListObjects : kListVehicles | kListObjects;
  // Buildings are added independently of objectsOnly, so that flag alone gives 8 + 1, objects and
  // buildings. Leaving only objects takes ignoreBuildings as well.
  if (!Param<uint8_t>(offsetof(I, ignoreBuildings))) sweep.lists |= kListBuildings;
  if (Param<uint8_t>(offsetof(I, includePeds))) {
    sweep.lists |= kListPeds;
    // The sweep begins at or near the ped itself, so once peds are included it has to be left out
    // or it could be its own hit.
    sweep.ignored = self;
    sweep.includeDeadPeds = Param<uint8_t>(offsetof(I, skipDeadPeds)) == 0;
  }
  sweep.skipMarkedObjects = Param<uint8_t>(offsetof(I, skipMarkedObjects)) != 0;
  bool hit = false;
  return svc::World().SweptSphere(sweep, &hit) && hit;
}

ACT_DEFAULTS(ConditionIsOnSnow) {}
bool ConditionIsOnSnow::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::Peds().IsOnSnow(c->Ped);
}

ACT_DEFAULTS(ConditionFindSnow) { SetParam<float>(offsetof(ConditionFloatImage, value), 10.0f); }
bool ConditionFindSnow::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  ConditionSurfaceSearch* search = svc::Peds().SurfaceSearch(c->Ped);
  if (!search) return false;
  CVector point;
  const bool found = svc::Gameplay().FindSnowNear(
      c->Ped, Param<float>(offsetof(ConditionFloatImage, value)), &point);
  // A failed search clears found but leaves the old point in place, so the point means something
  // only while found is set. ConditionFindSurface uses the same record.
  search->found = found;
  if (found) search->point = point;
  return found;
}

ACT_DEFAULTS(ConditionFindSurface) {
  SetParam<float>(offsetof(ConditionFindSurfaceImage, radius), 10.0f);
  SetParam<uint8_t>(offsetof(ConditionFindSurfaceImage, requireRoute), 1);
}
bool ConditionFindSurface::Evaluate(ActionContext* c) {
  CVector at;
  if (!c || !cond::PositionOf(c->Ped, &at)) return false;
  ConditionSurfaceSearch* search = svc::Peds().SurfaceSearch(c->Ped);
  if (!search) return false;
  const float radius = Param<float>(offsetof(ConditionFindSurfaceImage, radius));
  // Near the last find the answer stands without a new search.
  if (search->found && cond::Distance3D(search->point, at) <= radius) return true;
  // A failed search leaves found cleared, so the next evaluation searches again instead of taking
  // the shortcut above.
  search->found = svc::Gameplay().FindSurfaceNear(
      c->Ped, Param<int32_t>(offsetof(ConditionFindSurfaceImage, surface)), radius, &search->point,
      Param<uint8_t>(offsetof(ConditionFindSurfaceImage, requireRoute)) != 0);
  return search->found;
}

ACT_DEFAULTS(PedVelocityCond) {
  SetParam<float>(offsetof(ConditionPedVelocityImage, speed), 0.5f);
  SetParam<int32_t>(offsetof(ConditionPedVelocityImage, compareOp), 5);
  SetParam<uint8_t>(offsetof(ConditionPedVelocityImage, horizontal), 1);
}
bool PedVelocityCond::Evaluate(ActionContext* c) {
  CEntity* self = c ? cond::EntityOf(c->Ped) : nullptr;
  if (!self) return false;
  CEntity* vehicle = Vehicle(c->Ped);
  CVector v;
  // A rider is measured by the vehicle's speed, while the facing used below remains the ped's own.
  if (!svc::World().MoveSpeed(vehicle ? vehicle : self, &v)) return false;
  using I = ConditionPedVelocityImage;
  const bool horizontal = Param<uint8_t>(offsetof(I, horizontal)) != 0;
  const bool threeD = Param<uint8_t>(offsetof(I, threeD)) != 0;
  const bool along = Param<uint8_t>(offsetof(I, alongFacing)) != 0;
  CVector forward;
  self->GetForward(forward);
  float m = 0.0f;
  // Without horizontal only the vertical speed counts and threeD is ignored. For v = (3, 4, 12)
  // this gives 12; with horizontal and threeD the magnitude is 13, and with horizontal alone it is
  // 5.
  if (!horizontal)
    m = v.z;
  else if (threeD)
    m = along ? DotProduct(forward, v) : v.Magnitude();
  else
    m = along ? DotProduct(forward, CVector(v.x, v.y, 0.0f)) : v.Magnitude2D();
  // A magnitude carries no direction, so the vehicle's own facing supplies the sign: 5 units
  // backwards becomes -5. A speed along the facing is already signed.
  if (vehicle && !along) {
    CVector vf;
    vehicle->GetForward(vf);
    if (DotProduct(vf, v) < 0.0f) m = -m;  // rolling backwards
  }
  return CompareFloatsByOperator(m, Param<float>(offsetof(I, speed)),
                                 Param<int32_t>(offsetof(I, compareOp)));
}

ACT_COMPARE_DEFAULTS(ConditionDriveForce, 0.0f, 4)
bool ConditionDriveForce::Evaluate(ActionContext* c) {
  ConditionVehicleFacts f;
  if (!c || !VehicleFacts(Vehicle(c->Ped), &f)) return false;
  return ACT_COMPARE(f.driveForce);
}

ACT_COMPARE_DEFAULTS(ConditionSteering, 0.0f, 4)
bool ConditionSteering::Evaluate(ActionContext* c) {
  ConditionVehicleFacts f;
  if (!c || !VehicleFacts(Vehicle(c->Ped), &f)) return false;
  // Radians become degrees with the sign turned round: an angle of 0.5 is compared as about -28.6.
  return ACT_COMPARE(-f.steerAngle * 180.0f / kPi);
}

ACT_COMPARE_DEFAULTS(ConditionSteeringFraction, 0.0f, 4)
bool ConditionSteeringFraction::Evaluate(ActionContext* c) {
  ConditionVehicleFacts f;
  if (!c || !IsBike(Vehicle(c->Ped), &f)) return false;
  // The lock is stored in degrees but the steer angle is in radians, so they must share a unit
  // before dividing. With a lock of 35 degrees, about 0.61 radians, an angle of -0.305 gives about
  // 0.5.
  const float fullLock = f.maxSteerDegrees * kPi / 180.0f;
  if (fullLock == 0.0f) return false;  // no lock to measure against
  return ACT_COMPARE(-f.steerAngle / fullLock);
}

ACT_DEFAULTS(ConditionIsPowerSliding) {}
bool ConditionIsPowerSliding::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  ConditionVehicleFacts f;
  // On a bike the slide still counts for 250 ms after its last recorded time, which bridges short
  // gaps: a slide at 1000 holds through 1249. A bike rider never reaches the ped test below.
  if (IsBike(Vehicle(c->Ped), &f))
    return f.powerSlide > 0.0f || cond::NowMs() < f.lastPowerSlideMs + kBikeSlideHoldMs;
  float amount = 0.0f;
  return cond::PedFlag(c->Ped, kFlagPhysicsPed) && svc::Peds().PowerSlide(c->Ped, &amount) &&
         amount > 0.0f;
}

ACT_DEFAULTS(ConditionBikeIsLocked) {}
// Both this and the upright test look at the ped's target vehicle, not its current one, so the ped
// need not be riding.
bool ConditionBikeIsLocked::Evaluate(ActionContext* c) {
  ConditionVehicleFacts f;
  // The bike's own byte has bit 3 as its padlock: a locked bike is one that has it set.
  return c && IsBike(TargetVehicle(c->Ped), &f) && (f.bikeFlags & kBikePadlockedBit) != 0;
}

ACT_DEFAULTS(ConditionBikeIsUpright) {}
bool ConditionBikeIsUpright::Evaluate(ActionContext* c) {
  ConditionVehicleFacts f;
  CEntity* v = c ? TargetVehicle(c->Ped) : nullptr;
  // The bike test comes first because it also rejects a null vehicle before its axes are read.
  return IsBike(v, &f) && Upright(v);
}

ACT_COMPARE_DEFAULTS(ConditionBalanceMeterPosition, 1.0f, 3)
bool ConditionBalanceMeterPosition::Evaluate(ActionContext* c) {
  if (!c || !c->Ped || svc::Peds().PlayerPed() != c->Ped) return false;
  float offset = 0.0f, width = 0.0f;
  if (!svc::Hud().BalanceMeter(&offset, &width)) return false;
  // A meter without width has no ends.
  if (!(width > 0.0f)) return false;
  // Measured in half widths: with a width of 80, an offset of 20 gives 0.5 and one of 40 gives 1,
  // the default threshold.
  return ACT_COMPARE(offset / (width * 0.5f));
}

/*
 * Tests where a ped stands relative to targets, points, trigger volumes, liquid, paths and combat
 * zones. Each Evaluate picks an entity or point through the services, often with a chain of
 * fallbacks, then measures distance, bearing or side with the shared geometry helpers and compares
 * the result with parameters from the condition's image. Whatever cannot be found makes the test
 * false. Some evaluations leave something behind: ConditionTargetRelativePosition can link two
 * peds as grapple targets, and ConditionNearPoint caches the index of its point list.
 */
#include <cmath>
#include <cstddef>

#include "acttree/conditions/ai_condition_hooks.h"
#include "acttree/controller/condition_geometry.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/spatial_conditions.h"
#include "app/core/general_maths.h"
#include "world/entities/entity.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "services/ai_service.h"

namespace {
// Byte offsets of consecutive four-byte parameters in the image. Each condition decides for itself
// whether an offset holds an integer, a float or a byte.
constexpr uint32_t kA = 4;  // first parameter
constexpr uint32_t kB = 8;
constexpr uint32_t kC = 12;
constexpr int32_t kKindPOI = 14;
constexpr int32_t kKindTargetProp = 4;
constexpr int32_t kBodyParts = 6;
constexpr float kFarBand = 100.0f;
constexpr float kRouteTolerance = 0.3f;
constexpr const char* kFeetSyncSocket = "FeetSync";

CEntity* OfKind(CPed* ped, int32_t kind) {
  return ped ? svc::Peds().EntityOfKind(ped, kind) : nullptr;
}
// The entity of a kind, else the best target, else the evaluated entity.
CEntity* KindOrFallback(CPed* ped, int32_t kind) {
  CEntity* t = OfKind(ped, kind);
  if (!t) t = ped ? svc::Peds().BestTargetEntity(ped) : nullptr;
  if (!t) t = ped ? svc::AI().EvaluatedEntity(ped) : nullptr;
  return t;
}
// The bearing from the ped to a point, 0..2 pi.
bool BearingTo(CPed* ped, const CVector& to, float* bearing) {
  CEntity* self = cond::EntityOf(ped);
  CVector right, forward, up;
  if (!cond::AxesOf(self, &right, &forward, &up)) return false;
  CVector u = to - self->GetPosition();
  u.Normalise();
  *bearing = cond::Bearing(forward, right, u);
  return true;
}
// The tolerance applies to either side of the wanted bearing, so 1.57 around 0 accepts about half
// a circle: a bearing of 1.0 passes and 2.0 fails.
bool WithinBearing(CPed* ped, const CVector& to, float wanted, float tolerance) {
  float b = 0.0f;
  return BearingTo(ped, to, &b) && std::fabs(AngleDifference(b, wanted)) <= tolerance;
}
}  // namespace

#define ACT_DEFAULTS(cls) cls::cls()

namespace {
// Picks one end of the comparison in ConditionRelativePosition. Selector 0 prefers the locked
// target over the best one; an unknown selector gives null, which makes the condition false.
CEntity* Selected(CPed* ped, int32_t selector) {
  switch (selector) {
    case 0: {
      CEntity* t = ped ? svc::Peds().LockedTarget(ped) : nullptr;
      return t ? t : (ped ? svc::Peds().BestTargetEntity(ped) : nullptr);
    }
    case 1:
      return ped ? svc::Peds().TargetVehicle(ped) : nullptr;
    case 2:
      return cond::EntityOf(ped);
    case 3:
      return OfKind(ped, kKindTargetProp);
    default:
      return nullptr;
  }
}
}  // namespace

// By default the second entity is the ped itself, so the first is judged from where the ped
// stands.
ACT_DEFAULTS(ConditionRelativePosition) { SetParam<int32_t>(kC, 2); }
bool ConditionRelativePosition::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* a = Selected(c->Ped, Param<int32_t>(kA));
  CEntity* b = Selected(c->Ped, Param<int32_t>(kC));
  if (!a || !b) return false;
  const CVector d = a->GetPosition() - b->GetPosition();
  CVector right, forward, up;
  cond::AxesOf(b, &right, &forward, &up);
  const int32_t relation = Param<int32_t>(kB);
  float side = 0.0f;
  // Relations 0 and 1 use the second entity's forward vector turned a quarter to its right on the
  // ground plane: facing (0, 1) gives (1, 0). With that entity at the origin and the first at (3,
  // 5), the side is 3, which means right. Relations 2 and 3 measure along its up axis instead.
  if (relation == 0 || relation == 1)
    side = DotProduct(CVector(forward.y, -forward.x, 0.0f), d);
  else if (relation == 2 || relation == 3)
    side = DotProduct(up, d);
  else
    return false;
  // The odd relation is the exact complement of the even one, so a side of 0 counts as left or
  // below.
  return relation % 2 == 0 ? side > 0.0f : side <= 0.0f;
}

ACT_DEFAULTS(ConditionTargetRelativePosition) {
  SetParam<float>(kA, 1.0f);
  SetParam<float>(kC, 1.57f);
}
bool ConditionTargetRelativePosition::Evaluate(ActionContext* c) {
  using Img = ConditionTargetRelativePositionImage;
  if (!c || !c->Ped) return false;
  const int32_t kind = Param<int32_t>(offsetof(Img, kind));
  CEntity* t = OfKind(c->Ped, kind);
  // The point kind takes its position from the AI service below, so it may go on without an
  // entity; the other kinds must end up with one.
  if (!t && kind != kKindPOI) {
    t = c->Ped ? svc::Peds().BestTargetEntity(c->Ped) : nullptr;
    if (!t) t = c->Ped ? svc::AI().EvaluatedEntity(c->Ped) : nullptr;
    if (!t) return false;
  }
  if ((kind == 0 || kind == 1 || kind == 2) && !(t && t->IsPed())) return false;
  CVector q;
  if (kind == kKindPOI) {
    if (!svc::AI().CurrentPOIPosition(c->Ped, &q)) return false;
  } else {
    q = t->GetPosition();
    // A targeted prop is measured from its feet socket when it has one, otherwise from its own
    // position. The socket name is hashed once, on first use.
    static const HashID feetSync = ComputeNameHash(kFeetSyncSocket);
    CMatrix socket;
    if (kind == kKindTargetProp && t->IsPropAnim() && t->GetSocketPosition(feetSync, socket, false))
      q = socket.position;
  }
  CVector at;
  if (!cond::PositionOf(c->Ped, &at)) return false;
  if ((q - at).Magnitude() > Param<float>(kA)) return false;
  if (!WithinBearing(c->Ped, q, Param<float>(kB), Param<float>(kC))) return false;
  // The grapple step stays last because it writes: peds are linked only after distance and bearing
  // have passed.
  if (!Param<uint8_t>(offsetof(Img, grapple))) return true;
  CPed* other = cond::PedOf(t);
  if (!other) return false;
  const PedConditionFacts* mine = cond::FactsOf(c->Ped);
  const PedConditionFacts* theirs = cond::FactsOf(other);
  if (!mine || !theirs) return false;
  // Two free peds are linked both ways at once. If either already has a grapple target, the test
  // holds only when this ped's is the very entity found, so a target taken by a third ped is
  // refused.
  if (!mine->GrappleTarget && !theirs->GrappleTarget) {
    svc::Peds().SetGrappleTarget(other, c->Ped);
    svc::Peds().SetGrappleTarget(c->Ped, other);
    return true;
  }
  return mine->GrappleTarget == t;
}

ACT_DEFAULTS(ConditionTargetRelativePedCollisionSpheres) {
  SetParam<float>(kA, 1.0f);
  SetParam<float>(kC, 1.57f);
}
bool ConditionTargetRelativePedCollisionSpheres::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* t = KindOrFallback(c->Ped, 0);
  CPed* other = cond::PedOf(t);
  CVector at;
  if (!other || !cond::PositionOf(c->Ped, &at)) return false;
  for (int32_t part = 0; part < kBodyParts; ++part) {
    CVector centre;
    float r = 0.0f;
    if (!svc::Peds().BodyPartSphere(other, part, &centre, &r)) continue;
    // The sphere's radius is added to the allowed distance: with 1.0 and a radius of 0.2, a centre
    // 1.1 away is in reach and one 1.3 away is not. The bearing goes to the target's position, not
    // the sphere, so the first sphere in reach settles the answer.
    if ((centre - at).Magnitude() < Param<float>(kA) + r)
      return WithinBearing(c->Ped, t->GetPosition(), Param<float>(kB), Param<float>(kC));
  }
  return false;
}

ACT_DEFAULTS(ConditionTargetRelativeOrientation) {
  SetParam<float>(kB, 3.14159f);
  SetParam<float>(kC, 1.57f);
}
bool ConditionTargetRelativeOrientation::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* t = nullptr;
  // The byte switches from the best target to the grapple target, with no fallback between them.
  if (Param<uint8_t>(kA)) {
    const PedConditionFacts* f = cond::FactsOf(c->Ped);
    t = f ? f->GrappleTarget : nullptr;
  } else {
    t = c->Ped ? svc::Peds().BestTargetEntity(c->Ped) : nullptr;
  }
  CVector r1, f1, u1, r2, f2, u2;
  if (!t || !cond::AxesOf(cond::EntityOf(c->Ped), &r1, &f1, &u1) || !cond::AxesOf(t, &r2, &f2, &u2))
    return false;
  const float a = SafeAcos(DotProduct(f1, f2));
  // The angle between the two forward vectors has no sign, so left and right turns count alike.
  // The last parameter is a full width, hence the doubling: by default, opposite facings give w
  // near 0 and pass, while an angle of 2.0 gives w of about 1.14, doubled 2.28, which is over
  // 1.57.
  const float w = WrapAngle(std::fabs(a - Param<float>(kB)));
  return 2.0f * w <= Param<float>(kC);
}

ACT_DEFAULTS(ConditionTargetRelativePositionInsideBox) {
  using Img = ConditionInsideBoxImage;
  SetParam<float>(offsetof(Img, minX), -1.0f);
  SetParam<float>(offsetof(Img, maxX), 1.0f);
  SetParam<float>(offsetof(Img, minY), -1.0f);
  SetParam<float>(offsetof(Img, maxY), 1.0f);
  SetParam<float>(offsetof(Img, minZ), -1.0f);
  SetParam<float>(offsetof(Img, maxZ), 1.0f);
}
bool ConditionTargetRelativePositionInsideBox::Evaluate(ActionContext* c) {
  using Img = ConditionInsideBoxImage;
  if (!c || !c->Ped) return false;
  CEntity* t = OfKind(c->Ped, Param<int32_t>(offsetof(Img, kind)));
  CMatrix m;
  if (!t || !cond::MatrixOf(cond::EntityOf(c->Ped), &m)) return false;
  // The target is brought into the ped's own frame, so the box turns and moves with the ped. The
  // bounds are exclusive: a target exactly on a face is outside.
  const CVector l = InverseTransformPoint(m, t->GetPosition());
  auto inside = [&](float v, size_t lo, size_t hi) {
    return Param<float>(lo) < v && v < Param<float>(hi);
  };
  return inside(l.x, offsetof(Img, minX), offsetof(Img, maxX)) &&
         inside(l.y, offsetof(Img, minY), offsetof(Img, maxY)) &&
         inside(l.z, offsetof(Img, minZ), offsetof(Img, maxZ));
}

namespace {
// Measures on the ground plane, so height differences do not count. Callers must have checked the
// context and its ped.
bool RangeTo(ActionContext* c, CEntity* e, float threshold, int32_t op) {
  CVector at;
  return e && cond::PositionOf(c->Ped, &at) &&
         CompareFloatsByOperator(cond::Distance2D(at, e->GetPosition()), threshold, op);
}
}  // namespace

ACT_DEFAULTS(ConditionRangeToTarget) { SetParam<int32_t>(kB, 4); }
bool ConditionRangeToTarget::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* t = c->Ped ? svc::Peds().TargetEntity(c->Ped) : nullptr;
  if (!t) t = c->Ped ? svc::Peds().BestTargetEntity(c->Ped) : nullptr;
  if (!t) t = c->Ped ? svc::AI().SensedEntity(c->Ped) : nullptr;
  return RangeTo(c, t, Param<float>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionRangeToFocus) { SetParam<int32_t>(kB, 4); }
bool ConditionRangeToFocus::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  return RangeTo(c, c->Ped ? svc::AI().Focus(c->Ped) : nullptr, Param<float>(kA),
                 Param<int32_t>(kB));
}

ConditionNearPoint::ConditionNearPoint() { SetParam<int32_t>(kC, -1); }
// The cache slot is reset for stored images too, so the first Evaluate looks the name up whatever
// the bytes held there.
ConditionNearPoint::ConditionNearPoint(uint8_t* stored) : ConditionOf(stored) {
  SetParam<int32_t>(kC, -1);
}
bool ConditionNearPoint::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  int32_t index = Param<int32_t>(kC);
  // Here -1 means not found yet. A found index is kept and the name is not searched again; a
  // failed search stores -1 once more, so the next evaluation retries.
  if (index == -1) {
    const TreeBody* body = Body();
    const char* name = body ? body->Text(Param<uint32_t>(kA)) : nullptr;
    index = name ? svc::World().FindPointList(name) : -1;
    SetParam<int32_t>(kC, index);
  }
  CVector point, at;
  if (index == -1 || !svc::World().FirstPointOfList(index, &point) ||
      !cond::PositionOf(c->Ped, &at))
    return false;
  return cond::Distance3D(at, point) < Param<float>(kB);
}

namespace {
bool InNamedTrigger(const Condition& self, const ObjectImage& image, CPed* ped) {
  CVector at;
  if (!cond::PositionOf(ped, &at)) return false;
  const TreeBody* body = self.Body();
  const char* name = body ? body->Text(image.Get<uint32_t>(kA)) : nullptr;
  // The trigger is looked up by name on every call; no index is cached here.
  const int32_t index = name ? svc::World().FindTrigger(name) : -1;
  return index != -1 && svc::World().InTrigger(index, at);
}
}  // namespace

ACT_DEFAULTS(ConditionInTriggerVolume) {}
bool ConditionInTriggerVolume::Evaluate(ActionContext* c) {
  return c && InNamedTrigger(*this, Image(), c->Ped);
}

ACT_DEFAULTS(ConditionPlayerInTriggerVolume) {}
// Ignores the context: the player's position is tested whichever ped runs the tree.
bool ConditionPlayerInTriggerVolume::Evaluate(ActionContext*) {
  CPed* player = svc::Peds().PlayerPed();
  return InNamedTrigger(*this, Image(), player);
}

ACT_DEFAULTS(ConditionInTriggerVolumeOfType) {}
bool ConditionInTriggerVolumeOfType::Evaluate(ActionContext* c) {
  CVector at;
  // The type is cut down to a byte, so parameters should stay within 0..255.
  return c && c->Ped && cond::PositionOf(c->Ped, &at) &&
         svc::World().InTriggerOfType(static_cast<uint8_t>(Param<int32_t>(kA)), at);
}

namespace {
bool Liquid(CPed* ped, float* surfaceZ, int32_t* type) {
  return ped && svc::Peds().PedLiquid(ped, surfaceZ, type);
}
}  // namespace

ACT_DEFAULTS(ConditionLiquidLevel) {
  SetParam<float>(kA, -0.8f);
  SetParam<int32_t>(kB, 4);
}
bool ConditionLiquidLevel::Evaluate(ActionContext* c) {
  float surface = 0.0f;
  int32_t type = 0;
  CVector at;
  if (!c || !Liquid(c->Ped, &surface, &type) || !cond::PositionOf(c->Ped, &at)) return false;
  // The difference is negative below the surface: a ped at height 9 under a surface at 10 gives
  // -1.0, which is compared with the default -0.8.
  return CompareFloatsByOperator(at.z - surface, Param<float>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionLiquidType) { SetParam<int32_t>(kA, 1); }
bool ConditionLiquidType::Evaluate(ActionContext* c) {
  float surface = 0.0f;
  int32_t type = 0;
  if (!c || !Liquid(c->Ped, &surface, &type)) return false;
  // Zero accepts any type, but the ped must still have liquid reported for it.
  return Param<int32_t>(kA) == 0 || type == Param<int32_t>(kA);
}

ACT_DEFAULTS(ConditionSurfaceHardness) {}
bool ConditionSurfaceHardness::Evaluate(ActionContext* c) {
  int32_t surface = 0, hardness = 0;
  return c && c->Ped && svc::Peds().SurfaceType(c->Ped, &surface) &&
         svc::World().SurfaceHardness(surface, &hardness) && hardness == Param<int32_t>(kA);
}

// Without an evaluated or sensed entity there is nowhere to go: false.
ACT_DEFAULTS(CanPathToEntityCond) {}
bool CanPathToEntityCond::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* e = svc::AI().EvaluatedEntity(c->Ped);
  if (!e) e = svc::AI().SensedEntity(c->Ped);
  CVector at;
  if (!e || !cond::PositionOf(c->Ped, &at)) return false;
  // The byte adds the lowest bit to the flags given to the route query.
  const int32_t flags = Param<uint8_t>(kA) ? 3 : 2;
  return svc::AI().CanReach(at, e->GetPosition(), flags, kRouteTolerance);
}

ACT_DEFAULTS(ConditionHavePath) {}
bool ConditionHavePath::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  int32_t kind = -1;
  CEntity* e = nullptr;
  // Objectives other than kinds 12 and 13 fail before the path is looked at.
  if (!svc::AI().CurrentObjective(c->Ped, &kind, &e) || (kind != 12 && kind != 13)) return false;
  return svc::AI().CurrentPathValid(c->Ped);
}

ACT_DEFAULTS(ConditionJoinCombatZone) { SetParam<int32_t>(kB, 4); }
bool ConditionJoinCombatZone::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CPed* opponent = cond::PedOf(svc::AI().Attacker(c->Ped));
  if (!opponent) return false;
  const int32_t zone = Param<int32_t>(kB);
  // A zone outside 0..2, such as the default 4, means any: zones are tried from 0 upwards and the
  // first that accepts ends the search, so no further zone is joined.
  if (zone >= 0 && zone <= 2) return svc::AI().JoinCombatZone(c->Ped, opponent, zone);
  for (int32_t z = 0; z <= 2; ++z)
    if (svc::AI().JoinCombatZone(c->Ped, opponent, z)) return true;
  return false;
}

// A zone other than short, medium or long has no band: false.
ACT_DEFAULTS(ConditionInCombatZone) {
  SetParam<int32_t>(kA, 4);
  SetParam<float>(kB, 0.15f);
}
bool ConditionInCombatZone::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* t = c->Ped ? svc::Peds().TargetEntity(c->Ped) : nullptr;
  float shortLimit = 1.0f, mediumLimit = 2.0f;
  svc::AI().ZoneLimits(&shortLimit, &mediumLimit);
  float lo = 0.0f, hi = 0.0f;
  switch (Param<int32_t>(kA)) {
    case 0:
      lo = 0.0f, hi = shortLimit;
      break;
    case 1:
      lo = shortLimit, hi = mediumLimit;
      break;
    case 2:
      lo = mediumLimit, hi = kFarBand;
      break;
    default:
      return false;
  }
  CVector at;
  if (!t || !cond::PositionOf(c->Ped, &at)) return false;
  const float margin = Param<float>(kB);
  const float d = cond::Distance2D(at, t->GetPosition());
  // The margin widens the band at both ends, so neighbouring zones overlap. With limits 1 and 2
  // and a margin of 0.15, a distance of 1.1 lies in zone 0, up to 1.15, and in zone 1, from 0.85.
  return d >= lo - margin && d <= hi + margin;
}
#undef ACT_DEFAULTS

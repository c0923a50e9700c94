/*
 * Answers yes-or-no questions about the ped's last hit, nearby fires and projectiles, and the
 * entity under evaluation. Constructors write default parameters into the condition's data image,
 * and Evaluate reads them back through Param at the same offsets. ConditionTargetProjectile and
 * CatchProjectileCond store the projectile they find as the evaluated entity, which the owner,
 * type, model and speed conditions then read, so a finder has to succeed before those can describe
 * its projectile. CatchVolume does the geometry for catching: Reach builds it from the ped's pose
 * and SweptHit walks an object's path through it.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "acttree/conditions/ai_condition_hooks.h"
#include "acttree/controller/condition_geometry.h"
#include "acttree/conditions/ground_condition_hooks.h"
#include "acttree/conditions/prop_condition_hooks.h"
#include "acttree/conditions/weapon_condition_hooks.h"
#include "acttree/nodes/action_context.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/hit_conditions.h"
#include "acttree/core/condition_list.h"
#include "acttree/core/tree_body.h"
#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "services/ai_service.h"
#include "services/animation_service.h"
#include "services/effect_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "world/entities/entity.h"
#include "world/models/model_info.h"
#include "services/ped_service.h"

namespace {
// Differs from -1, the value cached for a failed lookup, so a bad name is looked up once rather
// than on every call.
constexpr int32_t kNotLookedUp = -1000;
constexpr int32_t kModelNotLookedUp = -2;
constexpr int16_t kBurningFire = -7;
constexpr int32_t kAltCollision = 3;
constexpr int32_t kFireMax = 10;
constexpr float kFireRaise = 0.4f;
// Serves twice: as the widest sideways miss that still counts, and as an extra added to the
// forward range.
constexpr float kFireReach = 1.3f;
// Speed limit handed to the projectile search when the speedLimit parameter is zero or negative,
// as its default of -1 is.
constexpr float kRestingSpeed = 2.0f;
constexpr int32_t kProjectileModelLast = 400;
constexpr float kMaxCatchSpeed = 10000.0f;
constexpr float kUnposedScale = 1.2f;
constexpr int32_t kSlotCount = 32;
// Multiplies a projectile's speed in the search's rough distance test, so faster ones are
// considered from further away.
constexpr float kSearchLead = 50.0f;
constexpr int32_t kObjectiveCatchTimed = 19;
constexpr int32_t kObjectiveCatch = 21;

const char* Text(const TreeBody* body, uint32_t slot) { return body ? body->Text(slot) : nullptr; }
CEntity* Evaluated(CPed* p) { return p ? svc::AI().EvaluatedEntity(p) : nullptr; }
CEntity* Sensed(CPed* p) { return p ? svc::AI().SensedEntity(p) : nullptr; }
void SetEvaluated(CPed* p, CEntity* e) { svc::AI().SetEvaluatedEntity(p, e); }
// An entity counts as a projectile when the weapon service finds a slot for it; the slot number
// itself is dropped here.
bool IsProjectile(CEntity* e) {
  int32_t slot = -1;
  return e && svc::Weapons().ProjectileSlotOf(e, &slot);
}
bool MoveSpeed(CEntity* e, CVector* v) { return e && svc::World().MoveSpeed(e, v); }
float BoundRadius(CEntity* e) { return e ? e->GetBoundRadius() : 0.0f; }
bool HandJoint(CPed* p, int32_t joint, CVector* at) {
  return svc::Animation().JointPosition(p, joint, at);
}
// The evaluated entity, or the sensed one when there is none.
CEntity* Subject(CPed* p) {
  CEntity* e = Evaluated(p);
  return e ? e : Sensed(p);
}
}  // namespace

// Checks distance, then heading, then elevation, and a point exactly on a limit is inside.
bool CatchVolume::Contains(const CVector& y) const {
  const CVector d = y - centre;
  if (d.Magnitude() > radius) return false;
  const float across =
      std::fabs(AngleDifference(GetHeadingToOrigin(direction), GetHeadingToOrigin(d)));
  // Negating <= instead of writing > makes a NaN angle fail too.
  if (!(across <= horizontal)) return false;
  const float up = AngleOfXY(direction.Magnitude2D(), direction.z);
  const float dUp = AngleOfXY(d.Magnitude(), d.z);
  return std::fabs(AngleDifference(up, dUp)) <= vertical;
}

CatchVolume CatchVolume::Reach(CPed* ped, int32_t joint, float offsetY, float offsetZ, float tilt,
                               float radius, float horizontal, float vertical, CVector* hand) {
  CatchVolume v;
  CEntity* self = cond::EntityOf(ped);
  // Without an entity the volume keeps its zero radius, and hand is left unwritten.
  if (!self) return v;
  CVector forward;
  self->GetForward(forward);
  // Flattening before normalising makes tilt an angle from the horizontal, whatever the ped's own
  // pitch.
  forward.z = 0.0f;
  forward.Normalise();
  // Stays unit length because the squares of cosine and sine add to 1. Facing (0, 1, 0) with a
  // tilt of 30 degrees gives about (0, 0.866, 0.5).
  v.direction = CVector(forward.x * std::cos(tilt), forward.y * std::cos(tilt), std::sin(tilt));
  v.radius = radius;
  v.horizontal = horizontal;
  v.vertical = vertical;
  CVector at;
  if (HandJoint(ped, joint, &at)) {
    v.centre = at;
  } else {
    at = self->GetPosition();
    v.centre = at + CVector(0.0f, 0.0f, 1.0f);
    // With the default catch parameters, radius 1.0 grows to 1.2 and the half-angles from 60 and
    // 30 degrees to 72 and 36.
    v.radius *= kUnposedScale;
    v.horizontal *= kUnposedScale;
    v.vertical *= kUnposedScale;
  }
  // Copied before the local offset is added, so callers get the unshifted point.
  if (hand) *hand = at;
  v.centre = v.centre + TransformDirection(self->GetMatrix(), CVector(0.0f, offsetY, offsetZ));
  return v;
}

// Treats the motion as a straight line at constant speed. Cheap rejections come first, then the
// part of the step inside the sphere is sampled with Contains, which adds the two angle limits.
bool CatchVolume::SweptHit(const CVector& x, const CVector& u, float q, float maxSpeed,
                           bool approaching, float timeStep, int32_t* tested) const {
  if (tested) *tested = 0;
  const float s = u.Magnitude();
  if (!(s <= maxSpeed)) return false;
  // Must come before the division by s below. It also precedes the approach test, so an object at
  // rest can pass even when approaching is set.
  if (s < 0.0001f) return Contains(x);
  // Approaching means the velocity has a part directed against the volume's facing; sideways
  // motion, with a dot product of 0, is refused.
  if (approaching && !(DotProduct(direction, u) < 0.0f)) return false;
  // The line through x must meet the sphere.
  const CVector along = u * (1.0f / s);
  const CVector toCentre = centre - x;
  // t is the signed distance along the path to the point nearest the centre, and missSqr is the
  // squared gap left there.
  const float t = DotProduct(toCentre, along);
  const float missSqr = (toCentre - along * t).MagnitudeSqr();
  if (missSqr > radius * radius) return false;
  // Picks a sample count that puts points roughly q apart; the small constants keep a zero q from
  // dividing by zero. With q = 0.1 and a step length of 1.0 this is floor(1.10011 / 0.1001) = 10
  // points.
  const float n = std::floor((s * timeStep + q + 0.0001f + 0.00001f) / (q + 0.0001f));
  if (!(n >= 1.0f)) return false;
  // The object moves less than about its own q in this step, so its start point stands for the
  // whole path. Returning here also keeps n - 1 below from being zero.
  if (n < 2.0f) {
    if (tested) *tested = 1;
    return Contains(x);
  }
  // Only samples inside the sphere can pass, so only the chord is walked, at
  // the step's own spacing but never more than kMaxCatchSamples points: a
  // small, fast object once cost up to a million tests a call.
  const float length = s * timeStep;
  // n points leave n - 1 gaps, so the last sample falls on the end of the step.
  const float spacing = length / (n - 1.0f);
  const float half = std::sqrt(std::max(0.0f, radius * radius - missSqr));
  // Rounding up to a multiple of spacing keeps the samples where a walk from the start would put
  // them. With t = 1.5, half = 0.8 and spacing 0.25, the chord begins at 0.7 and the first sample
  // is at 0.75.
  const float from = std::max(0.0f, std::ceil((t - half) / spacing) * spacing);
  const float to = std::min(length, t + half);
  // Empty when the chord lies behind the start, beyond the end of the step, or between two
  // neighbouring samples.
  if (!(from <= to)) return false;
  const float span = std::floor((to - from) / spacing) + 1.0f;
  // The float is compared before any cast, so a huge span never reaches the integer conversion.
  // When capped, 256 points are spread evenly from one end to the other, with 255 gaps.
  const bool capped = span > kMaxCatchSamples;
  const int32_t count = capped ? kMaxCatchSamples : static_cast<int32_t>(span);
  const float step = capped ? (to - from) / static_cast<float>(count - 1) : spacing;
  if (tested) *tested = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (tested) ++*tested;
    if (Contains(x + along * (from + step * static_cast<float>(k)))) return true;
  }
  return false;
}

// Expands to a constructor's qualified name, so the braces after each use are that constructor's
// body.
#define ACT_DEFAULTS(cls) cls::cls()

ACT_DEFAULTS(ConditionCollisionWeaponType) {
  SetParam<int32_t>(offsetof(ConditionCollisionWeaponImage, type), 2);
  SetParam<uint8_t>(offsetof(ConditionCollisionWeaponImage, byName), 1);
  SetParam<int32_t>(offsetof(ConditionCollisionWeaponImage, cache), kNotLookedUp);
}
// Works in one of two modes. By name, the hit weapon must equal the index looked up from the name;
// otherwise the type parameter selects a rule that combines the hit kind with facts about the
// weapon object.
bool ConditionCollisionWeaponType::Evaluate(ActionContext* c) {
  using I = ConditionCollisionWeaponImage;
  // The hit record alone: a prop's own tree reads its last hit too.
  if (!c || !c->ActionState) return false;
  const int32_t k = c->ActionState->hitKind;
  const int32_t w = c->ActionState->hitWeapon;
  if (Param<uint8_t>(offsetof(I, byName))) {
    int32_t cache = Param<int32_t>(offsetof(I, cache));
    if (cache == kNotLookedUp) {
      const char* name = Text(Body(), Param<uint32_t>(offsetof(I, name)));
      cache = name ? svc::World().WeaponModelIndex(name) : -1;
      // Written back into the condition's own parameters, so later calls skip the lookup and would
      // not notice a changed name.
      SetParam<int32_t>(offsetof(I, cache), cache);
    }
    return w == cache;
  }
  ConditionObjectFacts f;
  // Negative weapon values, such as the one for burning fire, are not object indices and must not
  // reach ObjectFacts.
  if (w < 0 || !cond::ObjectFacts(w, &f)) return false;
  // A throwable object that is not hand-held, hitting with kind 3, passes type 0 but fails type 1.
  // Type 3 ignores the facts themselves, yet still needs them to have been found.
  switch (Param<int32_t>(offsetof(I, type))) {
    case 0:
      return f.throwable && (k == 2 || k == 3);
    case 1:
      return f.throwable && f.handHeld && k == 2;
    case 2:
      return f.handHeld && k == 1;
    case 3:
      return k == 4;
    default:
      return false;
  }
}

ACT_DEFAULTS(ConditionAltWeaponCollisionType) {}
bool ConditionAltWeaponCollisionType::Evaluate(ActionContext* c) {
  return c && c->ActionState && c->ActionState->hitKind == kAltCollision;
}

ACT_DEFAULTS(ConditionDamageFromExplosion) {}
bool ConditionDamageFromExplosion::Evaluate(ActionContext* c) {
  return c && c->ActionState && c->ActionState->hitExplosion != 0;
}

ACT_DEFAULTS(ConditionDamageFromBurningFire) {}
bool ConditionDamageFromBurningFire::Evaluate(ActionContext* c) {
  // Fire is recorded as a reserved negative number in the weapon field, not as a hit kind.
  return c && c->ActionState && c->ActionState->hitWeapon == kBurningFire;
}

ACT_DEFAULTS(ConditionFireInRange) { SetParam<float>(offsetof(ConditionFloatImage, value), 3.0f); }
// Casts a ray from the weapon's nozzle along the ped's facing and treats each burning fire as a
// sphere of radius kFireReach. The first one touched ends the search.
bool ConditionFireInRange::Evaluate(ActionContext* c) {
  CEntity* self = c ? cond::EntityOf(c->Ped) : nullptr;
  if (!self) return false;
  CVector origin;
  // With no nozzle position, the ray starts 1 unit up the ped's own vertical axis.
  if (!svc::Weapons().WeaponNozzle(c->Ped, &origin))
    origin = TransformPoint(self->GetMatrix(), CVector(0.0f, 0.0f, 1.0f));
  CVector dir;
  self->GetForward(dir);
  CVector at[kFireMax];
  float strength[kFireMax] = {};
  const int32_t n = svc::Effects().ActiveFires(at, strength, kFireMax);
  // The default parameter of 3.0 gives a usable range of 4.3.
  const float range = Param<float>(offsetof(ConditionFloatImage, value)) + kFireReach;
  for (int32_t i = 0; i < n && i < kFireMax; ++i) {
    if (!(strength[i] > 0.0f)) continue;
    const CVector p = at[i] + CVector(0.0f, 0.0f, kFireRaise);
    // t is how far along the ray the fire lies, and the rest is its sideways miss. A raised fire 3
    // ahead and 1 to the side passes, since 3 is within 4.3 and 1 within 1.3; one 5 ahead fails on
    // range.
    const float t = DotProduct(p - origin, dir);
    if (t < 0.0f || t > range) continue;
    if ((p - (origin + dir * t)).Magnitude() <= kFireReach) return true;
  }
  return false;
}

ACT_DEFAULTS(ConditionTargetProjectile) {
  SetParam<float>(offsetof(ConditionTargetProjectileImage, radius), 1.5f);
  SetParam<float>(offsetof(ConditionTargetProjectileImage, speedLimit), -1.0f);
}
// Looks for the nearest slow projectile around the middle of the ped's body. The target prop and
// evaluated entity change only on success, so a failed test leaves earlier choices in place.
bool ConditionTargetProjectile::Evaluate(ActionContext* c) {
  using I = ConditionTargetProjectileImage;
  CEntity* self = c ? cond::EntityOf(c->Ped) : nullptr;
  if (!self || !svc::Peds().MayPickUpProjectiles(c->Ped)) return false;
  const CVector centre = self->GetPosition() + CVector(0.0f, 0.0f, 0.5f * self->GetHeight());
  int32_t model = -1;
  if (const char* name = Text(Body(), Param<uint32_t>(offsetof(I, model)))) {
    model = svc::World().ModelByNameInRange(name, 0, kProjectileModelLast);
    // A name that names no model matches no projectile.
    if (model == -1) return false;
  }
  CEntity* owner = nullptr;
  // Asking for the target's projectiles without having a target must fail here; otherwise the null
  // owner would look the same as not asking at all.
  if (Param<uint8_t>(offsetof(I, thrownByTarget))) {
    owner = svc::Peds().TargetEntity(c->Ped);
    if (!owner) return false;
  }
  const float limit = Param<float>(offsetof(I, speedLimit));
  CEntity* found = svc::Weapons().NearestProjectileEntity(centre, Param<float>(offsetof(I, radius)),
                                                          limit > 0.0f ? limit : kRestingSpeed,
                                                          model, owner, false);
  if (!found) return false;
  svc::Peds().SetTargetProp(c->Ped, found, 0);
  SetEvaluated(c->Ped, found);
  return true;
}

// Angles are kept in degrees here and turned into radians in Evaluate.
ACT_DEFAULTS(CatchProjectileCond) {
  using I = ConditionCatchProjectileImage;
  SetParam<int32_t>(offsetof(I, handJoint), 12);
  SetParam<float>(offsetof(I, offsetY), -0.1f);
  SetParam<float>(offsetof(I, offsetZ), -0.1f);
  SetParam<float>(offsetof(I, horizontalDegrees), 60.0f);
  SetParam<float>(offsetof(I, verticalDegrees), 30.0f);
  SetParam<float>(offsetof(I, radius), 1.0f);
  SetParam<uint8_t>(offsetof(I, approachingOnly), 1);
}
// Tests the evaluated projectile first and, if allowed, the other projectile slots after it. The
// ped's catch objective is then updated whatever the outcome, so calling this can end an objective
// even when it returns false.
bool CatchProjectileCond::Evaluate(ActionContext* c) {
  using I = ConditionCatchProjectileImage;
  CEntity* self = c ? cond::EntityOf(c->Ped) : nullptr;
  if (!self) return false;
  CEntity* p = Evaluated(c->Ped);
  // Something evaluated that is not a projectile is ignored, and the null p then excludes no slot
  // from the search below.
  if (!IsProjectile(p)) p = nullptr;
  bool r = false;

  const float radians = kPi / 180.0f;
  CVector origin;
  const CatchVolume v = CatchVolume::Reach(
      c->Ped, Param<int32_t>(offsetof(I, handJoint)), Param<float>(offsetof(I, offsetY)),
      Param<float>(offsetof(I, offsetZ)), Param<float>(offsetof(I, tiltDegrees)) * radians,
      Param<float>(offsetof(I, radius)), Param<float>(offsetof(I, horizontalDegrees)) * radians,
      Param<float>(offsetof(I, verticalDegrees)) * radians, &origin);
  const bool approaching = Param<uint8_t>(offsetof(I, approachingOnly)) != 0;
  const float dt = CFrameTimer::m_timeStep;
  CVector u;
  if (p && MoveSpeed(p, &u))
    r = v.SweptHit(p->GetPosition(), u, BoundRadius(p), kMaxCatchSpeed, approaching, dt);

  if (Param<uint8_t>(offsetof(I, searchAll)) && !r) {
    for (int32_t i = 0; i < kSlotCount; ++i) {
      ConditionProjectileSlot s;
      if (!svc::Weapons().ProjectileSlot(i, &s) || !s.active || !s.entity || s.entity == p)
        continue;
      CVector vel;
      if (!MoveSpeed(s.entity, &vel)) continue;
      const CVector d = s.entity->GetPosition() - origin;
      const float q = BoundRadius(s.entity);
      // A cheap distance test before the sampled one. With radius 1.0, speed 0.1 and bound radius
      // 0.2, the projectile must be nearer than 1 + 5 + 0.2 = 6.2 to the hand.
      const float reach = Param<float>(offsetof(I, radius)) + kSearchLead * vel.Magnitude() + q;
      if (!(reach > d.Magnitude())) continue;
      // Here approaching is judged towards the hand, while SweptHit judges it against the volume's
      // facing, so a searched projectile must satisfy both. One at rest is skipped here, unlike
      // the evaluated projectile above.
      if (approaching && !(DotProduct(d, vel) < 0.0f)) continue;
      r = v.SweptHit(s.entity->GetPosition(), vel, q, kMaxCatchSpeed, approaching, dt);
      if (r) {
        // Hands the catch on to later conditions. The loop stops at the first slot that passes,
        // which need not be the nearest.
        SetEvaluated(c->Ped, s.entity);
        break;
      }
    }
  }

  int32_t kind = -1, limit = -1;
  if (svc::AI().ObjectiveTimeLimit(c->Ped, &kind, &limit)) {
    // A limit of -1 means the objective does not expire.
    const bool expired = limit != -1 && cond::NowMs() > static_cast<uint32_t>(limit);
    // Kind 19 ends only when its time runs out; kind 21 also ends on a catch. With a limit of
    // 5000, a catch at 4000 removes kind 21 at once but leaves kind 19 until after 5000.
    if ((kind == kObjectiveCatchTimed && expired) || (kind == kObjectiveCatch && (expired || r)))
      svc::AI().RemoveCurrentObjective(c->Ped);
  }
  return r;
}

ACT_DEFAULTS(ConditionGetProjectileOwner) {}
// Goes from the evaluated entity to its slot, and from the slot to the owner. The owner becomes
// the sensed entity, so the projectile stays the evaluated one.
bool ConditionGetProjectileOwner::Evaluate(ActionContext* c) {
  CEntity* e = c ? Evaluated(c->Ped) : nullptr;
  int32_t index = -1;
  ConditionProjectileSlot s;
  if (!e || !svc::Weapons().ProjectileSlotOf(e, &index) ||
      !svc::Weapons().ProjectileSlot(index, &s) || !s.active || !s.owner)
    return false;
  svc::AI().SetSensedEntity(c->Ped, s.owner);
  return true;
}

ACT_DEFAULTS(ConditionEvaluatedEntityType) {
  SetParam<int32_t>(offsetof(ConditionNameCacheImage, cache), kNotLookedUp);
}
bool ConditionEvaluatedEntityType::Evaluate(ActionContext* c) {
  CEntity* e = c ? Evaluated(c->Ped) : nullptr;
  if (!e) return false;
  int32_t cache = Param<int32_t>(offsetof(ConditionNameCacheImage, cache));
  if (cache == kNotLookedUp) {
    const char* name = Text(Body(), Param<uint32_t>(offsetof(ConditionNameCacheImage, name)));
    // A missing name returns without filling the cache, so the next call tries again; a name that
    // is present is cached whatever the lookup gives.
    if (!name) return false;
    cache = svc::World().WeaponModelIndex(name);
    SetParam<int32_t>(offsetof(ConditionNameCacheImage, cache), cache);
  }
  return cache != -1 && e->modelIndex == cache;
}

ACT_DEFAULTS(ConditionEntityIsModel) {
  SetParam<int32_t>(offsetof(ConditionNameCacheImage, cache), kModelNotLookedUp);
}
// Accepts the sensed entity when nothing is evaluated, unlike ConditionEvaluatedEntityType. A
// missing name is cached here as -1, which then matches nothing.
bool ConditionEntityIsModel::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  int32_t cache = Param<int32_t>(offsetof(ConditionNameCacheImage, cache));
  if (cache == kModelNotLookedUp) {
    const char* name = Text(Body(), Param<uint32_t>(offsetof(ConditionNameCacheImage, name)));
    int32_t index = -1;
    cache = name && CModelInfo::GetModelInfoByName(name, &index) ? index : -1;
    SetParam<int32_t>(offsetof(ConditionNameCacheImage, cache), cache);
  }
  CEntity* e = Subject(c->Ped);
  return e && cache != -1 && e->modelIndex == cache;
}

ACT_DEFAULTS(ConditionEntitySpeed) {}
bool ConditionEntitySpeed::Evaluate(ActionContext* c) {
  CVector v;
  // Having no entity or no speed is a plain failure, so a "less than" comparison does not pass by
  // treating it as speed 0.
  if (!c || !MoveSpeed(Subject(c->Ped), &v)) return false;
  return CompareFloatsByOperator(v.Magnitude(),
                                 Param<float>(offsetof(ConditionFloatCompareImage, threshold)),
                                 Param<int32_t>(offsetof(ConditionFloatCompareImage, compareOp)));
}

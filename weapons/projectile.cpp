/*
 * Moves a projectile through its flight and lets it harm peds once it has landed. The control step
 * picks one of several flights (frisbee, thrust, scaled fall or plain object) from the
 * projectile's slot, which is fetched anew through slotIndex each time. The collision step handles
 * the marker and the harm before the object's own step, and PassesThrough filters out entities
 * that the projectile must not meet. Slots and their butes can be null, so the methods check them
 * before use.
 */
#include "weapons/projectile.h"

#include <algorithm>
#include <cmath>

#include "acttree/nodes/butes_tree.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "platform/log.h"
#include "services/audio_service.h"
#include "services/render_service.h"
#include "services/vehicle_service.h"
#include "world/collision/col_model.h"
#include "world/entities/pools.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_indices.h"
#include "world/pool_layout.h"
#include "weapons/projectile_butes.h"
#include "weapons/projectile_slots.h"

// operator new places the object in a pool slot, so a class that outgrew the stride would run into
// the next slot.
static_assert(sizeof(CProjectile) <= PoolSlotStride(PoolId::Projectile));

namespace {
const CVector kHeadOffset(0.0f, 0.0f, 1.5f);
// The ped radius, shrunk to two thirds, that an armed projectile reaches.
constexpr float kPedReach = 0.35f * 0.66f;
constexpr int32_t kLandedHarmKind = 3;
constexpr uint32_t kLauncherImmunityMs = 200;
}  // namespace

CProjectile::CProjectile(int32_t modelIndex, int32_t slot) : CObject(modelIndex, true) {
  mass = 1.0f;
  turnMass = 1.0f;
  airResistance = 0.99999f;
  elasticity = 0.75f;
  SetFlag(kEfUsesCollision, true);
  gravityFactor = 1.0f;
  secondDamage = 0.0f;
  slotIndex = slot;
  hitCounter = 0;
  flyByPlayed = false;
  bounceCount = 0;
  statCounted = false;
  flightSound = 0;
  SetFlag(kEfProjectile, true);
  creatorKind = kObjectCreatorMission;
  projectileSlot = slot;
}

CProjectile::~CProjectile() { flightSound = 0; }

// Being noexcept, a null return makes the new expression skip the constructor and yield null, so
// callers must check the result.
void* CProjectile::operator new(size_t size) noexcept {
  CPool* pool = CPools::GetProjectilePool();
  // Up to 15 bytes above the pool's object size are let through: with a size of 100, 115 passes
  // and 116 is refused.
  if (!pool || size > static_cast<size_t>(pool->GetObjectSize()) + 15) {
    plat::Log("CProjectile: no pool for a projectile of %zu bytes", size);
    return nullptr;
  }
  return pool->New();
}

void CProjectile::operator delete(void* p) {
  if (!p) return;
  if (CPool* pool = CPools::GetProjectilePool()) pool->Delete(p);
}

ProjectileButes* CProjectile::Butes() const {
  const CProjectileSlot* slot = CProjectileSlots::GetInfo(slotIndex);
  return slot ? slot->butes : nullptr;
}

void CProjectile::SetIsStatic(bool on) {
  const CProjectileSlot* slot = CProjectileSlots::GetInfo(slotIndex);
  if (on && slot && slot->frisbee && matrix) {
    // A frisbee comes to rest lying flat.
    CMatrix& m = matrix->matrix;
    // With up set to z, the two cross products drop the tilt but keep the heading: forward (0,
    // 0.8, 0.6) gives right (0.8, 0, 0), then forward (0, 0.8, 0). Orthonormalise restores the
    // unit lengths.
    m.up = CVector(0.0f, 0.0f, 1.0f);
    m.right = CrossProduct(m.forward, m.up);
    m.forward = CrossProduct(m.up, m.right);
    m.Orthonormalise();
  }
  CObject::SetIsStatic(on);
}

void CProjectile::ApplyGravity() {
  // stepScale is set by UpdateFallTimeScale, so a scaled fall also scales gravity. With both
  // factors and the time step at 1, a step takes 0.008 off the vertical speed.
  if (physFlagsA & kPhysAGravity) moveSpeed.z -= GetGravity() * CFrameTimer::m_timeStep * stepScale;
}

void CProjectile::ProcessControl() {
  if (GetFlag(kEfSkipCollisionOnce)) return;
  const CProjectileSlot* slot = CProjectileSlots::GetInfo(slotIndex);
  const ProjectileButes* butes = slot ? slot->butes : nullptr;
  // The fly-by passes the player's head once.
  const char* flyBy = butes ? butes->Name(projectile_fields::kFlyBySoundName) : nullptr;
  if (flyBy && *flyBy && !flyByPlayed) {
    if (CEntity* player = CWorld::FindPlayerPed()) {
      const CVector d = player->GetPosition() + kHeadOffset - GetPosition();
      // Squared distance, so the head must be within 2 units.
      if (d.MagnitudeSqr() <= 4.0f) {
        CVector u = moveSpeed;
        u.Normalise();
        // The sound is placed at the point of the flight line nearest the head. Flying along x
        // with the head 1 ahead and 1 to the side, the product is 1 and the sound plays 1 unit
        // ahead.
        svc::Audio().PlaySoundAt(flyBy, GetPosition() + u * DotProduct(u, d));
        flyByPlayed = true;
      }
    }
  }
  if (slot && slot->frisbee) {
    if (rwObject) {
      // This path returns without running CObject::ProcessControl, so the last impact and the
      // contact flags are cleared here. A frisbee without an rwObject falls through to the flights
      // below.
      CPhysical::ClearLastImpact();
      SetFlag(kEfContact4, false);
      SetFlag(kEfCollisionDone, false);
      SetFlag(kEfContactThisStep, false);
      SetFlag(kEfHitFixed, false);
      ProcessFrisbeeFlight();
      return;
    }
  }
  if (slot && slot->thrustTime != 0) {
    CObject::ProcessControl();
    ApplyThrust();
  } else if (butes && butes->Flag(projectile_fields::kFallingTimeScaleEnabled)) {
    CObject::ProcessControl();
    UpdateFallTimeScale();
  } else {
    CObject::ProcessControl();
  }
}

bool CProjectile::PassesThrough(const CEntity* other) const {
  const CProjectileSlot* slot = CProjectileSlots::GetInfo(slotIndex);
  // Without an active slot and an owner there is nobody to exempt, so everything is met.
  if (!other || !slot || !slot->active || !slot->owner) return false;
  // A throw leaves the hand inside its thrower's body.
  if (other == slot->owner && CFrameTimer::m_gameTimeMs - slot->startTime < kLauncherImmunityMs)
    return true;
  // Unlike the thrower's own exemption, this one has no time limit; it lasts as long as the owner
  // drives the vehicle.
  return other->IsVehicle() && svc::Vehicles().Driver(other) == slot->owner;
}

int32_t CProjectile::ProcessEntityCollision(const CMatrix& before, CEntity* other,
                                            CColContact& contact, bool flag) {
  if (PassesThrough(other)) return 0;
  return CObject::ProcessEntityCollision(before, other, contact, flag);
}

void CProjectile::ApplyThrust() {
  const CProjectileSlot* slot = CProjectileSlots::GetInfo(slotIndex);
  const ProjectileButes* butes = slot ? slot->butes : nullptr;
  if (!slot || !butes) return;
  const uint32_t now = CFrameTimer::m_gameTimeMs, start = slot->startTime;
  const int32_t t = slot->thrustTime;
  // A negative time passes the non-zero test in ProcessControl and is stopped here, before the
  // cast to unsigned.
  if (t <= 0 || now - start >= static_cast<uint32_t>(t)) return;
  const int32_t r =
      static_cast<int32_t>(butes->F32(projectile_fields::kThrustFadeStart) * static_cast<float>(t));
  float f = 0.0f;
  if (now - start > static_cast<uint32_t>(r)) {
    // Thrust is full up to r, then fades linearly to nothing at t. With t 1000 and a fade start of
    // 0.5, r is 500, and at 750 ms f is 0.5, leaving half the thrust. The divisor cannot be 0: the
    // elapsed time is above r and below t.
    f = static_cast<float>(now - start - static_cast<uint32_t>(r)) / static_cast<float>(t - r);
    if (f >= 1.0f) return;
  }
  const float g = 1.0f - f, k = butes->F32(projectile_fields::kThrustFactor);
  moveSpeed += moveSpeed * (k * CFrameTimer::m_timeStep * g);
  moveSpeed.z += k * butes->F32(projectile_fields::kLiftFactor) * g;
}

void CProjectile::UpdateFallTimeScale() {
  const ProjectileButes* butes = Butes();
  // Written on each call, so the scale returns to 1 as soon as the fall is no faster than 0.1.
  stepScale =
      moveSpeed.z < -0.1f && butes ? butes->F32(projectile_fields::kFallingTimeScale) : 1.0f;
}

void CProjectile::ProcessFrisbeeFlight() {
  const LaidOutButes* f = DefaultFrisbeeButes();
  if (!f) return;
  // Speeds are per time step, at 50 steps a second; the physics below works per second, and the
  // 0.02 at the end converts back.
  CVector v = moveSpeed * 50.0f;
  const CVector up = GetMatrix().up;
  float dt = std::min(CFrameTimer::m_timeStep / 50.0f, 0.0333f);
  const float s = f->F32(frisbee_fields::kTimeScale);
  dt *= s;
  // The time scale multiplies dt and divides the speed, and the last line multiplies the speed by
  // it again. A scale of 0 would divide by zero, so the speed is taken as zero and the disc stops.
  v = s == 0.0f ? CVector() : v * (1.0f / s);
  // Splits the velocity into the part through the disc, which gets the normal drag, and the part
  // along its plane, which makes the lift.
  const CVector n = up * DotProduct(up, v);
  const CVector p = v - n;
  const float speed = p.Magnitude();
  float lift = f->F32(frisbee_fields::kBaseLift);
  // Lift grows with the logarithm of the speed: when the quotient is 9, log10(10) is 1 and 0.5 is
  // added to the base. Near-zero speeds keep the base lift.
  if (speed > 0.00001f)
    lift += 0.5f * std::log10(speed * 100.0f / f->F32(frisbee_fields::kLiftReferenceSpeed) + 1.0f);
  lift = std::min(lift, f->F32(frisbee_fields::kMaximumLift));
  const float gravity = f->F32(frisbee_fields::kGravity);
  // Lift is a multiple of gravity along the disc's up: at lift 1 a level disc cancels gravity
  // exactly, while a tilted one is pushed sideways.
  const CVector a = up * (-gravity * lift) - n * f->F32(frisbee_fields::kNormalDrag);
  v.z += gravity * dt;
  v += a * dt;
  v += (v * -f->F32(frisbee_fields::kLinearDrag)) * dt;
  if (matrix) {
    UpdateFromRwFrame();
    matrix->matrix.Orthonormalise();
  }
  moveSpeed = v * (0.02f * s);
}

void PlayProjectileAnim(CProjectile* projectile, const ProjectileButes* butes, bool armed,
                        bool launch) {
  if (!projectile || !butes) return;
  using namespace projectile_fields;
  const uint32_t offset = launch ? (armed ? kArmedLaunchAnim : kLaunchAnim)
                                 : (armed ? kArmedLandingAnim : kLandingAnim);
  if (butes->Hash(offset) == 0) return;
  // Projectile models carry no animated model here: nothing plays.
}

void CProjectile::ProcessCollision(int32_t pass) {
  // The bag and the paper roll show where they lie once at rest (still, waiting for collision
  // or still on the moving list).
  const bool atRest = GetFlag(kEfStatic) || GetFlag(kEfFixed) || GetFlag(kEfSkipCollisionOnce);
  if (atRest && modelIndex >= 0 && (modelIndex == MI_poobag || modelIndex == MI_W_TPRoll))
    svc::Render().RequestThrownItemMarker(modelIndex, GetPosition());
  const CProjectileSlot* slot = CProjectileSlots::GetInfo(slotIndex);
  // Runs before the object's step, so peds are tested against the position at the start of the
  // pass.
  if (slot && slot->active && slot->armed && slot->landed) HarmNearbyPeds();
  CObject::ProcessCollision(pass);
}

void CProjectile::HarmNearbyPeds() {
  const CProjectileSlot* slot = CProjectileSlots::GetInfo(slotIndex);
  const CColModel* model = GetColModel();
  if (!slot || !model || !model->data || model->data->numSpheres <= 0) return;
  const CColSphere& sphere = model->data->spheres[0];
  const CVector centre = TransformPoint(GetMatrix(), sphere.centre);
  const float r = sphere.radius;
  CRect rect;
  GetBoundRect(rect);
  SectorRange range;
  if (!GetSectorRange(rect, range)) return;
  // A ped linked into two sectors is harmed once a pass.
  AdvanceQueryStamp();
  for (int32_t y = range.y0; y <= range.y1; ++y)
    for (int32_t x = range.x0; x <= range.x1; ++x)
      for (PtrNode* n = GetSector(x, y)->lists[kSectorListPeds]; n; n = GetNextPtrNode(n)) {
        CEntity* e = GetPtrNodeEntity(n);
        if (!e || !e->IsPed() || !StampEntity(e)) continue;
        const CVector d = e->GetPosition() - centre;
        // With a radius of 0.5, a ped is reached within about 0.73 units and less than 0.55 in
        // height. The negated tests also skip a ped whose distance is not a number.
        if (!(d.Magnitude() < r + kPedReach) || !(std::fabs(d.z) < 1.1f * r)) continue;
        PedHitArgs hit;
        hit.damage = slot->damage;
        hit.value2 = secondDamage;
        // The cast holds only for a ped; any other owner leaves the hit without an attacker.
        hit.attacker =
            slot->owner && slot->owner->IsPed() ? static_cast<CPed*>(slot->owner) : nullptr;
        hit.weapon = slot->model;
        hit.kind = kLandedHarmKind;
        static_cast<CPed*>(e)->ApplyDamage(hit);
      }
}

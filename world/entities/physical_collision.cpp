// The step in which a physical actually moves: integrate, sweep its model
// against the entities of its sectors, back off before the first contact and
// slide (or bounce, or stick), and hand each contact to its consequences.
#include <cfloat>
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "app/core/random_generator.h"
#include "world/collision/col_model_pair.h"
#include "world/collision/col_sweep.h"
#include "world/entities/world_collision.h"
#include "world/entities/entity.h"
#include "world/entities/physical.h"
#include "world/entities/ptr_node.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_indices.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "services/weapon_service.h"
#include "services/action_tree_service.h"
#include "services/effect_service.h"
#include "services/audio_service.h"
#include "services/minigame_service.h"
#include "services/gameplay_service.h"

namespace {

constexpr float kGroundBackOff = 0.05f;
// A fraction of the move, not a distance: it is taken off the contact's depth, which runs from 0
// at the start of the step to 1 at its end.
constexpr float kSweepBackOff = 0.005f;
constexpr float kSlidePushOut = 0.001f;
constexpr int32_t kMaxSweeps = 3;
constexpr float kPedElasticity = 0.75f;
constexpr uint32_t kOwnProjectileImmunityMs = 200;
constexpr float kSpentProjectileSpeed = 0.03f;

bool IsProjectile(const CEntity* e) { return e && e->GetFlag(kEfProjectile); }
// A negative index matches nothing, even an entity whose own modelIndex is the same negative
// number.
bool IsModel(const CEntity* e, int32_t mi) { return mi >= 0 && e->modelIndex == mi; }
bool IsDogOrRat(const CEntity* e) { return IsModel(e, MI_Rat_Ped) || svc::Peds().IsDogPed(e); }
ProjectileInfo* InfoOf(const CEntity* e) { return svc::Weapons().ProjectileInfoOf(e); }

void Damage(CEntity* target, float amount, CEntity* source, int32_t weapon, int32_t part) {
  EntityDamage hit;
  hit.amount = amount;
  hit.attacker = source;
  hit.weapon = weapon;
  hit.bodyPart = part;
  target->ApplyDamage(hit);
}

// A ped aiming at the entity it touched notes it.
void MarkTouchedTarget(CEntity* ped, const CEntity* other) {
  if (ped->IsPed() && svc::Peds().PedTarget(ped) == other) svc::Peds().SetTouchedTarget(ped);
}

bool HasParts(const CColModel* m) {
  return m && m->data &&
         (m->data->numSpheres > 0 || m->data->numBoxes > 0 || m->data->numTriangles > 0);
}

}  // namespace

bool CPhysical::IsOwnVehicleProjectile(const CEntity* vehicle, const CEntity* projectile) {
  const ProjectileInfo* info = InfoOf(projectile);
  CEntity* driver = svc::Vehicles().Driver(vehicle);
  if (info && driver && info->launcher == driver) return true;
  return svc::Vehicles().FiresOwnProjectiles(vehicle);
}

// Sweeps the spheres of own from their place at before along this step's move, against the ped's
// spheres held still at pedMatrix. contact.depth holds the smallest fraction found so far and caps
// the next test, so a later hit needs a smaller one to count.
bool CPhysical::SweepAgainstPedPose(const CMatrix& before, const CMatrix& now, const CColModel& own,
                                    const CMatrix& pedMatrix, const CColModel& pedPose,
                                    CColContact& contact) const {
  if (!own.data || !pedPose.data) return false;
  const CColData& a = *own.data;
  const CColData& b = *pedPose.data;
  CVector d = now.position - before.position;
  bool hit = false;
  for (int32_t i = 0; i < a.numSpheres; ++i) {
    CSphere sa;
    sa.Set(a.spheres[i].radius, TransformPoint(before, a.spheres[i].centre));
    bool continuation = false;
    for (int32_t j = 0; j < b.numSpheres; ++j) {
      CSphere sb;
      sb.Set(b.spheres[j].radius, TransformPoint(pedMatrix, b.spheres[j].centre));
      // The sweep never reaches past this frame's move: a hit beyond it is
      // next frame's.
      const float maxFraction = std::min(contact.depth, 1.0f);
      float f = 0.0f;
      CVector p;
      if (SweepSphereSphere(sa, sb, maxFraction, d, CVector(), f, p) && f < contact.depth) {
        contact.point = p;
        contact.surfaceA = a.spheres[i].surface;
        contact.pieceA = a.spheres[i].piece;
        contact.surfaceB = b.spheres[j].surface;
        contact.pieceB = b.spheres[j].piece;
        contact.partIndex = j;
        CVector n = (sa.centre + d * f) - sb.centre;
        n.Normalise();
        contact.normal = n;
        // Once past the head, depth stays the head's fraction, because ProcessCollision stops the
        // mover by it. The point, normal and partIndex do become those of sphere 3.
        if (!continuation) contact.depth = f;
        hit = true;
        if (j == 0 && !continuation) {
          // The head continues at sphere 3 with a long reach.
          continuation = true;
          d.Normalise();
          d = d * 100.0f;
          j = 2;
          continue;
        }
      }
      if (continuation && j >= 3) break;
    }
  }
  return hit;
}

// Returns 1 with contact filled, or 0. A projectile meeting a ped that is not off screen is swept
// against the ped's posed spheres, so that the hit names a body part. A miss there is final: the
// ped's ordinary model is tried only when no pose is to be had.
int32_t CPhysical::ProcessEntityCollision(const CMatrix& before, CEntity* other,
                                          CColContact& contact, bool /*flag*/) {
  CColModel* own = GetColModel();
  if (!own) return 0;
  CColModel* pose = nullptr;
  if (IsProjectile(this) && other->IsPed() && !other->GetFlag(kEfOffScreen) && !IsDogOrRat(other) &&
      svc::Peds().PoseColModel(other, pose)) {
    if (pose && SweepAgainstPedPose(before, GetMatrix(), *own, other->GetMatrix(), *pose, contact))
      return 1;
    return 0;
  }
  CColModel* theirs = other->GetColModel();
  if (!theirs) return 0;
  const CMatrix now = GetMatrix();
  const CMatrix at = other->GetMatrix();
  // The other's matrix is passed as both start and end, so it counts as standing still for this
  // step.
  int32_t n = CollideColModels(before, now, *own, at, at, *theirs, &contact,
                               CollideColModelsOptions{}, nullptr)
                  ? 1
                  : 0;
  if (n && IsProjectile(this) && contact.surfaceB == kSurfaceInvisible) n = 0;
  return n;
}

// Puts the nearest contact of one list into best if it beats what is there, and returns whether it
// did. best carries over from list to list and sector to sector, so it ends as the nearest of the
// whole sweep.
bool CPhysical::ProcessCollisionSectorList(const CMatrix& before, PtrNode* list, CColContact& best,
                                           bool flag) {
  float radius = GetBoundRadius();
  // The body has already been moved, so this sphere sits at the end of the step; adding the
  // distance travelled makes it cover the start as well.
  if (!GetFlag(kEfStatic)) radius += moveSpeed.Magnitude() * CFrameTimer::m_timeStep;
  CVector centre;
  ComputeBoundCentre(centre);
  const bool self_projectile = IsProjectile(this);
  bool found = false;
  for (PtrNode* n = list; n; n = GetNextPtrNode(n)) {
    CEntity* e = GetPtrNodeEntity(n);
    // An entity that spans several sectors is in several lists; the stamp lets it through once
    // after each AdvanceQueryStamp.
    if (!e || !StampEntity(e)) continue;
    if (IsPed()) {
      if (IsProjectile(e)) continue;
      if (e->IsPed()) {
        if (svc::Peds().PedPedCollisionOff() || flag) continue;
        if (svc::Peds().PedIgnores(this, e)) continue;
      } else if (e->IsVehicle()) {
        if (svc::Peds().IsInOrOn(this, e)) continue;
        if (svc::Peds().VehicleRuleSkips(this, e)) continue;
      }
    } else if (IsVehicle() && IsProjectile(e)) {
      if (IsOwnVehicleProjectile(this, e)) continue;
    }
    if (e == this || (!e->IsCollidable() && !e->GetFlag(kEfAlwaysCollidedWith))) continue;
    CColModel* m = e->GetColModel();
    if (!HasParts(m) || m->data->walkable) continue;
    if (!e->IsPointNearBounds(centre, radius)) continue;
    if (self_projectile) {
      if (e->IsPed() && svc::Peds().PedIgnores(e, this)) continue;
      if (e->IsVehicle() && IsOwnVehicleProjectile(e, this)) continue;
      if (e->modelIndex == modelIndex &&
          (IsModel(e, MI_ammo_scatter) || IsModel(e, MI_potato) || IsModel(e, MI_brocket))) {
        CVector fa, fb;
        GetForward(fa);
        e->GetForward(fb);
        // 0.866 is the cosine of 30 degrees: two of the same kind flying within that angle of each
        // other do not collide.
        if (DotProduct(fa, fb) > 0.866f) continue;
      }
    }
    CColContact scratch;
    if (ProcessEntityCollision(before, e, scratch, flag) != 0) {
      scratch.SetEntity(e);
      // Strictly less, so on a tie the entity tested first stays. Within a sector that puts
      // buildings before objects, vehicles and peds.
      if (scratch.depth < best.depth) {
        best = scratch;
        found = true;
      }
    }
  }
  return found;
}

void CPhysical::ProcessCollisionSector(const CMatrix& before, CSector* sector, CColContact& best,
                                       bool flag, bool allLists) {
  ProcessCollisionSectorList(before, sector->lists[kSectorListBuildings], best, flag);
  ProcessCollisionSectorList(before, sector->lists[kSectorListObjects], best, flag);
  ProcessCollisionSectorList(before, sector->lists[kSectorListVehicles], best, flag);
  if (allLists) ProcessCollisionSectorList(before, sector->lists[kSectorListPeds], best, flag);
}

// Moves the body one step: turn and move it, sweep and slide up to three times, then drop it.
// Falling is swept apart from sideways movement so that the ground under a body does not stop it
// from sliding along. Projectiles have no separate drop; their fall is part of the main sweep.
void CPhysical::ProcessCollision(int32_t) {
  distanceMoved = 0.0f;
  if (GetFlag(kEfSkipCollisionOnce) || !GetFlag(kEfUsesCollision)) return;
  const CVector zero;
  if (moveSpeed.x == 0.0f && moveSpeed.y == 0.0f && moveSpeed.z == 0.0f && turnSpeed.x == 0.0f &&
      turnSpeed.y == 0.0f && turnSpeed.z == 0.0f && GetStatus() != 0) {
    SetFlag(kEfNoRest, false);
    SetFlag(kEfCollisionDone, true);
    return;
  }
  CMatrix before;
  // Taken before ApplyTurnSpeed, which writes into the live matrix. The sweeps in the loop below
  // start from this copy.
  GetMatrixCopy(before);
  const CVector startPosition = before.position;
  ApplyTurnSpeed();
  if (matrix) matrix->matrix.Orthonormalise();
  ApplyMoveSpeed();
  const bool projectile = IsProjectile(this);
  float drop = 0.0f;
  if (GetPosition().z < before.position.z && !projectile) {
    // For a fall from z 10 to 9.9 the drop is -0.1 - 0.05 = -0.15, and the body is swept sideways
    // at 10.05. The drop at the end brings it to 9.9 if nothing is in the way.
    drop = (GetPosition().z - before.position.z) - kGroundBackOff;
    GetPosition().z = before.position.z + kGroundBackOff;
  }
  CColContact best;
  for (int32_t k = 0; k < kMaxSweeps; ++k) {
    // Without a new stamp, the entities tested in the last sweep would be skipped in this one.
    AdvanceQueryStamp();
    best.depth = FLT_MAX;
    best.ReleaseEntity();
    for (EntryInfoNode* node = sectorNodes; node; node = node->next)
      if (node->sector) ProcessCollisionSector(before, node->sector, best, false, true);
    if (!best.entity) break;
    CEntity* hit = best.entity;
    float hitAngle = 0.0f;
    if (projectile && hit->IsPed())
      hitAngle = AngleDifference(hit->GetHeading(), GetHeadingFromOrigin(-moveSpeed));
    // Called before the bounce changes moveSpeed, so the damage and slow-projectile tests see the
    // speed at impact.
    ResolveCollisionWith(hit, best, hitAngle);
    const CVector delta = GetPosition() - before.position;
    // A contact at depth 0.5 stops the body at 0.495 of its move. Below 0.005 the fraction is
    // negative and puts it slightly behind its start.
    const float f = best.depth - kSweepBackOff;
    GetPosition() = before.position + delta * f;
    // After the last sweep the body stays where it stopped, since a further slide would go
    // untested.
    if (k == kMaxSweeps - 1) break;
    CVector rest = delta - delta * f;
    const CVector n = best.normal;
    if (!projectile) {
      // The rest of the move loses its part along the normal: with n (-1, 0, 0), a rest of (0.2,
      // 0.1, 0) becomes (0, 0.1, 0) plus the push-out. before is not moved, so the next sweep runs
      // straight from the start of the step to the new target.
      rest = rest - n * DotProduct(n, rest) + n * kSlidePushOut;
      GetPosition() += rest;
      continue;
    }
    if (IsModel(this, MI_dart) || IsModel(this, MI_dart_2)) {
      CVector dir = moveSpeed;
      dir.Normalise();
      moveSpeed = CVector();
      // The dart goes 0.1 further along its flight, towards what it hit, then loses gravity and
      // collision. It keeps its heading and gets a random second angle.
      GetPosition() += dir * 0.1f;
      physFlagsA &= static_cast<uint8_t>(~kPhysAGravity);
      SetFlag(kEfStatic, true);
      SetFlag(kEfCollidable, false);
      const float heading = GetHeading();
      SetOrientation(0.0f, RandomFloatInRange(-3.1415927f, 3.1415927f), heading);
      svc::Minigames().DartLanded(this, best);
      break;
    }
    CVector np = n;
    if (hit->GetFlag(kEfPhysical) && n.z > 0.0f) np.z = 0.0f;
    np.Normalise();
    const float et = hit->IsPed() ? kPedElasticity : elasticity;
    const float en = hit->IsPed() ? kPedElasticity : elasticity;
    const CVector v = moveSpeed;
    const CVector vn = np * DotProduct(np, v);
    // The part along the normal is turned back and both parts are scaled: v (0.2, 0, -0.1) on
    // level ground with elasticity 0.5 becomes (0.1, 0, 0.05).
    moveSpeed = (v - vn) * et - vn * en;
    if (IsModel(this, MI_Wfrisbee) && std::fabs(np.z) < 0.7f) {
      // kk grows from 0 at a normal z of 0.7 to 1 at an upright wall. At 0.35 it is 0.5, which
      // adds 0.015 away from the wall and 0.015 downwards.
      const float kk = (0.7f - std::fabs(np.z)) / 0.7f;
      moveSpeed += np * (0.03f * kk) + CVector(0.0f, 0.0f, -0.03f * kk);
    }
    break;
  }
  // Resting is decided anew in each step that gets this far: the bit comes back when the drop
  // below meets something.
  physFlagsB &= static_cast<uint8_t>(~kPhysBResting);
  if (drop < 0.0f) {
    GetMatrixCopy(before);
    GetPosition().z += drop;
    AdvanceQueryStamp();
    best.depth = FLT_MAX;
    best.ReleaseEntity();
    for (EntryInfoNode* node = sectorNodes; node; node = node->next)
      if (node->sector) ProcessCollisionSector(before, node->sector, best, false, true);
    if (best.entity) {
      // With a drop of -0.15 and a contact at 0.4, the body goes down 0.15 * 0.395, about 0.059.
      // This contact is not passed to ResolveCollisionWith, so it causes no damage and no touching
      // record.
      GetPosition() = before.position + CVector(0.0f, 0.0f, drop) * (best.depth - kSweepBackOff);
      physFlagsB |= kPhysBResting;
    }
  }
  (void)zero;
  UpdateRwFrame();
  SetFlag(kEfNoRest, false);
  SetFlag(kEfCollisionDone, true);
  distanceMoved = (GetPosition() - startPosition).Magnitude();
  // Comes last because it relinks the nodes that the loops above walk, and because it needs the
  // final position.
  UpdateSectorLists();
}

void CPhysical::ResolveCollisionWith(CEntity* other, CColContact& contact, float hitAngle) {
  other->SetFlag(kEfSkipCollisionOnce, false);
  if (IsProjectile(this) || IsProjectile(other)) {
    CEntity* p = IsProjectile(other) ? other : this;
    CEntity* t = p == other ? static_cast<CEntity*>(this) : other;
    if (t->IsPed()) {
      const ProjectileInfo* info = InfoOf(p);
      if (svc::Peds().PedStateOf(t) == 13 && info && info->launcher == t) return;
      const float above = p->GetPosition().z - (t->GetPosition().z - 0.1847944f);
      const float speed =
          p->GetFlag(kEfPhysical) ? static_cast<CPhysical*>(p)->moveSpeed.Magnitude() : 0.0f;
      // A slow projectile low against a ped affects neither. The height counts from about 0.185
      // below the ped's origin, so a projectile 0.3 above the origin gives 0.485 and is still low.
      if (above < 0.5f && speed < 0.1f) return;
    }
  }
  ApplyCollisionEffects(other, this, contact, hitAngle);
  ApplyCollisionEffects(this, other, contact, hitAngle);
}

void CPhysical::ApplyCollisionEffects(CEntity* a, CEntity* b, CColContact& contact,
                                      float /*hitAngle*/) {
  a->SetFlag(kEfCollided, true);
  CPhysical* pa = a->GetFlag(kEfPhysical) ? static_cast<CPhysical*>(a) : nullptr;
  if (a->IsVehicle() && pa) pa->lastCollisionTime = CFrameTimer::m_gameTimeMs;
  ProjectileInfo* info = IsProjectile(a) ? InfoOf(a) : nullptr;
  // Peds and vehicles are hurt by the first contact alone, except by MI_RBandBall. bounceCount
  // goes up further down, so it is still 0 here on that first hit.
  if (IsProjectile(a) && (b->IsPed() || b->IsVehicle()) && info &&
      (info->bounceCount == 0 || IsModel(a, MI_RBandBall))) {
    if (b->IsPed()) {
      // The launcher is immune to its own projectile for a moment.
      if (info->launcher == b &&
          CFrameTimer::m_gameTimeMs - info->launchTime < kOwnProjectileImmunityMs)
        return;
      Damage(b, info->damage, info->launcher, info->weaponModel, contact.partIndex);
    } else if (b->IsBike()) {
      if (CEntity* driver = svc::Vehicles().Driver(b))
        Damage(driver, info->damage, info->launcher, info->weaponModel, contact.partIndex);
    } else if (b->IsAutomobile()) {
      svc::Vehicles().InflictDamage(b, info->launcher, info->weaponModel, info->damage,
                                    contact.point);
      svc::Vehicles().BlowUpFairgroundCar(b);
    }
  }
  // ApplyCollisionImpulseWith reads this flag and gives a body that has it no rebound.
  if (b->IsBuilding() || IsEntityStatic(b)) a->SetFlag(kEfHitFixed, true);
  // A projectile this slow has spent its force: it damages nothing more.
  const bool spent = IsProjectile(a) && pa && pa->moveSpeed.Magnitude() < kSpentProjectileSpeed;
  if (IsProjectile(a) && pa) {
    if (info) {
      ++info->bounceCount;
      svc::Weapons().ProjectileHit(a, contact);
    }
    const CEntity* e = contact.entity;
    const float limit = info && info->mode == 7 ? 1e-10f : 0.0001f;
    // Comes to rest on fairly level surfaces, but not on peds or projectiles. When a is the entity
    // that was swept into, contact.entity is a itself, and the projectile test keeps it from
    // resting.
    if ((!e || (!e->IsPed() && !IsProjectile(e))) && pa->moveSpeed.MagnitudeSqr() < limit &&
        contact.normal.z > 0.8f) {
      pa->moveSpeed = CVector();
      pa->turnSpeed = CVector();
      pa->restCounter = 10;
      pa->SetIsStatic(true);
    }
  }
  if (pa && pa->GetFlag(kEfRecordTouching)) {
    MarkTouchedTarget(a, b);
    MarkTouchedTarget(b, a);
    if (!pa->IsTouching(b) && pa->touchingCount < 6) pa->touching[pa->touchingCount++] = b;
  }
  const float smash = a->IsVehicle() ? svc::Vehicles().SmashStrength(a) : 0.0f;
  CEntity* driver = a->IsVehicle() ? svc::Vehicles().Driver(a) : nullptr;
  // Has to run after Damage, because it asks whether that blow has destroyed b.
  auto mowerGrind = [&] {
    if (svc::Vehicles().VehicleType(a) == 6 && b->IsDestroyed())
      svc::Audio().PlaySoundAt("MowerGrind", a->GetPosition());
  };
  if (b->IsObject()) {
    if (IsProjectile(a) && info) {
      if (!spent) Damage(b, info->tableDamage, info->launcher, a->modelIndex, -1);
    } else if (smash > 0.5f) {
      Damage(b, smash, driver, -1, -1);
      mowerGrind();
    }
  } else if (b->IsPropAnim()) {
    if (IsProjectile(a) && info) {
      if (info->tableDamage > 0.0f && !spent)
        Damage(b, info->tableDamage, info->launcher, a->modelIndex, -1);
    } else if (smash > 0.5f && !svc::ActionTrees().PropIsDoor(b)) {
      Damage(b, smash, driver, -1, -1);
      mowerGrind();
    }
  } else if (b->IsBuilding()) {
    if (IsProjectile(a)) svc::Weapons().ProjectileHitBuilding(a, b, contact);
    // BreakLights marks b destroyed, so this test lets its lights break once; a ped touching it
    // leaves them whole.
    if (svc::Effects().HasLightEffect(b) && !b->IsDestroyed() && !a->IsPed()) BreakLights(b);
  }
  if (IsProjectile(a) && info && info->launchedByPlayer && !info->firstHitDone &&
      (b->IsVehicle() || b->IsPed() || b->IsObject() || b->IsPropAnim())) {
    info->firstHitDone = true;
    svc::Gameplay().IncrementStat(108, 1.0f);
  }
}

void CPhysical::BreakLights(CEntity* entity) {
  svc::Effects().BreakLights(entity);
  entity->SetFlag(kEfDestroyed, true);
}

// Bounces this body alone off the contact. The impulse is -vn * (1 + elasticity) over the inverse
// mass felt at the point: mass 2, no arm, vn -0.3 and elasticity 0.5 give 0.45 / 0.5 = 0.9, which
// turns -0.3 into 0.15. Returns false, with impulse untouched, when the point is not moving in.
bool CPhysical::ApplyCollisionImpulse(const CColContact& contact, float& impulse, float moveScale,
                                      float turnScale, const CVector& pointOffset) {
  const CVector r = contact.point - (GetPosition() + pointOffset);
  const CVector v = moveSpeed + CrossProduct(turnSpeed, r);
  const CVector& n = contact.normal;
  const float vn = DotProduct(v, n);
  if (vn >= 0.0f) return false;
  const float rn = CrossProduct(r, n).MagnitudeSqr();
  const float j = -vn * (1.0f + elasticity) / (rn / turnMass + 1.0f / mass);
  impulse = j;
  CVector i = n * j;
  if (IsVehicle() && n.z < 0.7f) i.z *= 0.3f;
  if (physFlagsA & kPhysAImpulsesOnly) return true;
  ApplyImpulse(i * moveScale);
  ApplyTurnImpulse(
      CVector(i.x * moveScale * turnScale, i.y * moveScale * turnScale, i.z * moveScale), r);
  return true;
}

bool CPhysical::ApplyFrictionImpulse(float factor, const CVector& normal, const CVector& point,
                                     float surfaceFriction, float scale) {
  const float d = 1.0f - surfaceFriction;
  if (d <= 0.0f) return true;
  // Negative, so it acts against the normal: with surfaceFriction 0.5 and mass, scale, factor and
  // step all 1 it is -0.008. The step counts for 3 at most, which limits the impulse in a long
  // frame.
  const float f =
      -scale * d * mass * 0.008f * 2.0f * factor * std::min(CFrameTimer::m_timeStep, 3.0f);
  ApplyImpulse(normal * f);
  ApplyTurnImpulse(normal * f, point);
  return true;
}

// Solves two moving bodies along the normal. ma and mb are the masses felt at the contact, c the
// speed both would share if they stuck. With ma = mb = 1, ua = -0.2 and ub = 0, c is -0.1; with e
// = 0.5 the speeds become -0.05 and -0.15, and both impulses are 0.15. Returns false when this
// body is not closing in.
bool CPhysical::ApplyCollisionImpulseWith(CPhysical* other, const CColContact& contact,
                                          float& impulseA, float& impulseB, bool noDownward,
                                          float moveScale, float turnScale) {
  const CVector& n = contact.normal;
  const CVector ra = contact.point - GetPosition();
  const CVector rb = contact.point - other->GetPosition();
  const float ua = DotProduct(moveSpeed + CrossProduct(turnSpeed, ra), n);
  const float ub = DotProduct(other->moveSpeed + CrossProduct(other->turnSpeed, rb), n);
  const float ma = 1.0f / (CrossProduct(ra, n).MagnitudeSqr() / turnMass + 1.0f / mass);
  const float mb =
      1.0f / (CrossProduct(rb, n).MagnitudeSqr() / other->turnMass + 1.0f / other->mass);
  const float c = (mb * ub + ma * ua) / (ma + mb);
  if (ua - c >= 0.0f) return false;
  const float e = (elasticity + other->elasticity) * 0.5f;
  const float ua2 = GetFlag(kEfHitFixed) ? c : c - (ua - c) * e;
  const float ub2 = other->GetFlag(kEfHitFixed) ? c : c - (ub - c) * e;
  impulseA = ma * (ua2 - ua);
  impulseB = -mb * (ub2 - ub);
  CVector va = n * impulseA;
  CVector vb = -n * impulseB;
  if (IsVehicle() && n.z < 0.7f) va.z *= 0.3f;
  if (other->IsVehicle() && -n.z < 0.7f) vb.z *= 0.3f;
  // Between a ped and a vehicle, the vehicle gets a hundredth of its push. impulseA and impulseB
  // still report the full sizes.
  if (IsPed() && other->IsVehicle()) vb = vb * 0.01f;
  if (IsVehicle() && other->IsPed()) va = va * 0.01f;
  if (noDownward) {
    for (CVector* v : {&va, &vb}) {
      if (v->z < 0.0f) {
        const float length = v->Magnitude();
        v->z = 0.0f;
        const float flat = v->Magnitude();
        // The flat part is stretched to the old length, so (0.3, 0, -0.4) becomes (0.5, 0, 0). A
        // push straight down becomes 0.
        if (flat > 0.0f) *v = *v * (length / flat);
      }
    }
  }
  if (!(physFlagsA & kPhysAImpulsesOnly)) {
    ApplyImpulse(va * moveScale);
    ApplyTurnImpulse(va * turnScale, ra);
  }
  if (!(other->physFlagsA & kPhysAImpulsesOnly)) {
    other->ApplyImpulse(vb * moveScale);
    other->ApplyTurnImpulse(vb * turnScale, rb);
  }
  return true;
}

bool CPhysical::ApplyFrictionAlong(float factor, const CVector& normal, const CVector& point,
                                   float surfaceFriction, float scale, CVector direction) {
  const float d = 1.0f - surfaceFriction;
  if (d <= 0.0f) return true;
  // f below is negative, so the impulse runs against direction. Turning direction to point into
  // the surface first means the impulse does not press the body into it.
  if (DotProduct(direction, normal) > 0.0f) direction = -direction;
  if (physFlagsA & kPhysASofterFriction) factor *= 0.75f;
  const float f =
      -scale * d * mass * 0.008f * 2.0f * factor * std::min(CFrameTimer::m_timeStep, 3.0f);
  ApplyImpulse(direction * f);
  ApplyTurnImpulse(direction * f, point);
  return true;
}

bool CPhysical::ApplySpringFriction(float factor, const CVector& direction, const CVector& point,
                                    const CVector& referenceVelocity) {
  // The largest share of e that may be taken away: turnMass 2 and mass 1 with point at 0 give 1,
  // and a longer arm lowers it.
  const float c = std::min(turnMass / ((point.MagnitudeSqr() + 1.0f) * 2.0f * mass), 1.0f);
  const CVector v = moveSpeed + CrossProduct(turnSpeed, point);
  const float e = (DotProduct(v, direction) + DotProduct(direction, referenceVelocity)) * 0.5f;
  float f = -factor * e * mass * std::min(CFrameTimer::m_timeStep, 3.0f) * 0.53f;
  if (physFlagsA & kPhysASofterFriction) f *= 2.0f;
  // ratio is the share of e that f would remove. With factor 1, a step of 3 and the flag unset it
  // is 1.59; capped at c = 1, f becomes -e * mass, so moveSpeed loses e along direction and no
  // more. The test on e keeps the division away from 0 / 0.
  if (std::fabs(e) > 0.0001f) {
    const float ratio = std::fabs(f / (e * mass));
    if (c < ratio) f = c * f / ratio;
  }
  ApplyImpulse(direction * f);
  ApplyTurnImpulse(direction * f, point);
  return true;
}

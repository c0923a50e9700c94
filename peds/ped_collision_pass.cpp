// The ped's collision pass: the move by its speed, the push out of the
// entities around it, the ground it stands on, and the player's wall
// bookkeeping the locomotion tracks read.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "app/core/frame_timer.h"
#include "app/core/rect.h"
#include "peds/ped.h"
#include "peds/ped_collision.h"
#include "peds/ped_control.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "world/collision/builtin_col_models.h"
#include "world/collision/col_model_pair.h"
#include "world/collision/col_model_queries.h"
#include "world/entities/entity_col_model.h"
#include "world/entities/ptr_node.h"
#include "world/entities/sector_walk.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/entities/safe_ref.h"
#include "world/entities/safe_ref_hold.h"
#include "world/entities/world_collision.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "platform/same_bits.h"

namespace {

PlayerWallState g_playerWall;
// The ped whose push-apart is under way this pass: the search passes it by.
const CEntity* g_pushedApart = nullptr;
// The pass's wall-contact list (hit fraction and normal), filled by the
// entity test and read once the passes are done.
struct WallContact {
  float fraction = 1.0f;
  CVector normal;
};
WallContact g_wallContacts[2];
// The ground line of the running ground test.
const CColLine* g_groundLine = nullptr;

constexpr int32_t kEntityPasses = 4;
constexpr float kSteepWallZ = 0.42261826f;        // sin 25 degrees
constexpr float kSlideNormalZ = 0.70710678f;      // cos 45 degrees
constexpr float kCarGroundNormalZ = 0.93969262f;  // cos 20 degrees
constexpr float kPushApartDistance = 0.75f * kPedColRadius;
constexpr float kPushApartStep = 0.25f * kPedColRadius;
constexpr int32_t kQueryFlagsCar = 10;
constexpr int32_t kQueryFlagsAll = 15;
// The board's four ground probes: buildings, vehicles and objects; no
// vehicles while skitching on one.
constexpr uint32_t kBoardProbeFlags = 11;
constexpr uint32_t kBoardProbeFlagsSkitching = 9;
constexpr float kBoardProbeReach = 0.1f;

bool IsRisingInAir(const CPed* p) {
  return p->GetPedFlag(kPedFlagAirborne) != 0 && p->moveSpeed.z > 0.0f;
}

CColModel* StandardPedModel() { return GetBuiltInColModel(kColModelPed); }

// Inline: the entity test asks it twice for every entity it is given.
[[gnu::always_inline]] inline CColModel* ModelOf(const CEntity* e) {
  CColModel* m = EntityColModel(*e);
  if (m && m->data) return m;
  return e->IsPed() ? StandardPedModel() : nullptr;
}

// What the entity test and the bound read of the ped itself at every ask,
// kept while one ped's passes run: nothing in them changes who the player
// is or the ped's model, and a bump (which tells the other subsystems) ends
// the keep.
struct SelfKeep {
  const CPed* ped = nullptr;  // whose passes are running; null: none kept
  bool player = false;
  CColModel* model = nullptr;  // ModelOf(ped)
};
SelfKeep g_self;

CColModel* OwnModelOf(const CPed* ped) { return g_self.ped == ped ? g_self.model : ModelOf(ped); }

// The ped's bound sphere in the world: its own model's, or the standard
// ped model's when it has none.
void PedBound(const CPed* ped, CVector& centre, float& radius) {
  const CColModel* m = OwnModelOf(ped);
  if (!m) {
    centre = ped->GetPosition() + CVector(0.0f, 0.0f, 1.0f);
    radius = 1.0f;
    return;
  }
  centre = TransformPoint(ped->GetMatrix(), m->boundingSphere.centre);
  radius = m->boundingSphere.radius;
}

bool HasParts(const CColModel* m) {
  return m && m->data &&
         (m->data->numSpheres > 0 || m->data->numBoxes > 0 || m->data->numTriangles > 0);
}

// The entities of one sector list within `radius` of `point`, once a scan.
// `passBy` turns an entity away before the costlier bounds test; it and
// `visit` only read, so the order of their tests is free.
// `keep` is told each entity stamped and whether it passed.
template <class P, class F, class K>
void VisitList(PtrNode* list, const CVector& point, float radius, P&& passBy, F&& visit, K&& keep) {
  for (PtrNode* n = list; n; n = WalkNextPtrNode(n)) {
    CEntity* e = WalkPtrNodeEntity(n);
    if (!e || !WalkStampEntity(e)) continue;
    const bool near = !passBy(e) && EntityNearBounds(*e, point, radius);
    keep(e, near);
    if (near) visit(e);
  }
}

CVector Normalised(CVector v) {
  v.Normalise();
  return v;
}

// What the bounds test reads of each cached building, kept while one ped's
// passes run: nothing those passes do moves a building or changes whether
// it collides, and a bump (which tells the other subsystems) ends the keep.
struct ColliderBounds {
  const CEntity* entity = nullptr;
  bool collidable = false;
  bool physical = false;
  float speedSum = 0.0f;
  CVector centre;
  float radius = 0.0f;
  CMatrix matrix;  // GetMatrix's answer, which for most buildings is made afresh each call
};
struct ColliderKeep {
  const CPed* ped = nullptr;  // whose passes are running; null: none kept
  bool filled = false;
  ColliderBounds at[CPed::kNearbyColliderMax];
};
ColliderKeep g_colliderKeep;

// The entities the last sector walk of one ped's passes stamped, in order,
// and whether each passed the pass-by and bounds tests. After an entity pass
// that moved nothing, the ground walk asks the same point and radius of the
// same lists, so it replays them instead of walking and testing again.
constexpr int32_t kSectorWalkKeepMax = 32;
struct SectorWalkKeep {
  const CPed* ped = nullptr;  // whose passes are running; null: none kept
  bool filled = false;
  CVector point;
  float radius = 0.0f;
  bool buildings = false;
  bool ignorePeds = false;
  int32_t count = 0;
  CEntity* entity[kSectorWalkKeepMax];
  bool near[kSectorWalkKeepMax];
};
SectorWalkKeep g_walkKeep;

void ForgetSectorWalk() {
  g_walkKeep.ped = nullptr;
  g_walkKeep.filled = false;
}

using plat::SameBits;

bool KeptWalkAnswers(const CPed* ped, const CVector& point, float radius, bool buildings,
                     bool ignorePeds) {
  const SectorWalkKeep& k = g_walkKeep;
  return k.ped == ped && k.filled && k.buildings == buildings && k.ignorePeds == ignorePeds &&
         SameBits(k.point.x, point.x) && SameBits(k.point.y, point.y) &&
         SameBits(k.point.z, point.z) && SameBits(k.radius, radius);
}

void ForgetColliderBounds() {
  g_self.ped = nullptr;
  g_colliderKeep.ped = nullptr;
  g_colliderKeep.filled = false;
  ForgetSectorWalk();
}

// The bounds test of IsPointNearBounds on kept figures: the same sums.
bool NearKeptBounds(const ColliderBounds& b, const CVector& point, float margin) {
  if (b.physical) margin += b.speedSum;
  return (point - b.centre).Magnitude() < b.radius + margin;
}

void KeepColliderBounds(ColliderBounds& b, const CEntity* e) {
  b.entity = e;
  b.collidable = e && e->IsCollidable();
  if (!b.collidable) return;
  ColModelBounds bounds;
  e->GetColBounds(bounds);
  e->TransformBoundCentre(b.centre, bounds);
  b.radius = bounds.sphereRadius;
  b.physical = e->GetFlag(kEfPhysical);
  b.speedSum = b.physical ? PhysicalMoveSpeedSum(e) : 0.0f;
  b.matrix = e->GetMatrix();
}

// The kept matrix of the cached building the entity test is given, if any.
const CEntity* g_keptMatrixOf = nullptr;
const CMatrix* g_keptMatrix = nullptr;

const CMatrix& MatrixOf(const CEntity* e) {
  return e == g_keptMatrixOf ? *g_keptMatrix : e->GetMatrix();
}

// How far beyond the ped's bounds a building is kept in its collider cache.
constexpr float kColliderMargin = 4.0f;

// A building the collider cache keeps: collidable, with parts to test, and
// when destroyed only if it still stands solid.
bool CachesAsCollider(const CEntity* e) {
  if (!e->IsCollidable() && !e->GetFlag(kEfAlwaysCollidedWith)) return false;
  if (!HasParts(ModelOf(e))) return false;
  return !e->IsDestroyed() || e->IsBuilding();
}

// The nearest contact around the point: through the world's sectors while
// the ped scans directly, else its cached buildings, then the objects,
// vehicles and peds of the sectors.
bool NearestContact(CPed* ped, const CColLine& line, const CVector& point, float radius,
                    CColContact& contact, bool skipPeds) {
  if (ped->scanCollidersDirectly)
    return ped->WalkSectors(line, point, radius, contact, skipPeds, true);
  // The cached buildings write straight into `contact`, sparing a copy of
  // its entity reference; a miss there touches only the depth.
  const float depth = contact.depth;
  CColContact moving;
  const bool a = ped->TestColliders(line, point, radius, contact);
  const bool b = ped->FindNearestEntityCollision(line, point, radius, moving, skipPeds);
  if (!a && !b) {
    contact.depth = depth;
    return false;
  }
  if (b && !(a && contact.depth <= moving.depth)) contact.TakeFrom(moving);
  return true;
}

// Up to 32 contact records made fresh for one pair, as many as it needs.
class ContactRecords {
 public:
  explicit ContactRecords(int32_t count) : count_(count) {
    for (int32_t i = 0; i < count_; ++i) new (bytes_ + i * sizeof(CColContact)) CColContact();
  }
  ~ContactRecords() {
    for (int32_t i = count_ - 1; i >= 0; --i) at(i)->~CColContact();
  }
  ContactRecords(const ContactRecords&) = delete;
  ContactRecords& operator=(const ContactRecords&) = delete;
  CColContact* at(int32_t i) {
    return std::launder(reinterpret_cast<CColContact*>(bytes_ + i * sizeof(CColContact)));
  }
  int32_t size() const { return count_; }

 private:
  alignas(CColContact) unsigned char bytes_[kColMaxContacts * sizeof(CColContact)];
  int32_t count_;
};

// Folds a new contact normal into a stored wall normal.
void AddWallNormal(CVector& stored, uint8_t& valid, const CVector& n) {
  stored = valid ? Normalised(0.5f * (stored + n)) : n;
  valid = 1;
}

}  // namespace

PlayerWallState& GetPlayerWallState() { return g_playerWall; }
void ResetPlayerWallState() { g_playerWall = PlayerWallState{}; }

CVector CPed::ComputeFrameVelocity() const {
  const float step = CFrameTimer::m_timeStep;
  if (!(step > 0.0f)) return CVector();
  if (!rootMotionPending) return moveSpeed;
  const float h = facts.Heading;
  const float c = std::cos(h), s = std::sin(h);
  return CVector(c * ownVelocity.x - s * ownVelocity.y, s * ownVelocity.x + c * ownVelocity.y,
                 ownVelocity.z) *
         (1.0f / step);
}

void CPed::ApplyGravity() {
  if (!(physFlagsA & kPhysAGravity) || !secondGravity) return;
  if (GetPedFlag(kPedFlagBoardPhysics)) {
    CPhysical::ApplyGravity();
    return;
  }
  previousVerticalSpeed = moveSpeed.z;
  moveSpeed.z -= gravity * CFrameTimer::m_timeStep;
}

void CPed::ApplyMoveSpeed() {
  const float step = CFrameTimer::m_timeStep;
  const bool turned = !GetPedFlag(kPedFlagAirborne) && !isDead;
  if (turned) SetHeading(facts.Heading);
  if (GetPedFlag(kPedFlagBoardPhysics)) {
    // The board's forces move the ped: the cycles' root motion is not kept for after the ride.
    rootMotionDelta = CVector();
    rootMotionPending = 0;
    ownVelocity = CVector();
    CPhysical::ApplyMoveSpeed();
    return;
  }
  ApplyGravity();
  if (physFlagsB & kPhysBFixed) {
    moveSpeed = CVector();
    return;
  }
  CVector p = GetPosition();
  if (rootMotionPending) {
    const CVector to = p + rootMotionDelta;
    const CVector d = step > 0.0f ? (to - p) * (1.0f / step) : CVector();
    moveSpeed.x = d.x;
    moveSpeed.y = d.y;
    storedVelocity = CVector(d.x, d.y, storedVelocity.z);
    rootMotionDelta = CVector();
    rootMotionPending = 0;
    ownVelocity = CVector();
    p = to;
    // Turning to the same heading again would give the same matrix.
    if (!turned) SetHeading(facts.Heading);
  } else if (!noVelocity) {
    if (hasStoredVelocity) {
      moveSpeed.x = storedVelocity.x;
      moveSpeed.y = storedVelocity.y;
    }
    p.x += step * moveSpeed.x;
    p.y += step * moveSpeed.y;
    if (physFlagsA & kPhysAGravity) {
      p.z += step * 0.5f * (previousVerticalSpeed + moveSpeed.z);
    } else if (hasStoredVelocity) {
      moveSpeed.z = storedVelocity.z;
      p.z += step * moveSpeed.z;
    }
  }
  if (inWater && !(physFlagsA & kPhysAGravity)) {
    const float below = waterLevel - p.z;
    if (below > 1.45f) {
      p.z = waterLevel - 1.44f;
    } else if (below > 1.25f) {
      const float before = moveSpeed.z;
      moveSpeed.z -= gravity * step;
      p.z += step * 0.5f * (before + moveSpeed.z);
    }
  }
  SetPositionXYZ(p.x, p.y, p.z);
}

void CPed::ProbeBoardGround() {
  const uint32_t flags =
      GetPedFlag(kPedFlagSkitching) ? kBoardProbeFlagsSkitching : kBoardProbeFlags;
  const CMatrix& m = GetMatrix();
  const CVector& at = GetPosition();
  const CVector offsets[4] = {m.forward * kBoardProbeReach, m.forward * -kBoardProbeReach,
                              m.right * -kBoardProbeReach, m.right * kBoardProbeReach};
  for (int32_t i = 0; i < 4; ++i) {
    // From a unit above the board, as the ped's ground search starts.
    const CVector from = at + offsets[i] + CVector(0.0f, 0.0f, 1.0f);
    CColContact contact;
    CEntity* e = nullptr;
    AM_FootProbe& probe = motion.probes[i];
    probe.hit = CWorld::TestVerticalLine(from, at.z - 100.0f, contact, e, flags, nullptr);
    probe.normal = probe.hit ? contact.normal : CVector(0.0f, 0.0f, 1.0f);
  }
}

bool CPed::IgnoresPedCollision(const CEntity* entity) const {
  if (noAIUpdate) return true;
  if (!entity || !entity->IsPed()) return false;
  const CPed* other = LivePed(const_cast<CEntity*>(entity));
  if (!other) return false;
  if (other == this || propInUse || isDead || other->isDead) return true;
  if (!entityCollisionOn || !other->entityCollisionOn) return true;
  if (other->noAIUpdate || other->vehicle) return true;
  if (other == g_pushedApart) return true;
  return grapplePartner == other && other->grapplePartner == this &&
         GetPedFlag(kPedFlagGrappleKind) == 0 && other->GetPedFlag(kPedFlagGrappleKind) == 0;
}

void CPed::ProcessCollision(int32_t pass) {
  subclassFloat = 0.0f;
  hasWallNormal1 = 0;
  hasWallNormal2 = 0;
  SetPedFlag(kPedFlagKerbBump, 0);
  const bool inWorld = IsInSectors();
  if (GetFlag(kEfSkipCollisionOnce) || !GetFlag(kEfUsesCollision) || !inWorld ||
      !(groundFlags & 2)) {
    groundContact.ReleaseEntity();
    SetEntitySafeReference(&motion.groundEntity, nullptr);
    if (!inWorld) ApplyMoveSpeed();
    return;
  }
  const CVector before = GetPosition();
  ResolveCollisions(false, true);
  UpdateSectorLists();
  if ((GetPedFlag(kPedFlagBoardPhysics) || GetPedFlag(kPedFlagOnSkateboard)) && motion.groundEntity)
    ProbeBoardGround();

  CPed* partner = grapplePartner;
  if (pass && partner && partner != this) {
    const CVector moved = GetPosition() - before;
    const CVector target = partner->GetPosition() + CVector(moved.x, moved.y, 0.0f);
    partner->SetPositionXYZ(target.x, target.y, target.z);
    partner->ResolveCollisions(false, false);
    partner->UpdateSectorLists();
  }
}

void CPed::ResolveCollisions(bool force, bool applyMove) {
  g_pushedApart = nullptr;
  if (!force && vehicle) {
    groundContact.ReleaseEntity();
    SetEntitySafeReference(&motion.groundEntity, nullptr);
    return;
  }
  if (applyMove) ApplyMoveSpeed();
  groundContact.ReleaseEntity();
  // Null while the passes run; most passes find the same ground again.
  HoldSafeReference(&motion.groundEntity);
  const bool player = IsPlayer();
  g_wallContacts[0] = WallContact{};
  g_wallContacts[1] = WallContact{};

  ScanNearbyColliders();
  g_self.player = player;
  g_self.model = ModelOf(this);
  g_self.ped = this;
  g_colliderKeep.ped = this;
  g_colliderKeep.filled = false;
  g_walkKeep.ped = this;
  g_walkKeep.filled = false;

  // Entity passes: push out of what the ped's spheres overlap.
  bool contactMade = false;
  const CVector beforePasses = GetPosition();
  for (int32_t k = 0; entityCollisionOn && k < kEntityPasses; ++k) {
    AdvanceQueryStamp();
    CVector centre;
    float radius = 0.0f;
    PedBound(this, centre, radius);
    CColContact contact;
    const CColLine none(centre, centre);
    if (!NearestContact(this, none, centre, radius, contact, false)) break;
    // The ped has moved: the kept walk no longer answers, but the next
    // pass's walk may be kept.
    g_walkKeep.filled = false;
    contactMade = true;
    const bool cornered = player && g_playerWall.cornerFrames > 12 && g_playerWall.wallFrames > 0 &&
                          !IsRisingInAir(this);
    if (k == kEntityPasses - 1 || cornered) {
      SetPositionXYZ(beforePasses.x, beforePasses.y, beforePasses.z);
      break;
    }
  }

  // Ground.
  const uint8_t wasStanding = static_cast<uint8_t>(GetPedFlag(kPedFlagStanding));
  SetPedFlag(kPedFlagStanding, 0);
  CVector centre;
  float radius = 0.0f;
  PedBound(this, centre, radius);
  const CVector p = GetPosition();
  CColContact ground;
  CColLine line(centre, CVector(centre.x, centre.y, p.z - 0.05f));
  bool found = TestLineCollision(line, centre, radius, ground, false);
  if (!found && !contactMade && !IsRisingInAir(this)) {
    line.end.z = p.z - 1.1f * 2.0f * kPedColRadius;
    found = TestLineCollision(line, centre, radius + 1.0f, ground, false);
  }
  ForgetColliderBounds();
  if (!found) {
    EndSafeReferenceHold(&motion.groundEntity, nullptr);
    SetPedFlag(kPedFlagAirborne, 1);
  } else {
    SetPositionXYZ(p.x, p.y, ground.point.z);
    surfaceType = ground.surfaceB;
    groundContact.TakeFrom(ground);
    // Registered, so a ground entity removed before the next pass (a slab a
    // row takes away) leaves no pointer behind for the tree's step to read.
    EndSafeReferenceHold(&motion.groundEntity, groundContact.entity);
    const bool car = groundContact.entity && groundContact.entity->IsAutomobile();
    if (!car || ground.normal.z > kCarGroundNormalZ) lastGroundNormal = ground.normal;
    if (moveSpeed.z < 0.0f) {
      const CVector& n = ground.normal;
      if (GetPedFlag(kPedFlagBoardPhysics) && n.z > 0.0f) {
        if (!wasStanding && moveSpeed.z < -0.3f) {
          svc::AI().NoteHit(this, nullptr);
          lastHitTime = CFrameTimer::m_gameTimeMs;
          if (!GetPedFlag(kPedFlagInvulnerable) && !GetPedFlag(kPedFlagUnhittable)) {
            if (player) svc::Camera().LeaveCloseModesForFollow();
            ReduceHealth(1.0f);
          }
        }
        const float z = moveSpeed.z * (1.0f - 0.1f * n.z);
        moveSpeed.z = z;
        const float impact = -z * n.z;
        moveSpeed += n * (impact * 0.3f);
        if (moveSpeed.z > 0.0f) moveSpeed.z = 0.0f;
      } else {
        moveSpeed.z = 0.0f;
      }
      SetPedFlag(kPedFlagStanding, 1);
      SetPedFlag(kPedFlagAirborne, 0);
    } else {
      SetPedFlag(kPedFlagAirborne, 0);
    }
  }

  // The player's walls.
  if (player && !PlayerDeepInWater() && !GetPedFlag(kPedFlagOnSkateboard)) {
    int32_t steep = 0;
    for (const WallContact& w : g_wallContacts) {
      if (!(w.fraction < 1.0f) || !(w.normal.z < kSteepWallZ)) continue;
      ++steep;
      g_playerWall.wallFrames = CountSkippingZero(g_playerWall.wallFrames);
      g_playerWall.wallNormal = Normalised(g_playerWall.wallNormal + 0.25f * w.normal);
    }
    bool corner = false;
    if (steep == 2) {
      const CVector d = g_wallContacts[0].normal - g_wallContacts[1].normal;
      if (std::fabs(d.x) > 0.00001f || std::fabs(d.y) > 0.00001f || std::fabs(d.z) > 0.00001f) {
        g_playerWall.cornerFrames = CountSkippingZero(g_playerWall.cornerFrames);
        corner = true;
      }
    }
    if (steep == 0) {
      g_playerWall.wallNormal = CVector();
      g_playerWall.wallFrames = 0;
      g_playerWall.cornerFrames = 0;
    } else if (!corner && !(moveSpeed.x == 0.0f && moveSpeed.y == 0.0f)) {
      g_playerWall.cornerFrames = 0;
    }
  }
}

int32_t CPed::ProcessEntityCollision(const CMatrix& testMatrix, CEntity* other,
                                     CColContact& contact, bool groundPass) {
  SetFlag(kEfCollisionDone, true);
  if (!other) return 0;
  const bool kept = g_self.ped == this;
  const bool player = kept ? g_self.player : IsPlayer();
  CPed* const otherPed = other->IsPed() ? LivePed(other) : nullptr;
  const bool plainPed = otherPed && !otherPed->GetPedFlag(56);
  CColModel* own = (player && (PlayerDeepInWater() || plainPed)) ? StandardPedModel()
                   : kept                                        ? g_self.model
                                                                 : ModelOf(this);
  CColModel* theirs = ModelOf(other);
  if (otherPed && otherPed->IsPlayer() && !GetPedFlag(56)) theirs = StandardPedModel();
  if (!own || !theirs || !theirs->data) return 0;

  if (groundPass) {
    if (!g_groundLine) return 0;
    // A kept matrix is read in place; else a copy, as the shared one may be
    // written again before the line test reads it last.
    CMatrix copy;
    const CMatrix* at = other == g_keptMatrixOf ? g_keptMatrix : nullptr;
    if (!at) {
      copy = other->GetMatrix();
      at = &copy;
    }
    const bool car = other->IsAutomobile() && !vehicle;
    const uint32_t flags = car ? kQueryFlagsCar : kQueryFlagsAll;
    float fraction = 1.0f;
    CColContact hit;
    if (!ProcessLineOfSightModel(*g_groundLine, *at, *theirs, hit, fraction, flags, false))
      return 0;
    hit.depth = fraction;
    contact = hit;
    contact.SetEntity(other);
    sliding = hit.normal.z < kSlideNormalZ ? 1 : 0;
    slopeContact = sliding ? 0 : 1;
    AddWallNormal(wallNormal1, hasWallNormal1, hit.normal);
    return 1;
  }

  // The ped's spheres against the entity where the ped stands now. Most
  // pairs are turned away by their bounds, so the records are made only for
  // a pair that may touch; the model's lines are not asked, as nothing here
  // reads their hits. The pair keeps its own copy of the matrix, which may
  // be the placeables' shared one.
  if (!ListColModelPair(testMatrix, *own, MatrixOf(other), *theirs)) return 0;
  // Records only for the spheres listed and the mark after them: the rest of
  // the 32 would never be touched.
  const int32_t listed = ListedSphereCount();
  ContactRecords found(listed < kColMaxContacts ? listed + 1 : kColMaxContacts);
  int32_t count = 0;
  const int32_t n = ProcessListedColModels(found.at(0), found.size(), nullptr, nullptr, count);
  if (n <= 0) return 0;
  int32_t deepest = 0;
  for (int32_t i = 1; i < n && i < found.size(); ++i)
    if (found.at(i)->depth > found.at(deepest)->depth) deepest = i;
  contact = *found.at(deepest);
  contact.SetEntity(other);
  // The contact's distance for the nearest-contact choice: deeper is nearer.
  const float depth = contact.depth;
  contact.depth = -depth;
  if (otherPed) {
    // The bump tells other subsystems, which the kept bounds do not follow
    // and which may read or set the ground: it is let go as plainly released.
    ForgetColliderBounds();
    ReleaseHeldSafeReference();
    ProcessBump(otherPed);
  }

  // Wall bump: a building, or a fixed entity, faced nearly square on.
  const CVector& nrm = contact.normal;
  if ((other->IsBuilding() || other->GetFlag(kEfStatic) || other->GetFlag(kEfFixed)) &&
      !other->IsDestructible() && std::fabs(nrm.z) < 0.3f && !GetPedFlag(kPedFlagWallBump) &&
      !GetPedFlag(38)) {
    CVector fwd;
    GetForward(fwd);
    const CVector flat = Normalised(CVector(nrm.x, nrm.y, 0.0f));
    const float facing = std::fabs(fwd.x * flat.x + fwd.y * flat.y);
    const float hspeed = std::sqrt(moveSpeed.x * moveSpeed.x + moveSpeed.y * moveSpeed.y);
    const bool board = GetPedFlag(kPedFlagBoardPhysics) != 0;
    if (facing > 0.707f && (!board || (hspeed >= 0.16f && DotProduct(moveSpeed, nrm) < -0.15f))) {
      entityContact = contact;
      SetPedFlag(kPedFlagWallBump, 1);
    }
  }

  // Push-out: slide along the contact, standing peds nudged apart.
  CVector push = nrm * (depth + 0.001f);
  if (otherPed && GetPedFlag(kPedFlagStanding)) {
    const CVector d = GetPosition() - other->GetPosition();
    if (d.x * d.x + d.y * d.y < kPushApartDistance * kPushApartDistance) {
      g_pushedApart = other;
      push += Normalised(CVector(d.x, d.y, 0.0f)) * kPushApartStep;
    }
  }
  CVector to = GetPosition() + push;
  if (player && PlayerDeepInWater() && nrm.z < kSlideNormalZ && !IsRisingInAir(this))
    to.z = GetPosition().z;
  SetPositionXYZ(to.x, to.y, to.z);

  AddWallNormal(wallNormal1, hasWallNormal1, nrm);
  if (player && !PlayerDeepInWater() && !GetPedFlag(kPedFlagBoardPhysics)) {
    g_playerWall.wallFrames = 1;
    if (nrm.z < kSteepWallZ) g_playerWall.wallTouches = CountSkippingZero(g_playerWall.wallTouches);
    if (!otherPed && !other->IsVehicle()) {
      WallContact& slot = g_wallContacts[g_wallContacts[0].fraction < 1.0f ? 1 : 0];
      slot.fraction = 0.0f;
      slot.normal = nrm;
    }
  }
  return 1;
}

bool CPed::FindNearestEntityCollision(const CColLine& line, const CVector& point, float radius,
                                      CColContact& contact, bool skipPeds) {
  return WalkSectors(line, point, radius, contact, skipPeds, false);
}

bool CPed::WalkSectors(const CColLine& line, const CVector& point, float radius,
                       CColContact& contact, bool skipPeds, bool buildings) {
  if (noAIUpdate) return false;
  const bool ignorePeds = skipPeds || svc::Peds().PedPedCollisionOff();
  const bool replay = KeptWalkAnswers(this, point, radius, buildings, ignorePeds);
  SectorRange range;
  if (!replay) {
    CRect rect(point.x - radius, point.y + radius, point.x + radius, point.y - radius);
    if (!GetSectorRange(rect, range)) return false;
  }
  const CVector span = line.end - line.start;
  const bool groundPass = span.MagnitudeSqr() > 0.0f;
  const CColLine* previous = g_groundLine;
  if (groundPass) g_groundLine = &line;
  // Copied at the first entity tested: most walks test none, and nothing
  // before that test moves the ped.
  CMatrix here;
  bool haveHere = false;
  bool hit = false;
  contact.depth = FLT_MAX;
  // The ped itself (in every pass's ped list), its target and its vehicle.
  auto passBy = [&](const CEntity* e) {
    return e == this || e == target || (e->IsVehicle() && vehicle == e);
  };
  auto test = [&](CEntity* e) {
    if (e->IsPed() && (ignorePeds || IgnoresPedCollision(e))) return;
    if (isDead && e->IsBike()) return;
    if (!e->IsCollidable() && !e->GetFlag(kEfAlwaysCollidedWith)) return;
    if (!HasParts(ModelOf(e))) return;
    if (!haveHere) {
      GetMatrixCopy(here);
      haveHere = true;
    }
    CColContact c;
    if (!ProcessEntityCollision(here, e, c, groundPass)) return;
    if (!groundPass) GetMatrixCopy(here);
    if (c.depth < contact.depth) {
      contact.TakeFrom(c);
      hit = true;
    }
  };
  if (replay) {
    // The same stamps and the same visits, in the same order.
    const uint16_t stamp = GetQueryStamp();
    for (int32_t i = 0; i < g_walkKeep.count; ++i) {
      CEntity* e = g_walkKeep.entity[i];
      e->scanStamp = stamp;
      if (g_walkKeep.near[i]) test(e);
    }
    g_groundLine = previous;
    return hit;
  }
  SectorWalkKeep* keep = g_walkKeep.ped == this ? &g_walkKeep : nullptr;
  if (keep) {
    keep->filled = false;
    keep->count = 0;
  }
  bool kept = true;
  auto note = [&](CEntity* e, bool near) {
    if (!keep) return;
    if (keep->count == kSectorWalkKeepMax) {
      kept = false;
      return;
    }
    keep->entity[keep->count] = e;
    keep->near[keep->count] = near;
    ++keep->count;
  };
  for (int32_t y = range.y0; y <= range.y1; ++y)
    for (int32_t x = range.x0; x <= range.x1; ++x) {
      CSector* s = GetSector(x, y);
      if (!s) continue;
      if (buildings) VisitList(s->lists[kSectorListBuildings], point, radius, passBy, test, note);
      VisitList(s->lists[kSectorListObjects], point, radius, passBy, test, note);
      VisitList(s->lists[kSectorListVehicles], point, radius, passBy, test, note);
      if (!ignorePeds) VisitList(s->lists[kSectorListPeds], point, radius, passBy, test, note);
    }
  // Kept only for a walk that no bump ended part way.
  if (keep && g_walkKeep.ped == this && kept) {
    keep->filled = true;
    keep->point = point;
    keep->radius = radius;
    keep->buildings = buildings;
    keep->ignorePeds = ignorePeds;
  }
  g_groundLine = previous;
  return hit;
}

bool CPed::TestLineCollision(const CColLine& line, const CVector& point, float radius,
                             CColContact& contact, bool skipPeds) {
  AdvanceQueryStamp();
  return NearestContact(this, line, point, radius, contact, skipPeds);
}

void CPed::ScanNearbyColliders() {
  if (svc::Camera().InTransition()) {
    scanCollidersDirectly = 1;
    colliderScanPosition = CVector(1000.0f, 1000.0f, 1000.0f);
    return;
  }
  const CVector at = GetPosition();
  if ((at - colliderScanPosition).MagnitudeSqr() < 1.0f) return;
  colliderScanPosition = at;
  for (int32_t i = 0; i < nearbyColliderCount; ++i) nearbyColliders[i].Set(nullptr);
  nearbyColliderCount = 0;
  scanCollidersDirectly = 0;
  CVector centre;
  float radius = 0.0f;
  PedBound(this, centre, radius);
  const float reach = radius + kColliderMargin;
  CRect rect(centre.x - reach, centre.y + reach, centre.x + reach, centre.y - reach);
  SectorRange range;
  if (!GetSectorRange(rect, range)) return;
  AdvanceQueryStamp();
  for (int32_t y = range.y0; y <= range.y1; ++y)
    for (int32_t x = range.x0; x <= range.x1; ++x) {
      CSector* sector = GetSector(x, y);
      if (!sector) continue;
      for (PtrNode* n = sector->lists[kSectorListBuildings]; n; n = WalkNextPtrNode(n)) {
        CEntity* e = WalkPtrNodeEntity(n);
        if (!e || !WalkStampEntity(e) || !CachesAsCollider(e)) continue;
        if (!e->IsPointNearBounds(centre, reach)) continue;
        if (nearbyColliderCount == kNearbyColliderMax) {
          scanCollidersDirectly = 1;
          return;
        }
        nearbyColliders[nearbyColliderCount++].Set(e);
      }
    }
}

bool CPed::TestColliders(const CColLine& line, const CVector& point, float radius,
                         CColContact& contact) {
  if (noAIUpdate) return false;
  const bool groundPass = (line.end - line.start).MagnitudeSqr() > 0.0f;
  const CColLine* previous = g_groundLine;
  if (groundPass) g_groundLine = &line;
  // The ground pass tests the line, not the ped's matrix.
  CMatrix here;
  if (!groundPass) GetMatrixCopy(here);
  bool hit = false;
  contact.depth = FLT_MAX;
  const bool keep = g_colliderKeep.ped == this;
  for (int32_t i = 0; i < nearbyColliderCount; ++i) {
    CEntity* e = nearbyColliders[i].Get();
    // A deleted building has cleared its reference. The kept figures serve
    // until a bump ends the keep, even part way through this walk.
    const CMatrix* kept = nullptr;
    if (g_colliderKeep.ped == this) {
      ColliderBounds& b = g_colliderKeep.at[i];
      if (!g_colliderKeep.filled || b.entity != e) KeepColliderBounds(b, e);
      if (!b.collidable || !NearKeptBounds(b, point, radius)) continue;
      kept = &b.matrix;
    } else if (!e || !e->IsCollidable() || !e->IsPointNearBounds(point, radius)) {
      continue;
    }
    CColContact c;
    g_keptMatrixOf = kept ? e : nullptr;
    g_keptMatrix = kept;
    const int32_t touched = ProcessEntityCollision(here, e, c, groundPass);
    g_keptMatrixOf = nullptr;
    g_keptMatrix = nullptr;
    if (!touched) continue;
    if (!groundPass) GetMatrixCopy(here);
    if (c.depth < contact.depth) {
      contact.TakeFrom(c);
      hit = true;
    }
  }
  // Filled only by a walk that a bump did not end.
  if (keep && g_colliderKeep.ped == this) g_colliderKeep.filled = true;
  g_groundLine = previous;
  return hit;
}

bool CPed::TestCollidersSphere(const CVector& point, float radius, CColContact& contact) {
  return TestColliders(CColLine(point, point), point, radius, contact);
}

bool CPed::CollideWithEntity(CEntity* entity, CColContact& contact, const CMatrix& bound,
                             const CVector& push, float radius) {
  if (!entity) return false;
  CColModel* theirs = ModelOf(entity);
  if (!theirs) return false;
  CVector centre;
  float own = 0.0f;
  PedBound(this, centre, own);
  if (!entity->IsPointNearBounds(centre, radius)) return false;
  float length = push.Magnitude();
  const float least = 4.0f * kPedColRadius;
  if (length < least) length = least;
  const CVector dir = Normalised(push);
  const CColLine line(bound.position, bound.position + dir * length);
  const uint32_t flags = entity->IsAutomobile() && !vehicle ? kQueryFlagsCar : kQueryFlagsAll;
  float fraction = 1.0f;
  CColContact hit;
  if (!ProcessLineOfSightModel(line, entity->GetMatrix(), *theirs, hit, fraction, flags, false))
    return false;
  hit.SetEntity(entity);
  contact = hit;
  const int32_t vt = entity->IsVehicle() ? svc::Vehicles().VehicleType(entity) : -1;
  if (vt == 6 || vt == 7) return true;
  collisionPush = push;
  ResolveCollisions(true, false);
  return true;
}

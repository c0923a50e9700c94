#include "weapons/projectile_slots.h"

#include <cmath>

#include "acttree/nodes/butes_tree.h"
#include "app/core/frame_timer.h"
#include "app/core/matrix.h"
#include "audio/audio_manager.h"
#include "services/ai_service.h"
#include "services/effect_service.h"
#include "services/world_service.h"
#include "services/minigame_service.h"
#include "services/vehicle_service.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/region/liquids.h"
#include "world/models/base_model_info.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "weapons/projectile.h"
#include "weapons/projectile_blasts.h"
#include "weapons/projectile_butes.h"

namespace {

CProjectileSlot g_slots[CProjectileSlots::kSlotCount];
CEntity* g_entities[CProjectileSlots::kSlotCount];
ProjectileInfo g_collision[CProjectileSlots::kSlotCount];
KeptTrail g_kept[CProjectileSlots::kSlotCount];
int32_t g_keptCount = 0;

constexpr float kWorldEdge = 900.0f;
constexpr float kWorldFloor = -30.0f;

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

// Fields of a model's attribute set the projectiles read.
namespace model_fields {
constexpr uint32_t kRotationOffsets = 56;  // three i32, degrees about x, y and z
constexpr uint32_t kHeightOffset = 68;     // f32
}  // namespace model_fields

// The byte of a pickup set that lets the pickups' clearing remove it.
constexpr uint32_t kPickupRemovedByClearing = 45;

// The model's own attribute set, bound on first use; null when it has none.
ObjectButes* ModelButes(int32_t model) {
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  ObjectButes* b = info ? info->objectButes : nullptr;
  if (b) b->Resolve();
  return b;
}

// The kind passed, else the one the model's set links, else the default.
ProjectileButes* ChooseButes(ProjectileButes* passed, const ObjectButes* model) {
  if (passed) return passed;
  if (model && model->GetProjectileButes()) return model->GetProjectileButes();
  return DefaultProjectileButes();
}

// The model's own turn, in its own frame.
CMatrix RotationOffset(const ObjectButes* model) {
  CMatrix r;
  if (!model) return r;
  constexpr float kDegrees = 3.14159265f / 180.0f;
  using model_fields::kRotationOffsets;
  r.SetEulerRotation(CVector(static_cast<float>(model->I32(kRotationOffsets)) * kDegrees,
                             static_cast<float>(model->I32(kRotationOffsets + 4)) * kDegrees,
                             static_cast<float>(model->I32(kRotationOffsets + 8)) * kDegrees));
  return r;
}

void SetReference(CEntity** slot, CEntity* entity) {
  if (*slot) RemoveEntitySafeReference(*slot, slot);
  *slot = entity;
  if (entity) AddEntitySafeReference(entity, slot);
}

bool LandsUpright(int32_t model) {
  if (model < 0) return false;
  return model == MI_w_schouse || model == MI_w_fountain || model == MI_Banana ||
         model == MI_poobag;
}

// Right, forward, up from the launch velocity, each of unit length: the model's
// rotation offsets and the first collision test read the matrix before the
// physics step tidies it, so axes as long as the velocity would skew the one
// and scale the other.
CMatrix LaunchOrientation(int32_t model, const CVector& v) {
  CMatrix m;
  if (v.x == 0.0f && v.y == 0.0f && v.z == 1.0f) {
    m.right = CVector(1.0f, 0.0f, 0.0f);
    m.forward = CVector(0.0f, 0.0f, 1.0f);
    m.up = CVector(0.0f, 1.0f, 0.0f);
  } else if (LandsUpright(model)) {
    m.forward = CVector(v.x, v.y, 0.0f);
    m.up = CVector(0.0f, 0.0f, 1.0f);
    m.right = CrossProduct(m.forward, m.up);
  } else {
    m.forward = v;
    m.right = CrossProduct(v, CVector(0.0f, 0.0f, 1.0f));
    m.up = CrossProduct(m.right, m.forward);
  }
  m.right.Normalise();
  m.forward.Normalise();
  m.up.Normalise();
  return m;
}

bool OnMovingList(const CEntity* e) {
  return (!e->GetFlag(kEfStatic) && !e->GetFlag(kEfFixed)) || e->GetFlag(kEfSkipCollisionOnce);
}

uint32_t PackTrailColour(const ProjectileButes* butes) {
  uint32_t c = 0;
  for (uint32_t i = 0; i < 4; ++i)
    c |= static_cast<uint32_t>(butes->I32(projectile_fields::kTrailColour + 4 * i) & 0xFF)
         << (8 * i);
  return c;
}

void FillCollisionInfo(int32_t index) {
  const CProjectileSlot& s = g_slots[index];
  ProjectileInfo& info = g_collision[index];
  info = ProjectileInfo{};
  info.weaponModel = s.model;
  info.launcher = s.owner;
  info.launchTime = s.startTime;
  info.damage = s.damage;
  info.tableDamage = s.damage;
  if (const auto* p = static_cast<const CProjectile*>(g_entities[index])) {
    info.mode = p->objectKind;
    info.launchedByPlayer = s.owner && s.owner == CWorld::FindPlayerPed();
  }
}

}  // namespace

bool CProjectileSlots::s_pendingFrisbee = false;
uint32_t CProjectileSlots::s_launched = 0;
uint32_t CProjectileSlots::s_impacts = 0;
uint32_t CProjectileSlots::s_pedHits = 0;

void CProjectileSlot::UpdateTrail(CEntity* entity, float alpha) {
  if (!butes || butes->F32(projectile_fields::kTrailWidth) <= 0.0f || !entity || trail <= 0) return;
  svc::Effects().SetTrailOrigin(trail, entity->GetPosition());
  svc::Effects().SetTrailParameter(trail, static_cast<int32_t>(alpha * 255.0f));
}

void CProjectileSlots::Initialise() {
  for (int32_t i = 0; i < kSlotCount; ++i) {
    SetReference(&g_slots[i].owner, nullptr);
    SetReference(&g_entities[i], nullptr);
    g_slots[i] = CProjectileSlot{};
    g_collision[i] = ProjectileInfo{};
  }
  for (KeptTrail& k : g_kept) k = KeptTrail{};
  g_keptCount = 0;
}

int32_t CProjectileSlots::FindFreeSlot() {
  for (int32_t i = 0; i < kSlotCount; ++i)
    if (!g_slots[i].active) return i;
  RemoveOldest();
  for (int32_t i = 0; i < kSlotCount; ++i)
    if (!g_slots[i].active) return i;
  return -1;
}

void CProjectileSlots::RemoveOldest() {
  int32_t oldest = -1;
  for (int32_t i = 0; i < kSlotCount; ++i)
    if (g_slots[i].active && (oldest < 0 || g_slots[i].startTime < g_slots[oldest].startTime))
      oldest = i;
  if (oldest >= 0) RemoveProjectile(oldest, false);
}

CProjectile* CProjectileSlots::AddProjectile(CEntity* owner, int32_t model, const CVector& position,
                                             const CVector& velocity, ProjectileButes* butes,
                                             float damage, float secondDamage, int32_t elapsedMs,
                                             int32_t fuseMs, const CVector& frisbeeAngles,
                                             const CVector& turnSpeed, CEntity* /*target*/,
                                             bool armed, void* carriedEffect) {
  const int32_t index = FindFreeSlot();
  CProjectile* p = index >= 0 ? new CProjectile(model, index) : nullptr;
  if (!p) {
    // Nothing carries it: the effect handed over goes out.
    if (carriedEffect) svc::Effects().KillEffect(carriedEffect);
    return nullptr;
  }
  const ObjectButes* modelButes = ModelButes(model);
  butes = ChooseButes(butes, modelButes);
  using namespace projectile_fields;
  int32_t fuse = fuseMs != 0 ? fuseMs : (butes ? butes->I32(kDefaultFuse) : 0);
  if (fuse != 0) {
    fuse -= elapsedMs;
    if (fuse == 0) fuse = 1;
  }
  const uint8_t kind = butes && butes->Flag(kBall) ? kObjectKindBall : 6;
  CMatrix m = LaunchOrientation(model, velocity);
  CVector v = velocity;
  const int32_t thrust = butes ? butes->I32(kThrustTime) : 0;
  if (thrust > 0) {
    const float k = butes->F32(kLaunchSpeedFactor);
    v = velocity * k;
    v.z -= 0.05f * k * velocity.Magnitude();
  }
  const bool frisbee = s_pendingFrisbee;
  if (frisbee) {
    CVector forward(velocity.x, velocity.y, 0.0f);
    forward.Normalise();
    m.up = CVector(0.0f, 0.0f, 1.0f);
    m.forward = forward;
    m.right = CrossProduct(forward, m.up);
    m.right.Normalise();
    CMatrix spin;
    spin.SetEulerRotation(frisbeeAngles);
    m = m * spin;
  }
  m = m * RotationOffset(modelButes);
  m.position = position;
  p->SetMatrix(m, true);
  p->moveSpeed = v;
  p->turnSpeed = turnSpeed;
  if (frisbee)
    p->physFlagsA &= static_cast<uint8_t>(~kPhysAGravity);
  else
    p->physFlagsA |= kPhysAGravity;
  p->CObject::SetIsStatic(false);
  if (butes) p->elasticity = butes->F32(kElasticity);
  p->objectKind = kind;
  p->secondDamage = secondDamage;
  if (butes) p->gravityFactor = butes->F32(kGravityFactor);
  CWorld::Add(p);

  CProjectileSlot& s = g_slots[index];
  SetReference(&g_entities[index], p);
  s.frisbee = frisbee;
  s.model = model;
  SetReference(&s.owner, owner);
  s.startTime = Now();
  s.damage = damage;
  s.fuse = fuse;
  s.armed = armed;
  s.thrustTime = thrust;
  s.active = true;
  s.impacted = false;
  s.landed = false;
  s.butes = butes;
  if (s.effect) svc::Effects().KillEffect(s.effect);
  s.effect = carriedEffect;
  if (s.effect) svc::Effects().MoveEffect(s.effect, position);
  s.trail = -1;
  if (butes && butes->F32(kTrailWidth) > 0.0f) {
    s.trail = svc::Effects().CreateTrail(butes->I32(kTrailPoints), butes->F32(kTrailPersistence),
                                         PackTrailColour(butes), 2);
    s.UpdateTrail(p, 1.0f);
  }
  FillCollisionInfo(index);
  PlayProjectileAnim(p, butes, armed, true);
  ++s_launched;
  return p;
}

CProjectile* CProjectileSlots::AddPlacedProjectile(int32_t model, const CVector& position,
                                                   const CVector& eulerAngles) {
  const int32_t index = FindFreeSlot();
  if (index < 0) return nullptr;
  CProjectile* p = new CProjectile(model, index);
  if (!p) return nullptr;
  const ObjectButes* modelButes = ModelButes(model);
  ProjectileButes* butes = ChooseButes(nullptr, modelButes);
  using namespace projectile_fields;
  CMatrix m;
  m.SetEulerRotation(eulerAngles);
  m.position = position;
  if (modelButes) m.position.z += modelButes->F32(model_fields::kHeightOffset);
  p->SetMatrix(m, true);
  p->moveSpeed = CVector();
  p->turnSpeed = CVector();
  p->physFlagsA |= kPhysAGravity;
  if (butes) {
    p->elasticity = butes->F32(kElasticity);
    p->gravityFactor = butes->F32(kGravityFactor);
  }
  p->objectKind = butes && butes->Flag(kBall) ? kObjectKindBall : 6;
  p->secondDamage = 0.0f;
  // It lies still until something hits it.
  p->SetFlag(kEfSkipCollisionOnce, true);
  CWorld::Add(p);

  CProjectileSlot& s = g_slots[index];
  SetReference(&g_entities[index], p);
  SetReference(&s.owner, nullptr);
  s.model = model;
  s.startTime = Now();
  s.damage = 0.0f;
  s.fuse = 0;
  s.thrustTime = butes ? butes->I32(kThrustTime) : 0;
  s.frisbee = false;
  s.active = true;
  s.impacted = false;
  s.armed = false;
  s.landed = true;
  s.butes = butes;
  s.trail = -1;
  FillCollisionInfo(index);
  PlayProjectileAnim(p, butes, false, true);
  return p;
}

CProjectileSlot* CProjectileSlots::GetInfo(int32_t index) {
  return index >= 0 && index < kSlotCount ? &g_slots[index] : nullptr;
}

CEntity* CProjectileSlots::GetProjectile(int32_t index) {
  return index >= 0 && index < kSlotCount ? g_entities[index] : nullptr;
}

CPed* CProjectileSlots::GetOwnerPed(int32_t index) {
  const CProjectileSlot* s = GetInfo(index);
  return s && s->owner && s->owner->IsPed() ? reinterpret_cast<CPed*>(s->owner) : nullptr;
}

int32_t CProjectileSlots::FindSlotOfOwner(const CEntity* ped) {
  for (int32_t i = 0; i < kSlotCount; ++i)
    if (g_slots[i].active && ped && g_slots[i].owner == ped) return i;
  return -1;
}

int32_t CProjectileSlots::FindSlotOfEntity(const CEntity* entity) {
  for (int32_t i = 0; i < kSlotCount; ++i)
    if (entity && g_entities[i] == entity) return i;
  return -1;
}

ProjectileInfo* CProjectileSlots::CollisionInfo(int32_t index) {
  if (index < 0 || index >= kSlotCount) return nullptr;
  // The launcher is read from the slot's safe reference each time: a launcher gone since the
  // throw is no one, never a dangling pointer.
  g_collision[index].launcher = g_slots[index].owner;
  return &g_collision[index];
}

void CProjectileSlots::RemoveProjectile(int32_t index, bool withImpact) {
  CProjectileSlot* s = GetInfo(index);
  if (!s || !s->active) return;
  s->active = false;
  svc::World().RemoveProjectileFromTriggers(index);
  if (s->effect) {
    svc::Effects().SetEffectParticleParam2(s->effect, 0.0f);
    if (s->butes && s->butes->Flag(projectile_fields::kKillEffectAtOnce))
      svc::Effects().KillEffect(s->effect);
    else
      svc::Effects().SlowKillEffect(s->effect, 1.0f);
    s->effect = nullptr;  // it finishes unowned
  }
  CEntity* e = g_entities[index];
  if (e) {
    KeepTrail(s->trail > 0 ? s->trail : 0, 1000, e->GetPosition());
    s->trail = 0;
    if (withImpact) {
      CVector centre;
      e->GetBoundCentre(centre);
      centre += CVector(0.0f, 0.0f, 0.05f);
      Impact(index, false, 0, centre, CVector(0.0f, 0.0f, 1.0f));
    }
    SetReference(&g_entities[index], nullptr);
    if (CWorld::ms_processing && OnMovingList(e)) {
      // The world process is walking its lists: it deletes the entity.
      e->SetFlag(kEfInvisible, true);
      e->SetFlag(kEfToBeRemoved, true);
    } else {
      CWorld::Remove(e);
      delete e;
    }
  }
  SetReference(&g_entities[index], nullptr);
}

void CProjectileSlots::RemoveAll() {
  for (int32_t i = 0; i < kSlotCount; ++i) RemoveProjectile(i, false);
}

void CProjectileSlots::RemoveAllOfModel(int32_t model) {
  for (int32_t i = 0; i < kSlotCount; ++i)
    if (g_entities[i] && g_entities[i]->modelIndex == model) RemoveProjectile(i, false);
}

void CProjectileSlots::RemoveInRange(const CVector& centre, float radius) {
  for (int32_t i = 0; i < kSlotCount; ++i)
    if (g_entities[i] && (g_entities[i]->GetPosition() - centre).MagnitudeSqr() < radius * radius)
      RemoveProjectile(i, false);
}

void CProjectileSlots::RemoveEntity(const CEntity* entity) {
  const int32_t i = FindSlotOfEntity(entity);
  if (i >= 0) RemoveProjectile(i, false);
}

bool CProjectileSlots::KeptAtAreaChange(int32_t model) {
  // A projectile that is also a pickup follows the pickups' rule: an area change takes only
  // those whose pickup settings say the clearing removes them.
  const ObjectButes* b = ModelButes(model);
  const Butes* pickup = b ? b->GetPickupButes() : nullptr;
  return pickup && !static_cast<const LaidOutButes*>(pickup)->Flag(kPickupRemovedByClearing);
}

void CProjectileSlots::RemoveForAreaChange() {
  for (int32_t i = 0; i < kSlotCount; ++i)
    if (g_entities[i] && !KeptAtAreaChange(g_entities[i]->modelIndex)) RemoveProjectile(i, false);
}

void CProjectileSlots::ExpireNow(int32_t index) {
  CProjectileSlot* s = GetInfo(index);
  if (!s) return;
  s->fuse = 1;
  if (g_entities[index]) g_entities[index]->SetFlag(kEfInvisible, true);
}

int32_t CProjectileSlots::FindProjectileNear(const CVector& point, float radius, float speedLimit,
                                             int32_t model, const CEntity* owner,
                                             bool detonatableOnly) {
  int32_t best = -1;
  float bestD2 = 1e21f;
  const uint32_t now = Now();
  for (int32_t i = 0; i < kSlotCount; ++i) {
    auto* p = static_cast<CProjectile*>(g_entities[i]);
    const CProjectileSlot& s = g_slots[i];
    if (!p || !s.active || !p->IsInSectors()) continue;
    if (model != -1 && p->modelIndex != model) continue;
    if (p->GetFlag(kEfToBeRemoved) || !p->GetFlag(kEfUsesCollision)) continue;
    if (!(p->moveSpeed.MagnitudeSqr() < speedLimit * speedLimit)) continue;
    const float d2 = (p->GetPosition() - point).MagnitudeSqr();
    if (!(d2 < bestD2)) continue;
    if (detonatableOnly) {
      const int32_t fade = s.butes ? s.butes->I32(projectile_fields::kFadeTime) : 0;
      if (s.fuse != 0 &&
          static_cast<int32_t>(s.startTime + static_cast<uint32_t>(s.fuse) - now) < fade)
        continue;
      if (!s.butes || !s.butes->Flag(projectile_fields::kDetonatable)) continue;
    }
    if (owner && s.owner != owner) continue;
    best = i;
    bestD2 = d2;
  }
  return best >= 0 && bestD2 <= radius * radius ? best : -1;
}

void CProjectileSlots::DetonateNear(const CVector& point, float radius, int32_t model,
                                    const CEntity* owner) {
  // Each pass removes one: at most all 32.
  for (int32_t n = 0; n < kSlotCount; ++n) {
    const int32_t i = FindProjectileNear(point, radius, 1e11f, model, owner, false);
    if (i < 0) return;
    RemoveProjectile(i, true);
  }
}

void CProjectileSlots::ProcessCollisions() {
  for (int32_t i = 0; i < kSlotCount; ++i) {
    auto* p = static_cast<CProjectile*>(g_entities[i]);
    if (!g_slots[i].active || !p) continue;
    const CVector next = p->GetPosition() + p->moveSpeed * (CFrameTimer::m_timeStep * p->stepScale);
    if (next.x <= -kWorldEdge || next.x >= kWorldEdge || next.y <= -kWorldEdge ||
        next.y >= kWorldEdge || next.z < kWorldFloor) {
      RemoveProjectile(i, false);
      continue;
    }
    p->ProcessCollision(1);
    if (g_entities[i]) p->SyncRwFrame();
  }
}

void CProjectileSlots::Update() {
  const uint32_t now = Now();
  for (int32_t i = 0; i < kSlotCount; ++i) {
    CProjectileSlot& s = g_slots[i];
    if (!s.active) continue;
    if (s.owner && s.owner->IsPed() && !static_cast<const CPhysical*>(s.owner)->IsInSectors() &&
        s.owner != CWorld::FindPlayerPed())
      SetReference(&s.owner, nullptr);
    CEntity* e = g_entities[i];
    if (!e) {
      s.active = false;
      continue;
    }
    CVector centre;
    e->GetBoundCentre(centre);
    float surface = 0.0f;
    int32_t liquid = -1;
    if (CLiquidManager::GetLiquidAt(&surface, &liquid, centre)) {
      SpawnSplash(centre, surface, liquid);
      using namespace projectile_fields;
      if (s.butes && (s.butes->Flag(kExplodeOnContact) || s.butes->Flag(kExplodeOnFloor)))
        Impact(i, false, 0, centre + CVector(0.0f, 0.0f, 0.05f), CVector(0.0f, 0.0f, 1.0f));
      RemoveProjectile(i, false);
      continue;
    }
    if (s.impacted || (s.fuse != 0 && now > s.startTime + static_cast<uint32_t>(s.fuse))) {
      RemoveProjectile(i, true);
      continue;
    }
    int32_t alpha = 255;
    const int32_t fade = s.butes ? s.butes->I32(projectile_fields::kFadeTime) : 0;
    if (e->rwObject && s.fuse != 0 && fade != 0) {
      const int32_t remaining =
          static_cast<int32_t>(s.startTime + static_cast<uint32_t>(s.fuse) - now);
      if (remaining < fade) {
        alpha = remaining * 255 / fade;
        if (alpha < 0) alpha = 0;
        e->SetAlpha(static_cast<uint8_t>(alpha));
      }
    }
    if (s.effect) {
      const CVector up = e->rwObject ? e->GetMatrix().up : CVector();
      svc::Effects().MoveEffect(s.effect, e->GetPosition() + up * 0.1f);
    }
    svc::World().ProcessProjectileTriggers(i, e);
    s.UpdateTrail(e, 0.003921569f * static_cast<float>(alpha));
  }
  UpdateKeptTrails();
}

void CProjectileSlots::KeepTrail(int32_t id, int32_t durationMs, const CVector& position) {
  if (id == 0) return;
  int32_t at = -1;
  for (int32_t i = kSlotCount - 1; i >= 0 && at < 0; --i)
    if (g_kept[i].id == 0) at = i;
  if (at < 0) {
    at = 0;
    for (int32_t i = 1; i < kSlotCount; ++i)
      if (g_kept[i].expiry < g_kept[at].expiry) at = i;
    svc::Effects().ReleaseTrail(g_kept[at].id);
    --g_keptCount;
  }
  g_kept[at].id = id;
  g_kept[at].expiry = static_cast<int32_t>(Now()) + durationMs;
  g_kept[at].position = position;
  ++g_keptCount;
}

void CProjectileSlots::UpdateKeptTrails() {
  if (g_keptCount <= 0) return;
  const int32_t now = static_cast<int32_t>(Now());
  for (KeptTrail& k : g_kept) {
    if (k.id == 0) continue;
    if (k.expiry < now) {
      svc::Effects().ReleaseTrail(k.id);
      k = KeptTrail{};
      --g_keptCount;
    } else {
      svc::Effects().SetTrailOrigin(k.id, k.position);
    }
  }
}

const KeptTrail* CProjectileSlots::KeptTrails(int32_t* count) {
  if (count) *count = g_keptCount;
  return g_kept;
}

void CProjectileSlots::Impact(int32_t index, bool useSurface, int32_t surface,
                              const CVector& position, const CVector& normal) {
  CProjectileSlot* s = GetInfo(index);
  if (!s || s->impacted) return;
  s->impacted = true;
  ++s_impacts;
  ProjectileButes* b = s->butes;
  using namespace projectile_fields;
  if (b && b->F32(kBlastRadius) > 0.0f)
    CProjectileBlasts::AddBlast(s->model, useSurface, surface, g_entities[index], s->owner,
                                position, normal, b);
  if (b && b->Flag(kImpactStimulus))
    svc::AI().BroadcastStimulus(s->owner, b->I32(kImpactStimulusType), nullptr);
}

namespace {

constexpr int32_t kHitStimulus = 2;
constexpr int32_t kBaseballTossKind = 8;
constexpr int32_t kDunkTankKind = 13;
constexpr int32_t kSurfaceBreakable = 15;

// A bike with someone in its first seat.
bool IsRiddenBike(CEntity* e) { return e && e->IsBike() && svc::Vehicles().Driver(e) != nullptr; }

bool IsMailbox(const CEntity* e) {
  return e && e->modelIndex >= 0 &&
         (e->modelIndex == MI_RMailbox || e->modelIndex == MI_DPE_RCMail);
}

// The bounce count rises to 5, where hit sounds fall silent.
void CountBounce(CProjectile* p) {
  if (p && p->bounceCount < 5) ++p->bounceCount;
}

// The miss cue of the running minigame; null outside the two that have one.
const char* MinigameMissCue() {
  switch (svc::Minigames().CurrentMinigameKind()) {
    case kBaseballTossKind:
      return "BaseballTossMiss";
    case kDunkTankKind:
      return "DunkBallMiss";
    default:
      return nullptr;
  }
}

}  // namespace

void CProjectileSlots::ProcessHit(int32_t index, CEntity* other, const CColContact* contact,
                                  bool withSound) {
  CProjectileSlot* s = GetInfo(index);
  if (!s || !s->active) return;
  auto* p = static_cast<CProjectile*>(g_entities[index]);
  if (other && other->IsPed()) ++s_pedHits;
  const ProjectileButes* b = s->butes;
  using namespace projectile_fields;
  if (b && b->Flag(kImpactStimulus))
    svc::AI().BroadcastStimulus(p, b->I32(kImpactStimulusType), nullptr);
  const bool onContact = b && b->Flag(kExplodeOnContact);
  const bool onFloor = b && b->Flag(kExplodeOnFloor);
  const bool onPed = b && b->Flag(kExplodeOnPedOrRiddenBike);
  const float normalZ = contact ? contact->normal.z : 0.0f;
  const int32_t surface = contact ? contact->surfaceB : 0;
  bool detonate = false;
  if (onContact)
    detonate = true;
  else if (onPed)
    detonate = (other && other->IsPed()) || IsRiddenBike(other);
  else if (onFloor)
    detonate = normalZ >= 0.5f && !(other && other->IsPed());
  if (detonate) {
    const CVector at = (contact ? contact->point : CVector()) + CVector(0.0f, 0.0f, 0.05f);
    Impact(index, contact != nullptr, surface, at,
           contact ? contact->normal : CVector(0.0f, 0.0f, 1.0f));
    const bool newsToMailbox = s->model >= 0 && s->model == MI_newsroll && IsMailbox(other);
    if (other && s->damage > 0.0f && !newsToMailbox &&
        (other->IsObject() || other->IsPropAnim() || surface == kSurfaceBreakable))
      svc::AI().BroadcastStimulus(s->owner, kHitStimulus, nullptr);
  }
  if (p && s->model >= 0 && s->model == MI_RBandBall) p->bounceCount = 0;
  const CVector point = contact ? contact->point : (p ? p->GetPosition() : CVector());
  const char* hitSound = b ? b->Name(kHitSoundName) : nullptr;
  if (p && withSound) {
    const char* cue = hitSound;
    int32_t soundClass = b ? b->I32(kHitSoundClass) : 0;
    if (!cue && s->model >= 0 && s->model == MI_baseball && !(other && other->IsPropAnim())) {
      cue = MinigameMissCue();
      if (!cue) CountBounce(p);
    }
    if (cue) {
      CountBounce(p);
      cSNDAudioManager::PlayImpactSFX(cSNDAudioManager::GetSoundId(cue), point, surface, soundClass,
                                      p->bounceCount);
    }
  }
  if (!s->landed && normalZ > 0.5f) {
    PlayProjectileAnim(p, b, s->armed, false);
    s->landed = true;
  }
}

void CProjectileSlots::ResetState() {
  // The shut-down removed the projectiles; their pool may be gone by now.
  for (int32_t i = 0; i < kSlotCount; ++i) {
    g_slots[i] = CProjectileSlot{};
    g_entities[i] = nullptr;
    g_collision[i] = ProjectileInfo{};
    g_kept[i] = KeptTrail{};
  }
  g_keptCount = 0;
  s_pendingFrisbee = false;
  s_launched = s_impacts = s_pedHits = 0;
}

uint64_t CProjectileSlots::HashState(uint64_t h) {
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (int32_t i = 0; i < kSlotCount; ++i) {
    const CProjectileSlot& s = g_slots[i];
    mix(s.active);
    if (!s.active) continue;
    mix(static_cast<uint32_t>(s.model));
    mix(s.startTime);
    mix(static_cast<uint32_t>(s.fuse));
    mix(static_cast<uint64_t>(s.impacted) | static_cast<uint64_t>(s.landed) << 1);
    if (const CEntity* e = g_entities[i]) {
      const CVector& p = e->GetPosition();
      mix(static_cast<uint64_t>(static_cast<int64_t>(p.x * 100.0f)));
      mix(static_cast<uint64_t>(static_cast<int64_t>(p.y * 100.0f)));
      mix(static_cast<uint64_t>(static_cast<int64_t>(p.z * 100.0f)));
    }
  }
  mix(s_launched);
  mix(s_impacts);
  mix(s_pedHits);
  return h;
}

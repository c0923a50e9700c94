/*
 * Runs a fixed pool of fires in which health above 0 means burning and 0 means the slot is free.
 * CreateFire claims a slot, and Update then changes each burning fire's health, keeps its sound
 * going, deals its damage and moves it with its entity. Health changes go through SetHealth, which
 * scales the effect and hands over to Extinguish at 0, the one place where a fire is counted as
 * out. A fire that loses its entity drops to the ground and burns out.
 */
#include "gameplay/fires.h"

#include <algorithm>
#include <cmath>

#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "anim/am_renobj.h"
#include "app/core/frame_timer.h"
#include "app/core/matrix.h"
#include "app/core/name_hash.h"
#include "services/audio_service.h"
#include "services/effect_service.h"
#include "world/entities/entity.h"
#include "world/entities/world.h"
#include "world/trigger_record.h"

CFire CFireManager::s_fires[kFireCount];
int32_t CFireManager::s_lit = 0;
int32_t CFireManager::s_out = 0;

namespace {
constexpr float kRayReach = 1.3f;
constexpr float kHearing = 50.0f;
constexpr int32_t kDamageKind = -7;
// The fires' loops are slots 0..9 of the sound service's loops.
constexpr int32_t kFirstLoopSlot = 0;

float Dot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The safe reference registers the address of f.entity, so the old one must be removed before the
// pointer changes and the fire must stay in its slot. If registering fails, the pointer is
// dropped, because nothing would clear it when the entity dies.
void Attach(CFire& f, CEntity* entity) {
  if (f.entity == entity) return;
  if (f.entity) f.entity->RemoveSafeReference(&f.entity);
  f.entity = entity;
  if (entity && !entity->AddSafeReference(&f.entity)) f.entity = nullptr;
}

// The effect placed at a point, facing up the y axis.
void PlaceEffect(void* effect, const CVector& at) {
  if (!effect) return;
  svc::Effects().MoveEffect(effect, at);
  svc::Effects().TurnEffect(effect, CVector(0.0f, 1.0f, 0.0f));
}

bool EffectRuns(void* effect) { return effect && svc::Effects().EffectRunning(effect); }
}  // namespace

CFire* CFireManager::Get(int32_t fire) {
  return fire >= 0 && fire < kFireCount ? &s_fires[fire] : nullptr;
}

int32_t CFireManager::CreateFire(const CVector& at, const TriggerRecord* trigger,
                                 const char* effectName) {
  int32_t index = -1;
  for (int32_t i = 0; i < kFireCount && index < 0; ++i)
    if (s_fires[i].health <= 0.0f) index = i;
  // Every record burns: the new fire is refused rather than one put out.
  if (index < 0) return -1;
  CFire& f = s_fires[index];
  // A free slot may still hold an effect, which must be killed before its pointer is overwritten.
  if (f.effect) svc::Effects().KillEffect(f.effect);
  f.effect = nullptr;
  f.trigger = trigger;
  // The slot's damageRadius is not set here, so it carries over from the slot's last use.
  f.damageInterval = 1.0f;
  f.damage = 10.0f;
  f.health = 100.0f;
  f.maxHealth = 100.0f;
  f.lastDamage = 0.0f;
  f.scale = 1.0f;
  f.attached = false;
  f.burningOut = false;
  f.namedEffect = effectName != nullptr;
  f.sprayHold = 0;
  f.position = at;
  Attach(f, nullptr);
  const char* name = effectName ? effectName : "BarrelFire";
  const uint16_t id = svc::Effects().EffectDefinitionId(name);
  // 0xFFFF is taken as no such effect. The fire still burns and does damage, and the later effect
  // calls are guarded against the null pointer.
  if (id != 0xFFFF) {
    CMatrix m;
    m.position = at;
    f.effect = svc::Effects().CreateEffectAt(id, m);
  }
  // A linked entity overrides the given point. The attached flag records that the fire had an
  // entity, which is how UpdateFire later notices that it is gone.
  if (trigger && trigger->linkedEntity) {
    f.attached = true;
    Attach(f, trigger->linkedEntity);
    if (f.entity) f.position = f.entity->GetPosition();
  }
  PlaceEffect(f.effect, f.position);
  ++s_lit;
  FollowEntity(f);
  return index;
}

void CFireManager::Extinguish(int32_t fire) {
  CFire* f = Get(fire);
  if (!f) return;
  // Only a fire that still burns is counted, so putting out a free slot again does not raise the
  // count.
  if (f->health > 0.0f) ++s_out;
  f->health = 0.0f;
  Attach(*f, nullptr);
  if (f->effect) svc::Effects().KillEffect(f->effect);
  f->effect = nullptr;
  svc::Audio().StopSoundLoop(kFirstLoopSlot + fire);
}

void CFireManager::SetHealth(int32_t fire, float value) {
  CFire* f = Get(fire);
  if (!f) return;
  const float health = std::clamp(value, 0.0f, f->maxHealth);
  // Extinguish runs while the old health is still stored, since it counts the fire as out only if
  // that is above 0.
  if (health <= 0.0f) {
    Extinguish(fire);
    return;
  }
  f->health = health;
  if (EffectRuns(f->effect)) {
    // The effect follows the share of full health: 50 of 100 at scale 1 gives a level of 0.5.
    const float level = f->maxHealth > 0.0f ? f->health / f->maxHealth * f->scale : 0.0f;
    svc::Effects().SetEffectParticleLevels(f->effect, level, 1.0f, level);
  }
}

void CFireManager::Update() {
  for (int32_t i = 0; i < kFireCount; ++i)
    if (s_fires[i].health > 0.0f) UpdateFire(i);
}

void CFireManager::UpdateFire(int32_t fire) {
  CFire& f = s_fires[fire];
  const float step = 0.02f * CFrameTimer::m_timeStep;
  // A full change takes five seconds: a step of 0.02 with a maximum of 100 gives 0.02 / 5 * 100 =
  // 0.4 health.
  float change = step / 5.0f * f.maxHealth;
  if (f.burningOut) change = -change;
  // For 15 updates after a spray, a fire that is burning out loses no health here, only what Spray
  // takes. Any other fire keeps growing while it is sprayed.
  if (f.burningOut && f.sprayHold > 0)
    --f.sprayHold;
  else
    SetHealth(fire, f.health + change);
  // SetHealth may just have put the fire out, and a free slot must not sound or do damage.
  if (f.health <= 0.0f) return;

  const float h = f.maxHealth > 0.0f ? f.health / f.maxHealth : 0.0f;
  CVector listener;
  if (f.namedEffect && svc::Audio().ListenerPosition(listener)) {
    const CVector d = listener - f.position;
    if (std::sqrt(Dot(d, d)) <= kHearing) {
      const float v = svc::Audio().StreamCategoryVolume(1024.0f, 4);
      svc::Audio().KeepSoundLoop(kFirstLoopSlot + fire, "BURNCAN", f.position,
                                 static_cast<int32_t>(h * v),
                                 static_cast<int32_t>((1.0f - h) * 1200.0f));
    }
  }

  const float now = static_cast<float>(CFrameTimer::m_gameTimeMs) * 0.001f;
  // Game time is compared with the last hit. As lastDamage starts at 0, a fire lit at 40 s does
  // damage on its first update and then waits for more than the interval.
  if (now - f.lastDamage > f.damageInterval) {
    f.lastDamage = now;
    // The radius shrinks with health: a radius of 2 at health 50 reaches 1.
    const float r = f.damageRadius * f.health / 100.0f;
    CWorld::ApplyBlast(kDamageKind, f.position, r, r, 0.01f, f.damage, nullptr, true);
  }

  FollowEntity(f);
  // A destroyed prop may still exist as an entity, so its reference is dropped by hand. The block
  // below then treats it like an entity that died.
  if (f.entity && f.entity->GetType() == kEntityTypePropAnim && f.entity->IsDestroyed())
    Attach(f, nullptr);

  // Runs once for each fire, because attached is cleared at the end. The ground search starts 1.0
  // above the fire, and if it finds nothing the fire stays at its height. From full health the
  // fire then lasts five seconds.
  if (f.attached && !f.entity) {
    bool found = false;
    const float ground =
        CWorld::GetGroundHeightBelow(f.position.x, f.position.y, f.position.z + 1.0f, &found, 0);
    if (found) {
      f.position.z = ground;
      if (EffectRuns(f.effect)) svc::Effects().MoveEffect(f.effect, f.position);
    }
    f.attached = false;
    f.burningOut = true;
  }
}

void CFireManager::FollowEntity(CFire& f) {
  if (f.entity) {
    AM_RenObj* model = f.entity->animModel;
    // Stays -1 without a model or a "Fire" socket, which leads to the branch that uses the
    // entity's own position. The socket calls report success with 0.
    int32_t socket = -1;
    if (model && model->model) FindModelSocket(model->model, ComputeNameHash("Fire"), &socket);
    CVector at;
    if (socket >= 0 && AM_Manager::GetSocketPosition(model, socket, &at, nullptr) == 0) {
      f.position = at;
      if (EffectRuns(f.effect)) {
        svc::Effects().MoveEffect(f.effect, at);
        CVector axis;
        if (AM_Manager::GetSocketAxis(model, socket, &axis, nullptr) == 0)
          svc::Effects().TurnEffect(f.effect, axis);
      }
    } else if (EffectRuns(f.effect)) {
      svc::Effects().MoveEffect(f.effect, f.entity->GetPosition());
    }
  }
}

// Projects the fire's centre, 0.4 above its position, onto the ray and measures the gap there.
// With the origin at 0, direction (1, 0, 0), length 5 and the centre at (4, 1, 0), p is 4 and the
// gap 1, so it returns 4. Centres behind the origin miss, while up to 1.3 beyond the end can still
// hit. A result of 0 is a hit.
float CFireManager::RayTest(const CFire& f, const CVector& origin, const CVector& direction,
                            float length, bool inclusive) {
  const CVector c(f.position.x, f.position.y, f.position.z + 0.4f);
  const CVector oc = c - origin;
  const float p = Dot(oc, direction);
  if (p < 0.0f || p > length + kRayReach) return -1.0f;
  const CVector closest = origin + direction * p;
  const CVector d = c - closest;
  const float distance = std::sqrt(Dot(d, d));
  const bool hit = inclusive ? distance <= kRayReach : distance < kRayReach;
  return hit ? p : -1.0f;
}

// Returns the lowest slot that is hit, which need not be the fire nearest to the origin.
int32_t CFireManager::FindFireOnRay(const CVector& origin, const CVector& direction, float length) {
  for (int32_t i = 0; i < kFireCount; ++i)
    if (s_fires[i].health > 0.0f && RayTest(s_fires[i], origin, direction, length, true) >= 0.0f)
      return i;
  return -1;
}

// True if a fire sits on the entity or burns less than 1.0 from its position.
bool CFireManager::IsEntityBurning(const CEntity* entity) {
  if (!entity) return false;
  const CVector at = entity->GetPosition();
  for (const CFire& f : s_fires) {
    if (f.health <= 0.0f) continue;
    if (f.entity == entity) return true;
    const CVector d = f.position - at;
    if (std::sqrt(Dot(d, d)) < 1.0f) return true;
  }
  return false;
}

void CFireManager::Spray(const CVector& origin, const CVector& direction, float length,
                         float strength) {
  for (int32_t i = 0; i < kFireCount; ++i) {
    CFire& f = s_fires[i];
    if (f.health <= 0.0f) continue;
    const float p = RayTest(f, origin, direction, length, false);
    if (p < 0.0f) continue;
    // Growth is worth a strength of 20 at a maximum of 100, so one spray per update must be
    // stronger than that to shrink a fire that isn't burning out.
    float amount = -0.02f * CFrameTimer::m_timeStep * strength;
    // Full strength holds over the first half of the length, then falls evenly to 0 at the end of
    // the reach. For length 10, p = 5 gives 6.3 / 6.3 = 1 and p = 8 gives 3.3 / 6.3, about 0.52.
    if (p > length / 2.0f) amount *= (length + kRayReach - p) / (length * 0.5f + kRayReach);
    SetHealth(i, f.health + amount);
    f.sprayHold = 15;
  }
}

int32_t CFireManager::BurningCount() {
  int32_t n = 0;
  for (const CFire& f : s_fires) n += f.health > 0.0f ? 1 : 0;
  return n;
}

// The effects went with the effect system's own reset and the references with the world's;
// the damage radius and scale of a slot are back to their start-up values.
void CFireManager::ResetState() {
  for (CFire& f : s_fires) f = CFire{};
  s_lit = s_out = 0;
}

// Covers all slots in order, free ones too. Health counts in whole hundredths, so 73.456 enters as
// 7345, with burningOut in bit 32 above it. Positions and entities are left out.
uint64_t CFireManager::HashState(uint64_t h) {
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 0x100000001b3ull;
  };
  for (const CFire& f : s_fires) {
    int32_t health = static_cast<int32_t>(f.health * 100.0f);
    mix(static_cast<uint32_t>(health) | uint64_t(f.burningOut ? 1 : 0) << 32);
  }
  mix(static_cast<uint32_t>(s_lit) | uint64_t(static_cast<uint32_t>(s_out)) << 32);
  return h;
}

/*
 * Runs blasts from a fixed table of records, each applying its force to the world again on every
 * update until its end time. AddBlast fills a record and runs its first pass at once, or leaves
 * that to Update when the blast has a delay. Update then grows the radius, repeats the pass and
 * finally frees the record while its effect fades. Initialise should come first, as it finds the
 * butes used for marbles that strike a wall.
 */
#include "weapons/projectile_blasts.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "acttree/nodes/butes_tree.h"
#include "app/core/frame_timer.h"
#include "app/core/matrix.h"
#include "app/core/name_hash.h"
#include "audio/audio_manager.h"
#include "peds/ped.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/effect_service.h"
#include "services/vehicle_service.h"
#include "services/world_service.h"
#include "weapons/projectile_butes.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/models/model_indices.h"

uint32_t CProjectileBlasts::s_started = 0;
// Counts passes that hit, not blasts: one blast that hits on four updates adds four.
uint32_t CProjectileBlasts::s_hits = 0;

namespace {

CProjectileBlast g_blasts[CProjectileBlasts::kCount];
ProjectileButes* g_wallBounce = nullptr;

constexpr int32_t kBlastStimulusType = 3;
constexpr int32_t kArcadeCarType = 10;
constexpr float kHearingRange = 70.0f;

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

// The old entity is unregistered before the pointer is overwritten, since its registration is
// removed through it. Registration is by the pointer's address, so a record must stay where it is
// while it holds references.
void SetReference(CEntity** slot, CEntity* entity) {
  if (*slot) RemoveEntitySafeReference(*slot, slot);
  *slot = entity;
  if (entity) AddEntitySafeReference(entity, slot);
}

// The record lets go of the effect at once and can be reused while the effect dies away over the
// given seconds.
void FadeOut(CProjectileBlast& b, float seconds) {
  if (b.effect) {
    svc::Effects().DetachEffect(b.effect);
    svc::Effects().SlowKillEffect(b.effect, seconds);
  }
  b.effect = nullptr;
}

void KillNow(CProjectileBlast& b) {
  if (b.effect) svc::Effects().KillEffect(b.effect);
  b.effect = nullptr;
}

// Leaves the effect alone, so a caller must also fade or kill it, or overwrite the record.
void Deactivate(CProjectileBlast& b) {
  b.active = false;
  SetReference(&b.causer, nullptr);
  SetReference(&b.victim, nullptr);
}

// The player drives an arcade car: the rocket's blast is heard from it.
CEntity* PlayerArcadeCar() {
  auto* player = static_cast<CPed*>(CWorld::FindPlayerPed());
  if (!player || !player->IsInVehicle()) return nullptr;
  return svc::Vehicles().VehicleType(player->vehicle) == kArcadeCarType ? player->vehicle : nullptr;
}

void PlayBlastSound(const CProjectileBlast& b) {
  const ProjectileButes* butes = b.butes;
  // This test comes first, so a rocket whose butes name no sound is silent as well.
  if (!butes || butes->SoundId() == 0) return;
  const CVector listener = cSNDAudioManager::GetListenerPosition();
  int32_t nearLevel = 0, farLevel = 0;
  BlastSoundLevels((b.position - listener).Magnitude(), &nearLevel, &farLevel);
  using namespace projectile_fields;
  if (b.model >= 0 && b.model == MI_brocket) {
    if (CEntity* car = PlayerArcadeCar()) {
      const int32_t id = cSNDAudioManager::GetSoundId("MissleExplode");
      const CVector from = car->GetPosition();
      cSNDAudioManager::PlaySFX(id, &b.position, 5, &from, 0, 0, nearLevel, farLevel, nullptr,
                                nullptr, 0, true, 1.0f);
      return;
    }
  }
  int32_t id = butes->SoundId();
  // Below height 0 outdoors the blast counts as under water, and this sound replaces its own.
  if (b.position.z < 0.0f && svc::World().CurrentAreaIsExterior())
    id = cSNDAudioManager::GetSoundId("WaterExplosion");
  cSNDAudioManager::PlaySFX(id, &b.position, butes->I32(kBlastSoundClass), nullptr, 0, 0, nearLevel,
                            farLevel, nullptr, nullptr, 0, true, 1.0f);
}

}  // namespace

// Cross-fades a near and a far sound over 70 units. Up to 14 units near stays at 127, and from 56
// on it is 0 with far at 127. At 35 units r is 0.5, which gives far 79 and near 64.
void BlastSoundLevels(float distance, int32_t* nearLevel, int32_t* farLevel) {
  const float r = std::min(distance, kHearingRange) / kHearingRange;
  int32_t n = 127, f = 127;
  if (r <= 0.2f) {
    f = static_cast<int32_t>(r / 0.8f * 127.0f);
  } else if (r >= 0.8f) {
    n = 0;
  } else {
    f = static_cast<int32_t>(r / 0.8f * 127.0f);
    n = 127 - static_cast<int32_t>((r - 0.2f) / 0.6f * 127.0f);
  }
  if (nearLevel) *nearLevel = n;
  if (farLevel) *farLevel = f;
}

void SpawnSplash(const CVector& position, float surfaceHeight, int32_t liquidType) {
  static const char* const kEffects[] = {"SplashWater", "SplashMud", "SplashAcid"};
  const CVector at(position.x, position.y, surfaceHeight);
  // Keeps the index inside the three names: type 2 reads entry 1, and type 0 gets only the sound.
  if (liquidType >= 1 && liquidType <= 3) {
    const int32_t id = svc::Effects().EffectIdByName(kEffects[liquidType - 1]);
    if (id >= 0) {
      CMatrix m;
      m.position = at;
      svc::Effects().CreateEffectAt(id, m);
    }
  }
  svc::Audio().PlaySoundAt("PebbleSplash", at);
}

void CProjectileBlasts::Initialise() {
  for (CProjectileBlast& b : g_blasts) {
    // References are unregistered before the record is overwritten; otherwise the entities would
    // keep registrations for pointers already reset.
    Deactivate(b);
    b = CProjectileBlast{};
  }
  const HashID path[] = {ComputeNameHash("Weapons"), ComputeNameHash("Projectiles"),
                         ComputeNameHash("MarblesBounce")};
  // Null when missing: the given record serves then.
  g_wallBounce = dynamic_cast<ProjectileButes*>(
      FindButes(HashIDPath(3, path), ComputeNameHash("ProjectileButes")));
}

void CProjectileBlasts::Clear() {
  for (CProjectileBlast& b : g_blasts) {
    KillNow(b);
    Deactivate(b);
  }
}

void CProjectileBlasts::ClearNear(const CVector& point, float radius) {
  for (CProjectileBlast& b : g_blasts) {
    // A blast exactly at the radius is kept.
    if (!b.active || (b.position - point).MagnitudeSqr() >= radius * radius) continue;
    KillNow(b);
    Deactivate(b);
  }
}

bool CProjectileBlasts::AddBlast(int32_t model, bool useSurface, int32_t surface, CEntity* victim,
                                 CEntity* causer, const CVector& position, const CVector& normal,
                                 ProjectileButes* butes) {
  using namespace projectile_fields;
  CProjectileBlast* slot = nullptr;
  for (CProjectileBlast& b : g_blasts)
    if (!b.active) {
      slot = &b;
      break;
    }
  if (!slot) {
    // With no free record, the oldest blast whose butes allow replacement gives way.
    for (CProjectileBlast& b : g_blasts)
      if (b.butes && b.butes->Flag(kBlastReplaceable) && (!slot || b.created < slot->created))
        slot = &b;
    if (!slot) return false;
    FadeOut(*slot, 5.0f);
    Deactivate(*slot);
  }
  // A normal.z below 0.96 means a surface tilted by more than about 16 degrees. The swap comes
  // before any field is read, so delay, radius, effect and sound all follow the wall-bounce butes.
  if (model >= 0 && model == MI_bagmrbls && std::fabs(normal.z) < 0.96f && g_wallBounce)
    butes = g_wallBounce;
  CProjectileBlast& b = *slot;
  const uint32_t now = Now();
  const uint32_t delay = butes ? static_cast<uint32_t>(butes->I32(kBlastDelay)) : 0;
  const uint32_t duration = butes ? static_cast<uint32_t>(butes->I32(kBlastDuration)) : 0;
  b.butes = butes;
  b.created = now;
  b.position = position;
  b.radius = butes ? butes->F32(kBlastRadius) : 0.0f;
  b.model = model;
  SetReference(&b.causer, causer);
  SetReference(&b.victim, victim);
  b.active = true;
  // A startTime of 0 marks a blast as started. At 10000 with a delay of 500 and a duration of
  // 1000, it starts after 10500 and ends at 11500; without the delay it holds 0 and ends at 11000.
  b.startTime = delay != 0 ? now + delay : 0;
  b.endTime = now + duration + delay;
  ++s_started;
  // The surface-effect table has no entries yet: the blast's own effect plays
  // whatever the surface.
  (void)useSurface;
  (void)surface;
  // The effect is created now even when the blast itself is delayed; 0xFFFF stands for no effect.
  const uint16_t effectId = butes ? butes->EffectId(0) : 0xFFFF;
  if (effectId != 0xFFFF) {
    CMatrix at;
    at.SetTranslation(position);
    if (butes->Flag(kOrientBlastEffect)) at.up = normal;
    b.effect = svc::Effects().CreateEffectAt(effectId, at);
  }
  // This first pass may already end the blast and free the record; the call still returns true.
  if (delay == 0) ProcessBlast(&b, true);
  return true;
}

void CProjectileBlasts::ProcessBlast(CProjectileBlast* blast, bool first) {
  if (!blast || !blast->active) return;
  CProjectileBlast& b = *blast;
  using namespace projectile_fields;
  const ProjectileButes* butes = b.butes;
  float strength[3] = {0.0f, 0.0f, 0.0f};
  // The three strengths lie next to each other as 4-byte floats; without butes they stay 0.
  if (butes)
    for (uint32_t i = 0; i < 3; ++i) strength[i] = butes->F32(kBlastStrengths + 4 * i);
  // A global shared with the world code, so it is set only around ApplyBlast and cleared straight
  // after, or later queries would skip the victim too.
  CWorld::ms_ignoredEntity = b.victim;
  const bool hit =
      CWorld::ApplyBlast(b.model, b.position, b.radius, strength[0], strength[1], strength[2],
                         b.causer, butes && butes->Flag(kBlastHitsCauser));
  CWorld::ms_ignoredEntity = nullptr;
  if (hit) ++s_hits;
  if (butes && butes->Flag(kBlastStopsOnHit) && hit) {
    const uint32_t after = static_cast<uint32_t>(butes->I32(kBlastTimeAfterHit));
    if (after == 0) {
      FadeOut(b, 0.5f);
      Deactivate(b);
      return;
    }
    // The end is only ever brought forward. With 200 ms after a hit, a hit at 5000 sets 5200, and
    // another at 5016 would give 5216 but 5200 stays.
    b.endTime = std::min(b.endTime, Now() + after);
  }
  if (first) PlayBlastSound(b);
  // Sent on every pass that gets this far, unlike the sound, which belongs to the first.
  if (butes && butes->Flag(kBlastStimulus))
    svc::AI().BroadcastStimulus(b.causer, kBlastStimulusType, nullptr);
}

void CProjectileBlasts::Update() {
  for (CProjectileBlast& b : g_blasts) {
    if (!b.active) continue;
    if (b.startTime != 0) {
      // A delayed blast gets its first pass here at its starting radius; growth begins with the
      // next update.
      if (Now() > b.startTime) {
        b.startTime = 0;
        ProcessBlast(&b, true);
      }
      continue;
    }
    // Grown before the pass, so each repeat acts with the new radius: 2.0 with a growth of 0.1
    // reaches 2.1 after one unit of time step.
    if (b.butes)
      b.radius += b.butes->F32(projectile_fields::kBlastGrowth) * CFrameTimer::m_timeStep;
    if (Now() < b.endTime) {
      ProcessBlast(&b, false);
    } else {
      Deactivate(b);
      FadeOut(b, 0.5f);
    }
  }
}

CProjectileBlast* CProjectileBlasts::Get(int32_t index) {
  // A valid index may still give an inactive record, so callers need to check active.
  return index >= 0 && index < kCount ? &g_blasts[index] : nullptr;
}

void CProjectileBlasts::ResetState() {
  for (CProjectileBlast& b : g_blasts) b = CProjectileBlast{};
  // Until Initialise runs again, marbles use the butes they are given, even against a wall.
  g_wallBounce = nullptr;
  s_started = s_hits = 0;
}

uint64_t CProjectileBlasts::HashState(uint64_t h) {
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (const CProjectileBlast& b : g_blasts) {
    mix(b.active);
    // An inactive record adds only its flag, because its other fields are leftovers that must not
    // change the hash.
    if (!b.active) continue;
    mix(static_cast<uint32_t>(b.model));
    mix(b.endTime);
    mix(b.startTime);
    // Hashes the exact bits, so even the smallest difference in radius shows.
    mix(std::bit_cast<uint32_t>(b.radius));
  }
  mix(s_started);
  mix(s_hits);
  return h;
}

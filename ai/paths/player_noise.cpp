/*
 * Keeps one noise value, one alertness value and a combat flag for the player in g_noise.
 * UpdatePlayerAlertness drives them: it reads the attribute set, decays the alertness, turns the
 * player's movement and surface into noise and hands that noise to RaiseAlertness, the one path by
 * which alertness goes up. Other code may call RaiseAlertness between updates, and the getters
 * return whatever the last calls left.
 */
#include "ai/paths/player_noise.h"

#include <algorithm>

#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "ai/perception/ped_combat.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "world/entities/pools.h"

namespace {
// The sets' fields.
constexpr uint32_t kDecayRate = 24, kDecayPeriod = 28, kScale = 32, kCombatCheck = 36,
                   kSneakSlow = 40, kSneakFast = 44, kWalkMin = 48, kWalkMax = 52;
// The base factor sits at offset 24 and the kinds follow as 4-byte floats, so kind 1 is at 28 and
// kind 65 at 284.
constexpr uint32_t kSurfaceBase = 24;
constexpr int32_t kSurfaceKinds = 65;
// The walking noise reaches its maximum at this desired speed.
constexpr float kFullWalkSpeed = 1.49f;

struct NoiseState {
  float noise = 0.0f;
  float alertness = 0.0f;
  bool targetedInCombat = false;
};
NoiseState g_noise;

const LaidOutButes* DefaultSet(ButesType type) {
  return dynamic_cast<const LaidOutButes*>(GetDefaultButes(type));
}

// The ped must both have the player as its target and be in a fight; a ped without a combat record
// counts as not fighting.
bool FightsPlayer(CPed* ped, CPed* player) {
  if (ped == player || ped->GetTarget() != player->AsEntity()) return false;
  CPedCombat* combat = GetPedCombat(ped);
  return combat && combat->IsInFight();
}
}  // namespace

PlayerAwarenessValues ReadPlayerAwareness() {
  PlayerAwarenessValues v;
  const LaidOutButes* b = DefaultSet(ButesType::PlayerAwarenessButes);
  if (!b) return v;
  v.decayRate = b->F32(kDecayRate);
  v.decayPeriod = b->F32(kDecayPeriod);
  v.alertnessScale = b->F32(kScale);
  v.combatCheckFrames = b->I32(kCombatCheck);
  v.sneakSlow = b->F32(kSneakSlow);
  v.sneakFast = b->F32(kSneakFast);
  v.walkMin = b->F32(kWalkMin);
  v.walkMax = b->F32(kWalkMax);
  return v;
}

float SurfaceSoundRange(int32_t surface) {
  const LaidOutButes* b = DefaultSet(ButesType::SurfaceSoundRangeButes);
  if (!b) return 1.0f;
  if (surface >= 1 && surface <= kSurfaceKinds)
    return b->F32(kSurfaceBase + 4 * static_cast<uint32_t>(surface));
  return b->F32(kSurfaceBase);
}

PlayerMoveFacts ReadPlayerMoveFacts(const CPed* player) {
  PlayerMoveFacts m;
  if (!player) return m;
  m.surface = player->surfaceType;
  m.desiredSpeed = player->motion.locomotionSpeed;
  m.sneaking = player->GetPedFlag(kPedFlagCollisionPosture1) != 0;
  if (player->IsPlayer()) m.hidden = static_cast<const CPlayerPed*>(player)->inStealthProp != 0;
  return m;
}

// With the default values, walking at 0.745 is half of full speed: 0.4 + 0.6 * 0.5 = 0.7, times
// the surface factor. Speeds over 1.49 are not capped here and give more than walkMax.
float PlayerNoiseFor(const PlayerMoveFacts& move, const PlayerAwarenessValues& v,
                     float surfaceFactor) {
  if (move.hidden) return 0.0f;
  const float speed = move.desiredSpeed;
  float m = 0.0f;
  if (speed < 0.1f)
    m = 0.0f;
  else if (move.sneaking)
    m = speed < 0.5f ? v.sneakSlow : v.sneakFast;
  else
    m = v.walkMin + (v.walkMax - v.walkMin) * speed / kFullWalkSpeed;
  return m * surfaceFactor;
}

float GetPlayerNoise() { return g_noise.noise; }
float GetAlertness() { return g_noise.alertness; }
bool PlayerTargetedInCombat() { return g_noise.targetedInCombat; }

void RaiseAlertness(float amount) {
  const float scale = ReadPlayerAwareness().alertnessScale;
  // A scale of 0 would make any sound fill the alertness; it raises nothing.
  if (!(scale > 0.0f)) return;
  // With a scale of 5, an amount of 2 gives 0.4: an alertness of 0.3 goes up to 0.4, one of 0.6
  // stays.
  const float candidate = amount / scale;
  if (candidate > g_noise.alertness) g_noise.alertness = std::clamp(candidate, 0.0f, 1.0f);
}

void UpdatePlayerAlertness() {
  const PlayerAwarenessValues v = ReadPlayerAwareness();
  // A period of 0 or less turns the decay off and avoids the division. With the defaults, a time
  // step of 1 takes off 0.02 / 3 * 0.3 = 0.002. The decay comes before the rise, so the alertness
  // does not end the step below what this frame's noise gives.
  if (v.decayPeriod > 0.0f)
    g_noise.alertness = std::max(
        0.0f, g_noise.alertness - (0.02f * CFrameTimer::m_timeStep / v.decayPeriod) * v.decayRate);
  CPlayerPed* player = FindPlayerPed();
  const PlayerMoveFacts move = ReadPlayerMoveFacts(player);
  g_noise.noise = player ? PlayerNoiseFor(move, v, SurfaceSoundRange(move.surface)) : 0.0f;
  RaiseAlertness(g_noise.noise);
  // Between checks the flag keeps its last answer. A period of 15 checks on frames 0, 15 and 30;
  // the test for 0 must come first because the remainder divides by it.
  if (v.combatCheckFrames <= 0 || CFrameTimer::m_frameCounter % v.combatCheckFrames != 0) return;
  g_noise.targetedInCombat = false;
  CPool* pool = CPools::GetPedPool();
  if (!player || !pool) return;
  for (int32_t slot = 0; slot < pool->GetSize() && !g_noise.targetedInCombat; ++slot)
    if (!pool->IsFreeSlot(slot))
      g_noise.targetedInCombat =
          FightsPlayer(static_cast<CPed*>(pool->GetSlotAddress(slot)), player);
}

void ResetPlayerAlertness() { g_noise = NoiseState{}; }

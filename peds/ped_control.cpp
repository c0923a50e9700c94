#include "peds/ped_control.h"

#include "anim/am_motion_controller.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "world/entities/pools.h"
#include "platform/crand.h"

#include <algorithm>
#include <cmath>

namespace {
// The player's consecutive frames out of the world, and whether the player
// is deep in water; one each for the whole game.
int32_t g_outOfWorldFrames = 0;
uint8_t g_deepInWater = 0;

constexpr int32_t kNearbyRange2 = 900;  // 30 units, horizontal
constexpr int32_t kNearbyScanLimit = 50;
constexpr uint32_t kHitResetMs = 30000;
constexpr float kFloatEpsilon = 1.0f / 8388608.0f;  // 2^-23

bool IsPlayerPed(const CPed* ped) { return ped && ped == FindPlayerPed(); }

float FlatDistance2(float x, float y, const CVector& q) {
  return (x - q.x) * (x - q.x) + (y - q.y) * (y - q.y);
}

float FlatDistance2(const CPed* a, const CPed* b) {
  const CVector& p = a->GetPosition();
  return FlatDistance2(p.x, p.y, b->GetPosition());
}
}  // namespace

int32_t PlayerOutOfWorldFrames() { return g_outOfWorldFrames; }
uint8_t PlayerDeepInWater() { return g_deepInWater; }
void ResetPedControlState() {
  g_outOfWorldFrames = 0;
  g_deepInWater = 0;
}

void CPed::ProcessControl() {
  const uint32_t frame = CFrameTimer::m_frameCounter;
  const float step = CFrameTimer::m_timeStep;
  // Navigator.
  if (GetPedFlag(kPedFlagNavigateEveryFrame)) {
    svc::AI().NavigatorRoute(this);
    svc::AI().NavigatorSteer(this);
  } else if (IsFrameSliceDue(16)) {
    svc::AI().NavigatorRoute(this);
  } else if (IsFrameSliceDue(8)) {
    svc::AI().NavigatorSteer(this);
  }
  if ((frame & 511) == 0) {
    SetPedFlag(126, 0);
    SetPedFlag(127, 0);
  }
  svc::AI().EmotionsPreStep(this);
  if (IsOnBoardOrHoldingBoard()) {
    svc::Audio().OnSkateFrame(this);
    UpdatePadVibration();
  }
  if (skipNextControl && !skippedControl) {
    skippedControl = 1;
    return;
  }
  // The motion drivers start each frame afresh; the pose callback runs them.
  if (blendGroup) blendGroup->Reset();
  AgeAnimGroups(step);
  spotClaimed = 0;
  frameStartPosition = GetPosition();
  lastFrameMove = hasControlPosition ? GetPosition() - lastControlPosition : CVector();
  lastControlPosition = GetPosition();
  hasControlPosition = 1;
  actionTree.MoveSpeed() = 0.0f;

  // Hit bookkeeping resets after 30 s; the second hit by the player stays.
  if (CFrameTimer::m_gameTimeMs > hitResetTime) {
    hitResetTime = CFrameTimer::m_gameTimeMs + kHitResetMs;
    SetPedFlag(kPedFlagHitByPlayerOnce, 0);
    SetPedFlag(kPedFlagHitReset, 0);
  }
  UpdateNearbyPeds(false);
  svc::AI().StepRecords(this);
  if (svc::AI().HasLeader(this)) jointDriversActive = 1;

  // A still, standing ped that is not the player skips its physics.
  const bool still = GetPedFlag(kPedFlagStanding) && actionTree.MoveSpeed() == 0.0f &&
                     ownVelocity.x == 0.0f && ownVelocity.y == 0.0f &&
                     !GetPedFlag(kPedFlagAirborne);
  if (!IsPlayerPed(this) && still) {
    touchingCount = 0;
    lastCollisionTime = 0;
    ClearLastImpact();
  } else {
    CPhysical::ProcessControl();
  }
  if (hitFlashCounter > 0) --hitFlashCounter;
  if (hitFlashCounter < 0) ++hitFlashCounter;
  if (!noAIUpdate && CFrameTimer::m_gameTimeMs > specialResumeTime)
    AddSpecialPoints(specialRate * step, true);
  if (vehicle || isDead) UpdateSectorLists();

  if (!GetPedFlag(kPedFlagAirborne)) groundHeight = GetPosition().z;
  CheckFallStart();
  if (fallStartPosition.x >= 9999.0f || !GetPedFlag(kPedFlagAirborne))
    fallStartPosition = GetPosition();
  RegenerateHealth(step);
  UpdateWater();
  svc::AI().ProcessStimuli(this);
  if (!noAIUpdate) {
    UpdatePunishment();
    svc::AI().StepAIState(this);
    svc::AI().StepObjectives(this);
    UpdateTarget();
    UpdateEnergy();
  }
  frameRandom = static_cast<float>(plat::CRand()) / 32767.0f;

  // The tree runs at the ped's animation speed.
  const float dt = kTimeStepUnitSeconds * step * static_cast<float>(stats[20]) / 100.0f;
  actionTree.Update(dt, PedTreeWorld{});
  lastMoveSpeed = actionTree.MoveSpeed();
  svc::AI().EmotionsMainStep(this);
  if (IsPlayerPed(this)) {
    CheckOutOfWorld();
    UpdatePropPrompt();
  }
  if (GetPedFlag(kPedFlagStanding)) SetPedFlag(kPedFlagNoDamageNextFall, 0);
  if (!noAIUpdate) svc::AI().StepTargeting(this);
  if ((frame & 3) == 3) {
    RecordPosition();
  }
  svc::World().ProcessPedTriggers(this);
  StepFade(step);
  UpdateDeadFade();
  lookAt.Update(*this);
  // Formation keeping is the AI's; without a leader the flags go.
  if (!GetPedFlag(kPedFlagFollowingLeader)) SetPedFlag(kPedFlagHoldingHands, 0);
  SetPedFlag(kPedFlagNavigateEveryFrame, 0);
  // The collision pass runs after every control step, so a mark cleared at the
  // step's start would never reach the tree: it goes once the tree has seen it.
  touchedTarget = 0;
}

void CPed::StepFade(float step) {
  if (fadeRate == 0.0f) return;
  fadeValue += kTimeStepUnitSeconds * step * fadeRate;
  if (fadeRate < 0.0f && fadeValue < kFloatEpsilon) {
    fadeValue = 0.0f;
    fadeRate = 0.0f;
  } else if (fadeRate > 0.0f && fadeValue > 1.0f - kFloatEpsilon) {
    fadeValue = 1.0f;
    fadeRate = 0.0f;
  }
}

void CPed::RegenerateHealth(float step) {
  float& health = facts.CurrentHealth;
  if (health <= 0.0f || health >= healthRegenCap) return;
  health =
      std::min(healthRegenCap, health + healthRegenRate / 100.0f * kTimeStepUnitSeconds * step);
}

void CPed::CheckOutOfWorld() {
  const bool shielded = isDead || svc::Camera().IsFading();
  const CVector& p = GetPosition();
  const bool exterior = svc::World().CurrentAreaIsExteriorForPeds();
  bool away = false;
  if (exterior && inWater) {
    if (p.z < waterLevel - 1.2f) {
      g_deepInWater = 1;
      away = !shielded && !svc::World().ShellGroundBelow(p.x, p.y, p.z);
    } else {
      g_deepInWater = 0;
    }
  } else {
    g_deepInWater = 0;
    away = p.z <= -9.0f && !shielded;
  }
  g_outOfWorldFrames = away ? g_outOfWorldFrames + 1 : 0;
  if (g_outOfWorldFrames > 10) {
    SetDead();
    CPlayerSlot::SetRespawnKind(1);
    g_outOfWorldFrames = 0;
  }
}

void CPed::UpdateNearbyPeds(bool force) {
  if (force || IsFrameSliceDue(16)) {
    CPed* found[kNearbyScanLimit];
    float dist[kNearbyScanLimit];
    int32_t n = 0;
    CPool* pool = CPools::GetPedPool();
    for (int32_t i = pool ? pool->GetCapacity() - 1 : -1; i >= 0 && n < kNearbyScanLimit; --i) {
      CPed* other = static_cast<CPed*>(pool->GetAt(i));
      if (!other || other == this || other->isDead) continue;
      const float d2 = FlatDistance2(this, other);
      if (d2 > kNearbyRange2) continue;
      found[n] = other;
      dist[n++] = d2;
    }
    // Nearest first; insertion sort keeps it allocation-free and stable. Each
    // entry is held aside while the farther ones move up, so no load waits
    // on the store just before it (pairwise swaps did, at every step).
    for (int32_t i = 1; i < n; ++i) {
      const float d = dist[i];
      CPed* const ped = found[i];
      int32_t j = i;
      for (; j > 0 && d < dist[j - 1]; --j) {
        dist[j] = dist[j - 1];
        found[j] = found[j - 1];
      }
      dist[j] = d;
      found[j] = ped;
    }
    n = std::min(n, kNearbyPedMax);
    for (int32_t i = 0; i < n; ++i)
      if (nearbyPeds[i].Get() != found[i]) nearbyPeds[i].Set(found[i]);
    for (int32_t i = n; i < nearbyCount; ++i) nearbyPeds[i].Set(nullptr);
    nearbyCount = n;
    return;
  }
  // Each distance is taken once and kept beside its slot for the sort. The
  // ped's own place and the count are read once: setting a slot moves
  // neither, but the compiler cannot know that.
  float dist[kNearbyPedMax];
  const CVector& own = GetPosition();
  const float x = own.x, y = own.y;
  const int32_t count = nearbyCount;
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    CPed* other = static_cast<CPed*>(nearbyPeds[i].Get());
    if (!other) continue;
    const float d2 = FlatDistance2(x, y, other->GetPosition());
    if (d2 > kNearbyRange2) continue;
    if (kept != i) nearbyPeds[kept].Set(other);
    dist[kept++] = d2;
  }
  for (int32_t i = kept; i < count; ++i) nearbyPeds[i].Set(nullptr);
  nearbyCount = kept;
  // One bubble pass keeps the list nearly sorted.
  for (int32_t i = 0; i + 1 < kept; ++i) {
    if (dist[i + 1] < dist[i]) {
      nearbyPeds[i].SwapWith(nearbyPeds[i + 1]);
      std::swap(dist[i], dist[i + 1]);
    }
  }
}

void CPed::UpdateEnergy() {
  const float rate = svc::AI().EnergyRate(this);
  const float cap = static_cast<float>(energyCap);
  facts.SprintEnergy = std::clamp(
      facts.SprintEnergy + kTimeStepUnitSeconds * CFrameTimer::m_timeStep * rate, 0.0f, cap);
}

void CPed::AddEnergy(float amount) {
  if (amount <= 0.0f && (pendingRest || (focusEntity && focusEntity == FindPlayerPed()))) return;
  facts.SprintEnergy = std::clamp(facts.SprintEnergy + amount, 0.0f, static_cast<float>(energyCap));
}

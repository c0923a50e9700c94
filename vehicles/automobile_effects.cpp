// The car's cosmetic effects each frame: dust, spray and tyre smoke under the wheels with skid
// marks, the fairground car's thruster jets, and the pad's rumble on rough ground.
#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "app/core/pad.h"
#include "app/core/random_generator.h"
#include "fx/effect_definition.h"
#include "fx/effect_manager.h"
#include "peds/ped.h"
#include "render/skidmarks.h"
#include "services/audio_service.h"
#include "services/minigame_service.h"
#include "services/world_service.h"
#include "vehicles/automobile.h"
#include "world/entities/surface_effect_table.h"
#include "world/models/vehicle_model_info.h"

namespace {
constexpr int32_t kTypeMower = 6;
constexpr int32_t kTypeFairground = 10;
// Speeds are held as distance moved per time step; dividing by this gives km/h, so 0.1 a step
// reads as about 18 km/h.
constexpr float kKmhPerStep = 0.0055556f;
constexpr int32_t kRaceMinigame = 14;
// The skid marks' owners beside the car's lamp keys.
constexpr int32_t kSkidOwner = 0x100;

struct CarEffectIds {
  EffectId brake = kNoEffect, bigWet = kNoEffect, jetSmall = kNoEffect, jetBig = kNoEffect;
  bool found = false;
};
CarEffectIds g_carIds;

// The names are looked up once, on the first call; found is set whatever the lookups return, so
// the definitions must be loaded by then.
void FindCarEffectIds() {
  if (g_carIds.found) return;
  const EffectDefinitionManager& d = g_effectDefinitionManager;
  g_carIds.brake = d.FindDefinition("BikeBrake");
  g_carIds.bigWet = d.FindDefinition("BikeOnBigWet");
  g_carIds.jetSmall = d.FindDefinition("ThrusterSmall");
  g_carIds.jetBig = d.FindDefinition("Thruster");
  g_carIds.found = true;
}

// The effect a wheel rolling on a surface raises, from the surface table's "AutoWheel" column.
EffectId SurfaceEffect(uint8_t surface) {
  static const HashID kAutoWheel = ComputeNameHash("AutoWheel");
  const int32_t columns = CSurfaceEffectTable::GetNameCount();
  // The column is found by its name key rather than by a fixed index, so the table's columns can
  // be reordered; the first match settles the answer.
  for (int32_t c = 0; c < columns; ++c) {
    if (static_cast<HashID>(CSurfaceEffectTable::GetNameKey(c)) != kAutoWheel) continue;
    const uint16_t id = CSurfaceEffectTable::GetEffect(0, surface, c);
    return id == kSurfaceEffectNone ? kNoEffect : static_cast<EffectId>(id);
  }
  return kNoEffect;
}

// Only the scooter's tyres screech; kind 1 is a spin, 2 a skid or a locked wheel.
constexpr int32_t kTypeScooter = 8;
void PlayTyreSkidSound(const CVehicle& vehicle, int32_t /*kind*/) {
  if (vehicle.GetVehicleType() == kTypeScooter)
    svc::Audio().PlaySoundAt("TireBrakeSkid", vehicle.GetPosition());
}

bool IsRumbleSurface(int32_t s) { return s == 8 || s == 35 || s == 42 || s == 56 || s == 58; }
constexpr int32_t kSurfaceRumbleSteps = 59;

// A matrix's axes and position as an effect's placement (axes are its rotation columns).
EffectPlacement PlacementOf(const CVector& side, const CVector& up, const CVector& back,
                            const CVector& at) {
  // The columns run side, back, up while the arguments come side, up, back: up.z lands in
  // rotation[2][2]. The axes keep their lengths, so a caller scales an effect by passing longer or
  // shorter vectors.
  EffectPlacement p;
  const CVector* axes[3] = {&side, &back, &up};
  for (int c = 0; c < 3; ++c) {
    p.rotation[0][c] = axes[c]->x;
    p.rotation[1][c] = axes[c]->y;
    p.rotation[2][c] = axes[c]->z;
  }
  p.translation = at;
  return p;
}
}  // namespace

// Kills the effects at once, without the fade UpdateWheelEffects gives them, and sets the ids to
// 0xffff, which UpdateJetEffects reads as unset.
void CAutomobile::ClearWheelEffects() {
  for (int32_t i = 0; i < 4; ++i) {
    wheelEffectIds[i] = 0xffff;
    if (wheelEffect[i].GetHandle()) wheelEffect[i].KillEffect();
  }
}

void CAutomobile::UpdateWheelEffects() {
  const int32_t type = GetVehicleType();
  // This car's wheelEffect slots and ids hold its jets, which UpdateJetEffects looks after; wheel
  // smoke would overwrite them.
  if (type == kTypeFairground) return;
  if (GetStatus() > kStatusAISteered) {
    ClearWheelEffects();
    return;
  }
  if (!HasMatrix()) return;
  FindCarEffectIds();
  const CMatrix& m = GetMatrix();
  // Only speed along the car's length counts, forwards or backwards alike; a purely sideways slide
  // reads as 0 km/h.
  const float kmh = std::fabs(DotProduct(m.forward, moveSpeed)) / kKmhPerStep;
  // 0 up to 5 km/h and 1 from 20 km/h; 12.5 km/h gives 0.5.
  float level = std::clamp((kmh - 5.0f) / 15.0f, 0.0f, 1.0f);
  const bool outdoors = svc::World().CurrentAreaIsExterior();
  for (int32_t i = 0; i < 4; ++i) {
    const CColContact& contact = wheelContact[i];
    const bool wading = contact.point.z < 0.0f;
    EffectId e = kNoEffect;
    // A compression of 1 or more is treated as off the ground, as in UpdateSurfaceRumble, so such
    // a wheel takes nothing from the surface.
    if (previousCompression[i] < 1.0f && kmh > 5.0f) e = SurfaceEffect(contact.surfaceB);
    const int32_t tyre = tyreState[i];
    const bool rear = !IsFrontCarWheel(i);
    if (tyre == kTyreSpinning || tyre == kTyreLocked || (tyre == kTyreSkidding && rear)) {
      // Once a wheel smokes at full strength, the wheels after it this frame do too.
      level = 1.0f;
      // Brake smoke only fills in where the surface raised nothing, and the mower gets it from a
      // spinning wheel but not from a skidding or locked one.
      if (e == kNoEffect && (tyre == kTyreSpinning || type != kTypeMower)) e = g_carIds.brake;
      PlayTyreSkidSound(*this, tyre == kTyreSpinning ? 1 : 2);
      if (!noSkid && groundTimer[i] > 0.0f)
        CSkidmarks::RegisterOne(reinterpret_cast<const void*>(LampKey(kSkidOwner + i)),
                                contact.point, m.forward.x, m.forward.y, wheelSurfaceState[i], 0);
    }
    // This replaces whatever was picked above and asks for no speed: at 5 km/h or less the effect
    // still runs, at level 0 unless a wheel has raised the level.
    if (outdoors && wading) e = g_carIds.bigWet;
    EffectProxySetLocation& proxy = wheelEffect[i];
    const bool changed = static_cast<uint16_t>(wheelEffectIds[i]) != static_cast<uint16_t>(e);
    if (changed) {
      // The old smoke fades over a second rather than vanishing.
      wheelEffectIds[i] = 0xffff;
      if (proxy.GetHandle()) {
        proxy.SetParticleParam2(0.0f);
        proxy.SlowKill(1.0f);
        // The handle is read again because SlowKill may have ended the effect already. Detaching
        // lets the old effect fade by itself while the slot takes a new one.
        if (proxy.GetHandle()) g_effectManager.DetachProxy(&proxy);
      }
    }
    // An unchanged effect is also created again if its handle has gone, for instance after an
    // earlier attempt failed.
    if (e != kNoEffect && (changed || !proxy.GetHandle())) {
      g_effectManager.CreateEffect(&e, &proxy, 0);
      wheelEffectIds[i] = static_cast<uint16_t>(e);
    }
    if (e != kNoEffect && proxy.GetHandle()) {
      proxy.SetParticleParam2(level);
      proxy.SetParticleParam1(level);
      proxy.SetPosition(contact.point);
    }
  }
}

void CAutomobile::UpdateJetEffects() {
  if (!HasMatrix()) return;
  // A wreck keeps its jets while it still moves at 0.1 a step or more (0.01 is that speed
  // squared).
  if (GetStatus() == kStatusWrecked && moveSpeed.MagnitudeSqr() < 0.01f) {
    for (EffectProxySetLocation& p : wheelEffect)
      if (p.GetHandle()) p.KillEffect();
    return;
  }
  FindCarEffectIds();
  if (static_cast<uint16_t>(wheelEffectIds[0]) == 0xffff)
    wheelEffectIds[0] = static_cast<uint16_t>(g_carIds.jetSmall);
  if (static_cast<uint16_t>(wheelEffectIds[1]) == 0xffff)
    wheelEffectIds[1] = static_cast<uint16_t>(g_carIds.jetBig);
  const EffectId small = static_cast<EffectId>(wheelEffectIds[0]);
  const EffectId big = static_cast<EffectId>(wheelEffectIds[1]);
  CPed* driver = GetDriver();
  const bool player = driver && driver->IsPlayer();
  // Even slots hold the small jet and odd ones the big jet. A player's car has a pair on each
  // side, any other a single pair on the centre line.
  const int32_t jets = player ? 4 : 2;
  for (int32_t i = 0; i < jets; ++i) {
    const EffectId id = (i & 1) ? big : small;
    if (id != kNoEffect && !wheelEffect[i].GetHandle())
      g_effectManager.CreateEffect(&id, &wheelEffect[i], 0);
  }
  const CVehicleModelInfo* info = VehicleModelOf(modelIndex);
  CVector jet = info ? info->dummyPositions[6] : CVector();
  if (!player) jet.x = 0.0f;
  jet.z += 0.2f;
  // The jets hang on the body as drawn: leaning half the steer angle into the turn.
  const CMatrix& own = GetMatrix();
  const float lean = -0.5f * steerAngle;
  const float c = std::cos(lean), s = std::sin(lean);
  CMatrix leaned = own;
  // Turns right and up about the forward axis, which stays as it was along with the position. A
  // steer angle of 0.4 leans the body by -0.2 radians.
  leaned.right = own.right * c - own.up * s;
  leaned.up = own.right * s + own.up * c;
  const CVector at = TransformPoint(leaned, jet);
  const CVector mirrored = TransformPoint(leaned, CVector(-jet.x, jet.y, jet.z));
  float boost = 0.0f;
  float steer = 0.0f;
  uint32_t age = 0;
  MinigameService& minigame = svc::Minigames();
  const bool racing = driver && minigame.CurrentMinigameKind() == kRaceMinigame;
  // The boost starts at 1.5 and falls to nothing over 1500 ms; at 500 ms it is 1.0.
  if (racing && minigame.RacerBoostAge(driver, age) && age < 1500)
    boost = 1.5f - static_cast<float>(age) / 1000.0f;
  const float q = moveSpeed.MagnitudeSqr();
  if (player && !racing)
    StartPadVibration(0, 65, static_cast<int32_t>(q * 35.0f + boost) % 256, true);
  if (player && racing) steer = steerAngle;
  // The scale travels in the axes' lengths, and the negative length points the flame backwards. A
  // slot without a live effect is passed over.
  auto place = [&](int32_t i, const CVector& where, float width, float length) {
    if (wheelEffect[i].GetHandle())
      wheelEffect[i].SetTransform(
          PlacementOf(leaned.right * width, leaned.up, leaned.forward * -length, where));
  };
  // Reversing turns the speed term round, so the small jets shrink: with q at 0.2 the length is
  // 1.0 going forwards and 0.2 in reverse.
  const float g = gasPedal >= 0.0f ? 1.0f : -1.0f;
  const float bigScale = gasPedal + 1.0f + boost + steer;
  place(1, at, bigScale, bigScale);
  place(0, at, 1.5f * g * q + 1.0f, 2.0f * g * q + 0.6f);
  if (player) {
    // The steer term has the opposite sign from bigScale, so in a race one big jet grows as the
    // other shrinks: full gas with a steer of 0.3 gives 2.3 and 1.7.
    const float otherScale = gasPedal + 1.0f + boost - steer;
    place(3, mirrored, otherScale, otherScale);
    place(2, mirrored, 1.5f * g * q + 1.0f, 2.0f * g * q + 0.6f);
  }
}

void CAutomobile::UpdateSurfaceRumble() {
  const float q = moveSpeed.MagnitudeSqr();
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // True when the game clock passes a multiple of 256 ms, as from 1020 to 1030, which spaces the
  // pulses evenly whatever the frame rate.
  const bool crossed = (now >> 8) != (CFrameTimer::m_previousGameTimeMs >> 8);
  for (int32_t i = 0; i < 4; ++i) {
    // The history shifts before the ground test, so a wheel in the air still records its surface.
    rumbleSurfaces[i][0] = rumbleSurfaces[i][1];
    rumbleSurfaces[i][1] = wheelContact[i].surfaceB;
    if (compression[i] >= 1.0f) continue;
    const int32_t surface = static_cast<int32_t>(rumbleSurfaces[i][1]);
    if (q > 0.007f && IsRumbleSurface(surface) && IsPadZeroVibrating()) {
      StartPadVibration(0, 75, static_cast<int32_t>(q * 40.0f + 1.0f) % 256, true);
    } else if (q > 0.04f && surface == kSurfaceRumbleSteps && crossed) {
      // The chance grows with speed: a q of 0.05 passes about half the time, and above 0.1 it
      // always does.
      if (q > RandomFloatInRange(0.0f, 0.1f))
        StartPadVibration(0, static_cast<int16_t>(static_cast<int32_t>(q * 30.0f) * 30),
                          static_cast<int32_t>(q * 10.0f) % 256, true);
      // The first wheel on this surface decides for the car even if its draw fails; otherwise the
      // other wheels would get further draws in the same pulse.
      return;
    }
  }
}

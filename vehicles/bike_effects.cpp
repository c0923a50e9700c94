// The bike's ground sprays, brake effect, socket query and pad rumble.
#include <cmath>

#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "anim/am_renobj.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "app/core/pad.h"
#include "fx/effect_definition.h"
#include "fx/effect_manager.h"
#include "fx/motion_blur_trails.h"
#include "platform/crand.h"
#include "services/gameplay_service.h"
#include "services/world_service.h"
#include "vehicles/bike.h"

namespace {
// Surfaces the sprays and the rumble read (the contact's second surface byte).
constexpr uint8_t kSurfaceDirt = 2;
constexpr uint8_t kSurfaceGrass = 3;
constexpr uint8_t kSurfaceSand = 27;
constexpr uint8_t kSurfaceRumbleSteps = 59;
constexpr int32_t kWinter = 2;

// One set serves every bike, filled by InitEffectIds; an id still at kNoEffect makes the update
// methods create nothing.
struct BikeEffectIds {
  EffectId grass = kNoEffect, sand = kNoEffect, dirt = kNoEffect, bigWet = kNoEffect;
  EffectId brake = kNoEffect, brakeSnow = kNoEffect;
};
BikeEffectIds g_ids;

bool WinterOutside() {
  return svc::Gameplay().Season() == kWinter && svc::World().CurrentAreaIsExterior();
}

// The spray one wheel's contact asks for; `id` stays where it asks for none.
void SprayOf(const CColContact& contact, EffectId& id) {
  // The height test comes first, so a contact below z = 0 asks for the wet spray whatever its
  // surface byte says.
  if (contact.point.z < 0.0f) {
    id = g_ids.bigWet;
    return;
  }
  switch (contact.surfaceB) {
    case kSurfaceGrass:
      id = g_ids.grass;
      break;
    case kSurfaceDirt:
      id = g_ids.dirt;
      break;
    case kSurfaceSand:
      id = g_ids.sand;
      break;
    default:
      break;
  }
}

bool IsRumbleSurface(int32_t s) { return s == 8 || s == 35 || s == 42 || s == 56 || s == 58; }
}  // namespace

// A spray id is looked up only while it is unset, so a found one stays until ResetStatics; the two
// brake ids are read again on each call. UpdateBrakeEffect uses these ids without filling them, so
// UpdateWheelEffects, which calls this first, has to have run before it.
void CBike::InitEffectIds() {
  const EffectDefinitionManager& d = g_effectDefinitionManager;
  if (g_ids.grass == kNoEffect) g_ids.grass = d.FindDefinition("BikeOnGrass");
  if (g_ids.sand == kNoEffect) g_ids.sand = d.FindDefinition("BikeOnSand");
  if (g_ids.dirt == kNoEffect) g_ids.dirt = d.FindDefinition("BikeOnDirt");
  if (g_ids.bigWet == kNoEffect) g_ids.bigWet = d.FindDefinition("BikeOnBigWet");
  g_ids.brake = d.FindDefinition("BikeBrake");
  g_ids.brakeSnow = d.FindDefinition("BikeBrakeSnow");
}

void CBike::ResetStatics() {
  g_ids = BikeEffectIds{};
  sLastImpactSoundTime = 0;
  sLastPedStrikeTime = 0;
}

// The front wheel writes `id` first and the rear overrides it when it asks for a spray: front on
// grass and rear on sand gives sand for both wheels, while a rear wheel that asks for nothing
// keeps the grass. If neither asks, `id` is untouched, so the caller must preset it.
void CBike::ChooseWheelEffect(int16_t& id) const {
  SprayOf(wheelContact[0], id);
  EffectId rear = kNoEffect;
  SprayOf(wheelContact[1], rear);
  if (rear != kNoEffect) id = rear;
}

void CBike::StopWheelEffects() {
  // The spray fades on its own, without the bike.
  for (EffectProxySetLocation& p : wheelEffect) {
    if (!p.GetHandle()) continue;
    p.SlowKill(0.5f);
    g_effectManager.DetachProxy(&p);
  }
}

void CBike::UpdateWheelEffects() {
  InitEffectIds();
  const bool outside = svc::World().CurrentAreaIsExterior();
  if (WinterOutside()) return;
  const float s = 100.0f * moveSpeed.MagnitudeSqr();
  const bool wet = outside && (wheelContact[0].point.z < 0.0f || wheelContact[1].point.z < 0.0f);
  if (!(s > 1.0f || wet)) {
    StopWheelEffects();
    return;
  }
  // `s` is 100 times the squared speed. On dry ground the spray starts at speed 0.1 (s = 1) and is
  // full at 0.2 (s = 4, (4 - 1) / 3 = 1); in the wet it is full at 0.1 already.
  float intensity = wet ? s : (s - 1.0f) / 3.0f;
  intensity = intensity < 0.0f ? 0.0f : (intensity > 1.0f ? 1.0f : intensity);
  EffectId id = kNoEffect;
  ChooseWheelEffect(id);
  // The old sprays are let go before the proxies are used again, and also when no surface asks for
  // one now.
  StopWheelEffects();
  if (id == kNoEffect) return;
  for (int32_t i = 0; i < 2; ++i) {
    g_effectManager.CreateEffect(&id, &wheelEffect[i], 0);
    if (!wheelEffect[i].GetHandle()) continue;
    wheelEffect[i].SetPosition(wheelContact[i].point);
    wheelEffect[i].SetParticleParam2(intensity);
    wheelEffect[i].SetParticleParam1(intensity);
  }
}

void CBike::UpdateBrakeEffect() {
  const bool hard = brakePedal > 0.5f && (compression[0] < 1.0f || compression[1] < 1.0f);
  const float s = 100.0f * moveSpeed.MagnitudeSqr();
  if (s < 1.0f || !hard) {
    if (brakeEffect.GetHandle()) {
      brakeEffect.SetParticleParam2(0.0f);
      brakeEffect.SlowKill(1.0f);
    }
    return;
  }
  // The kind of effect is chosen only when it starts; while the braking lasts the same one just
  // follows the front contact.
  if (!brakeEffect.GetHandle()) {
    const bool outside = svc::World().CurrentAreaIsExterior();
    EffectId id = g_ids.brake;
    if (WinterOutside())
      id = g_ids.brakeSnow;
    else if (outside && wheelContact[0].point.z < 0.0f)
      id = g_ids.bigWet;
    if (id != kNoEffect) g_effectManager.CreateEffect(&id, &brakeEffect, 0);
  }
  if (brakeEffect.GetHandle()) brakeEffect.SetPosition(wheelContact[0].point);
}

void CBike::SetMotionBlurTrails(bool on) {
  if (on == (trailsOn != 0)) return;
  for (int32_t& key : trailKeys) {
    if (key != -1) g_motionBlurTrails.ReleaseTrail(key);
    key = -1;
  }
  if (on) {
    // Light grey at alpha 0xA0.
    const uint8_t colour[4] = {0xC0, 0xC0, 0xC0, 0xA0};
    for (int32_t& key : trailKeys) key = g_motionBlurTrails.Add(5, 0.9f, colour, 2);
  }
  trailsOn = on ? 1 : 0;
  // Each change of state drops pitch control; ProcessPlayerBalance has to engage it afresh in the
  // air.
  pitchControl = 0;
}

bool CBike::GetSocketPosition(const char* name, CVector& out) {
  if (!animModel || !animModel->model || !name) return false;
  int32_t index = -1;
  AM_Socket* socket = FindModelSocket(animModel->model, ComputeNameHash(name), &index);
  if (!socket || index < 0) return false;
  return AM_Manager::GetSocketPosition(animModel, index, &out, socket) == 0;
}

void CBike::ProcessPadVibration() {
  const float speed = moveSpeed.Magnitude();
  const float w = speed * speed;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // True on a frame in which the clock passes a multiple of 256 ms: from 250 to 260 the shifted
  // values go from 0 to 1. It keeps the step rumble from starting on every frame.
  const bool crossed = (now >> 8) != (CFrameTimer::m_previousGameTimeMs >> 8);
  for (int32_t i = 0; i < 2; ++i) {
    wheelSurface[i][0] = wheelSurface[i][1];
    wheelSurface[i][1] = wheelContact[i].surfaceB;
    if (!(compression[i] < 1.0f)) continue;
    const int32_t surface = wheelSurface[i][1];
    if (IsRumbleSurface(surface) && w > 0.007f && !IsPadZeroVibrating()) {
      StartPadVibration(0, 75, static_cast<uint8_t>(std::lround(40.0f * w + 1.0f)), true);
    } else if (surface == kSurfaceRumbleSteps && w > 0.04f && crossed) {
      // The chance grows with the squared speed: w = 0.05 wins about half the draws, and above 0.1
      // it wins them all. At speed 0.5 the call gets 25 * 15 = 375 and 5.
      const float r = 0.1f * static_cast<float>(plat::CRand()) / plat::kCRandMax;
      if (w > r) {
        StartPadVibration(0, static_cast<uint16_t>(25 * static_cast<int32_t>(30.0f * speed)),
                          static_cast<uint8_t>(std::lround(10.0f * speed)), true);
        return;
      }
    }
  }
}

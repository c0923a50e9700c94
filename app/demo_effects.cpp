/*
 * Drives the demo's smoke, landing dust, lamp sparks and footfalls, and keeps figures about them.
 * The two step functions each remember the run frame they first ran on and time their later
 * effects from it. Smoke and dust are held through proxies in the shared state, while sparks and
 * footfalls go to the effect service and are only counted. NoteDemoEffects takes the snapshot that
 * DemoEffectsFigures returns, so the figures are as old as its last call.
 */
#include "app/demo_effects.h"

#include "app/headless_run.h"
#include "fx/effect_definition.h"
#include "fx/effect_manager.h"
#include "fx/effect_proxy.h"
#include "fx/particle_renderer.h"
#include "fx/particle_system.h"
#include "peds/ped_services.h"
#include "services/effect_service.h"
#include "world/region/area_transitions.h"

namespace {
// The phase's frame at which the player lands.
constexpr uint32_t kLandingFrame = 40;
const CVector kChimney(-12.0f, 15.0f, 3.0f);
// The broken lamp, between the yard's camera and the chimney.
const CVector kLamp(-12.5f, 21.0f, 2.4f);
// Footfalls while the player stands: one every this many frames.
constexpr uint32_t kFootfallFrames = 15;
// The ground under the yard: the step table's first surface.
constexpr int32_t kYardSurface = 0;

struct DemoEffects {
  EffectProxySetLocation smoke;
  EffectProxySetLocation dust;
  // Run frame of the first effects step; zero means the phase has not begun, which also keeps
  // NoteDemoEffects from starting smoke early.
  uint32_t first = 0;
  uint32_t started = 0;
  int32_t live = 0;
  int32_t particles = 0;
  uint64_t quads = 0;
  bool smokeHeld = false;
  uint32_t sparksFirst = 0;
  uint32_t impacts = 0;
  uint32_t footfalls = 0;
};
DemoEffects g_demo;

void Start(EffectProxySetLocation& proxy, const char* name, const CVector& at) {
  const EffectId id = g_effectDefinitionManager.FindDefinition(name);
  // Each proxy carries one effect at a time, so one it still holds is ended before the new one is
  // created.
  if (proxy.GetHandle()) proxy.KillEffect();
  g_effectManager.CreateEffect(&id, &proxy, 0);
  // An empty handle means nothing was created, so there is nothing to place or count.
  if (!proxy.GetHandle()) return;
  proxy.SetPosition(at);
  ++g_demo.started;
}
}  // namespace

void StepDemoEffects() {
  const uint32_t frame = HeadlessFramesRun();
  if (g_demo.first == 0) {
    g_demo.first = frame;
    Start(g_demo.smoke, "ChimneySmoke", kChimney);
  }
  // Matches a single frame: if the phase began on frame 200, the dust rises on 240.
  if (frame == g_demo.first + kLandingFrame) {
    float feet[3] = {};
    FindPlayerCoors(feet);
    Start(g_demo.dust, "LandingDust", CVector(feet[0], feet[1], feet[2] - 0.9f));
  }
}

void StepDemoSparks() {
  const uint32_t frame = HeadlessFramesRun();
  if (g_demo.sparksFirst == 0) {
    g_demo.sparksFirst = frame;
    const int32_t lamp = svc::Effects().EffectIdByName("LampSparks");
    if (lamp >= 0) {
      // Spat away from the lamp's post, towards the yard.
      svc::Effects().AddImpact(static_cast<int16_t>(lamp), kLamp, CVector(0.0f, -1.0f, 0.0f));
      ++g_demo.impacts;
    }
  }
  // The remainder is zero on the phase's first frame too, so begun on frame 300 it makes footfalls
  // on 300, 315, 330 and so on.
  if ((frame - g_demo.sparksFirst) % kFootfallFrames != 0) return;
  const SurfaceStepEffects ground = svc::Effects().StepEffectsOf(kYardSurface);
  if (!ground.hasStep) return;
  float feet[3] = {};
  FindPlayerCoors(feet);
  svc::Effects().PlayStepEffect(ground.step, CVector(feet[0], feet[1], feet[2] - 0.9f),
                                ground.slowSpeedMultiply, 0.5f);
  ++g_demo.footfalls;
}

uint32_t DemoSparksImpacts() { return g_demo.impacts; }
uint32_t DemoFootfalls() { return g_demo.footfalls; }

uint32_t DemoEffectsStarted() { return g_demo.started; }

// Besides taking the snapshot, this can start the smoke again, which adds to the count of effects
// started.
void NoteDemoEffects() {
  // A switch of area ends every effect: back outdoors the chimney smokes again.
  if (g_demo.first != 0 && !g_demo.smoke.GetHandle() && GetCurrentArea() == 0)
    Start(g_demo.smoke, "ChimneySmoke", kChimney);
  g_demo.live = g_effectManager.LiveCount();
  g_demo.particles = LiveParticleCount();
  g_demo.quads = g_particleRenderer.QuadsDrawn();
  g_demo.smokeHeld = g_demo.smoke.GetHandle() != nullptr;
}

DemoEffectsSummary DemoEffectsFigures() {
  return {g_demo.live, g_demo.particles, g_demo.quads, g_demo.smokeHeld};
}

void ResetDemoEffectsState() {
  g_demo.smoke.KillEffect();
  g_demo.dust.KillEffect();
  g_demo.first = 0;
  g_demo.started = 0;
  g_demo.live = 0;
  g_demo.particles = 0;
  g_demo.quads = 0;
  g_demo.sparksFirst = 0;
  g_demo.impacts = 0;
  g_demo.footfalls = 0;
}

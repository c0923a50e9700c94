#pragma once
// The demo's effects phase: smoke rises from the chimney north of the yard
// (endless; it sleeps whenever the camera is far), and a dust puff rises
// where the player stands as it lands. Both go through effect proxies the
// demo holds.
#include <cstdint>

void StepDemoEffects();
// The sparks phase: the broken lamp in front of the chimney spits cyan
// sparks (an impact of the lamp's effect, which ends with the phase), and
// the player's footfalls raise dust from the ground's step effect.
void StepDemoSparks();
// Impacts and footfalls the sparks phase made.
uint32_t DemoSparksImpacts();
uint32_t DemoFootfalls();
// Effects created by the phase.
uint32_t DemoEffectsStarted();
void ResetDemoEffectsState();
// Each frame's end: the effects and particles live, for the run's summary
// (the effect system lets every effect go at shutdown).
void NoteDemoEffects();
struct DemoEffectsSummary {
  int32_t live = 0, particles = 0;
  uint64_t quads = 0;      // particle quads drawn over the run
  bool smokeHeld = false;  // the chimney's smoke, awake or asleep out of view
};
DemoEffectsSummary DemoEffectsFigures();

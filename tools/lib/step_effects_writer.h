#pragma once
// Writes the surface step-effect file ("Config/Dat/ColStpEf.dat"): one
// "SurfaceStepEffect" section per surface, naming the effects a footfall
// on it spawns.
#include <string>
#include <vector>

namespace tools {

struct StepEffectEntry {
  std::string surface;
  std::string step;
  std::string snowFootprint;
  std::string leavingFootprint;
  float slowSpeedMultiply = 1.0f;
};

std::string WriteStepEffects(const std::vector<StepEffectEntry>& entries);
// The demo's: dust where the player walks on the yard's dirt and grass.
std::vector<StepEffectEntry> DemoStepEffects();
bool WriteDemoStepEffects(const std::string& root);

}  // namespace tools

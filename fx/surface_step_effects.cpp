/*
 * Resolves effect names to ids ahead of play and starts footstep effects. Text sections pass from
 * the archive through the loader into the table, whose Store looks each name up in the effect
 * definitions, so those have to be read first. The directly created effects need the same order
 * and sit in a separate array.
 */
#include "fx/surface_step_effects.h"

#include <algorithm>

#include "fx/effect_manager.h"
#include "fx/effect_proxy.h"
#include "platform/log.h"
#include "world/collision/col_model.h"

SurfaceStepEffectTable g_surfaceStepEffects;

void SurfaceStepEffectTable::Reset() {
  for (int i = 0; i < kSurfaces; ++i) {
    stepEffect_[i] = -1;
    slowSpeedMultiply_[i] = 1.0f;
    snowFootprint_[i] = -1;
    leavingFootprint_[i] = -1;
  }
}

// The table is not reset first, so surfaces the file leaves out keep what an earlier load gave
// them. A readable file without sections still answers true.
bool SurfaceStepEffectTable::Load(const char* path) {
  TextFileArchive* archive = OpenFileArchive(path, TextFileArchive::kModeRead);
  if (!archive) {
    plat::Log("effects: the step effect file '%s' cannot be read; no surface has step effects",
              path ? path : "");
    return false;
  }
  const int sections = LoadArchive(*archive);
  CloseFileArchive(archive);
  if (sections == 0)
    plat::Log("effects: '%s' holds no SurfaceStepEffect section; no surface has step effects",
              path);
  return true;
}

int SurfaceStepEffectTable::LoadArchive(Archive& archive) {
  SurfaceTypeStepEffectLoader loader(this);
  // Each section takes at least a line, so the file bounds the loop.
  int sections = 0;
  while (archive.LoadObject(&loader, "SurfaceStepEffect")) ++sections;
  return sections;
}

// An empty name leaves its slot alone while the multiply is overwritten, so when two sections name
// one surface the later non-empty names win. An index outside the table is dropped without a log
// line.
void SurfaceStepEffectTable::Store(int surface, const char* step, const char* snow,
                                   const char* leaving, float multiply) {
  if (!Valid(surface)) return;
  slowSpeedMultiply_[surface] = multiply;
  auto look = [](const char* name, int32_t* slot) {
    // The 16-bit id widened: a name that matches nothing stores 65535.
    if (name[0]) *slot = static_cast<uint16_t>(g_effectDefinitionManager.FindDefinition(name));
  };
  look(step, &stepEffect_[surface]);
  look(snow, &snowFootprint_[surface]);
  look(leaving, &leavingFootprint_[surface]);
}

void SurfaceTypeStepEffectLoader::Load(Archive& archive) {
  char surface[101] = {}, step[101] = {}, snow[101] = {}, leaving[101] = {};
  float multiply = 0.0f;
  archive.ReadString(surface, sizeof surface, "SurfaceName");
  archive.ReadString(step, sizeof step, "StepEffectName");
  archive.ReadString(snow, sizeof snow, "SnowFootprintEffectName");
  archive.ReadString(leaving, sizeof leaving, "LeavingFootprintEffectName");
  archive.ReadFloat(&multiply, "SlowSpeedMultiply");
  // The surface is checked after all five fields are read, so a skipped section is consumed as
  // fully as a kept one.
  const int32_t index = GetSurfaceId(surface);
  if (index < 0) {
    plat::Log("effects: a step effect names the surface '%s', which is not known; it is skipped",
              surface);
    return;
  }
  table_->Store(index, step, snow, leaving, multiply);
}

void PlayStepEffect(uint16_t effect, const CVector& foot, float slowMultiply, float speed) {
  const float s = std::clamp(speed, 0.0f, 1.0f);
  // With a multiply of 0.2, speed 0 gives 0.2, speed 0.5 gives 0.6 and speed 1 gives 1. At speed 0
  // the last parameter set below is lifted to 0.25.
  const float rate = slowMultiply + s * (1.0f - slowMultiply);
  EffectProxySetLocation proxy;
  const EffectId id = static_cast<EffectId>(effect);
  g_effectManager.CreateEffect(&id, &proxy, 0);
  proxy.SetPosition(foot);
  proxy.SetParticleParam2(rate);
  proxy.SetParticleParam1(std::clamp(rate, 0.25f, 1.0f));
}

namespace {
// Indexed by NamedEffect, so the order has to match the enumerators; one name too few would leave
// a null pointer at the end.
constexpr const char* kNamedEffectNames[kNamedEffectCount] = {
    "BikeBrake",     "CarLightSmash", "GlassShatter",   "BreakageSmall",  "CarDamage",
    "ThrusterSmall", "Thruster",      "LightShatter",   "LawnmowerGrass", "RainCircles",
    "Snow",          "rain",          "rain_Hurricane", "Snow_Blizzard",  "leaves",
    "MissileTrail",  "BikeOnBigWet",  "PropEffect"};
uint16_t g_namedEffects[kNamedEffectCount];
// Runs during static initialisation; the zeroed array would otherwise answer id 0 instead of the
// missing value until LoadNamedEffects runs.
bool g_namedEffectsReset = [] {
  ResetNamedEffects();
  return true;
}();
}  // namespace

const char* NamedEffectName(NamedEffect which) {
  const int i = static_cast<int>(which);
  return i < kNamedEffectCount ? kNamedEffectNames[i] : "";
}

void LoadNamedEffects() {
  for (int i = 0; i < kNamedEffectCount; ++i)
    g_namedEffects[i] =
        static_cast<uint16_t>(g_effectDefinitionManager.FindDefinition(kNamedEffectNames[i]));
}

uint16_t GetNamedEffect(NamedEffect which) {
  const int i = static_cast<int>(which);
  return i < kNamedEffectCount ? g_namedEffects[i] : 0xFFFF;
}

void ResetNamedEffects() {
  for (uint16_t& id : g_namedEffects) id = 0xFFFF;
}

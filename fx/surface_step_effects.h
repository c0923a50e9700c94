#pragma once
// Effects looked up by name once at start-up, so frequent users never look
// names up while playing: the effects a footfall spawns on each collision
// surface ("Config/Dat/ColStpEf.dat"), and the effects vehicles, props,
// weather and projectiles create directly.
#include <cstdint>

#include "app/core/text_archive.h"
#include "app/core/vector.h"
#include "fx/effect_definition.h"

class SurfaceStepEffectTable {
 public:
  static constexpr int kSurfaces = 67;

  SurfaceStepEffectTable() { Reset(); }
  // Every id -1, every multiply 1.
  void Reset();
  // Reads every "SurfaceStepEffect" section, stopping at the first missing
  // one; false (the table as it was) when the file cannot be read.
  bool Load(const char* path);
  // The sections read.
  int LoadArchive(Archive& archive);

  bool HasStepEffect(int surface) const { return Valid(surface) && stepEffect_[surface] != -1; }
  uint16_t GetStepEffect(int surface) const { return Id(stepEffect_, surface); }
  float GetSlowSpeedMultiply(int surface) const {
    return Valid(surface) ? slowSpeedMultiply_[surface] : 1.0f;
  }
  bool HasSnowFootprint(int surface) const {
    return Valid(surface) && snowFootprint_[surface] != -1;
  }
  uint16_t GetSnowFootprint(int surface) const { return Id(snowFootprint_, surface); }
  bool HasLeavingFootprint(int surface) const {
    return Valid(surface) && leavingFootprint_[surface] != -1;
  }
  uint16_t GetLeavingFootprint(int surface) const { return Id(leavingFootprint_, surface); }

  // One section's values; the loader stores them.
  void Store(int surface, const char* step, const char* snow, const char* leaving, float multiply);

 private:
  static bool Valid(int surface) { return surface >= 0 && surface < kSurfaces; }
  static uint16_t Id(const int32_t* ids, int surface) {
    return Valid(surface) ? static_cast<uint16_t>(ids[surface]) : 0xFFFF;
  }
  int32_t stepEffect_[kSurfaces];
  float slowSpeedMultiply_[kSurfaces];
  int32_t snowFootprint_[kSurfaces];
  int32_t leavingFootprint_[kSurfaces];
};

// Reads one "SurfaceStepEffect" section into the table; holds no state.
class SurfaceTypeStepEffectLoader : public IArchivable {
 public:
  explicit SurfaceTypeStepEffectLoader(SurfaceStepEffectTable* table) : table_(table) {}
  void Load(Archive& archive) override;
  void Save(Archive&) override {}

 private:
  SurfaceStepEffectTable* table_;
};

extern SurfaceStepEffectTable g_surfaceStepEffects;

// A footfall's effect at the foot, let go to run on its own: its rate level
// grows from the surface's slow-speed multiply m to 1 with the walking
// speed s (0 to 1), and its speed level is the same held to 0.25 to 1.
void PlayStepEffect(uint16_t effect, const CVector& foot, float slowMultiply, float speed);

// The effects game code creates directly, by their exact names.
enum class NamedEffect : uint8_t {
  BikeBrake,
  CarLightSmash,
  GlassShatter,
  BreakageSmall,
  CarDamage,
  ThrusterSmall,
  Thruster,
  LightShatter,
  LawnmowerGrass,
  RainCircles,
  Snow,
  Rain,
  RainHurricane,
  SnowBlizzard,
  Leaves,
  MissileTrail,
  BikeOnBigWet,
  PropEffect,
};
inline constexpr int kNamedEffectCount = 18;
const char* NamedEffectName(NamedEffect which);
// Looks every named effect up (after the effects file is read).
void LoadNamedEffects();
// The id found at start-up; 0xFFFF when none was.
uint16_t GetNamedEffect(NamedEffect which);
void ResetNamedEffects();

#pragma once
// The spawned-effect, heat-haze and sound primitives of effects, and the
// heat-haze sources the haze primitives feed: points of shimmer, each a few
// haze particles drifting along a direction, stepped once a frame.
#include <cstdint>

#include "app/core/vector.h"
#include "fx/effect_manager.h"
#include "fx/effect_proxy.h"
#include "fx/interpolator.h"

// Starts another effect, and again after a random wait each time it ended
// when the definition gives a respawn delay.
struct SpawnEffectPrimitive : EffectPrimitive {
  // Its notifications do nothing: the primitive asks after its effect itself.
  class EffectSpawnProxy : public EffectProxySetLocation {
   public:
    void OnBound() override {}
    void OnUnbound() override {}
  };
  ValueOverTime offset = 0, direction = 0;
  uint8_t countdown = 0;  // in steps
  EffectSpawnProxy proxy;

  const SpawnEffectDefinition* Definition() const {
    return static_cast<const SpawnEffectDefinition*>(definition);
  }
  bool Start(const SpawnEffectDefinition* def);
  void Update(const EffectPlacement& placement);
  void End();

 private:
  void Reschedule();
  void UpdateLocation(const EffectPlacement& placement, float t);
};

struct HeatHazePrimitive : EffectPrimitive {
  ValueOverTime intensity = 0;
  int32_t slot = -1;

  const HeatHazeDefinition* Definition() const {
    return static_cast<const HeatHazeDefinition*>(definition);
  }
  bool Start(const HeatHazeDefinition* def);
  void Update(const EffectPlacement& placement);
  void End();
};

// Keeps its timing only: no sound layer is driven from it.
struct SoundPrimitive : EffectPrimitive {
  uint8_t state = 0;
  uint8_t repeats = 0;
  uint8_t negativePeriod = 0;
  float phase = 6666666.0f;
  CVector position;

  const PlaySoundDefinition* Definition() const {
    return static_cast<const PlaySoundDefinition*>(definition);
  }
  bool Start(const PlaySoundDefinition* def);
  void Update(const EffectPlacement& placement);
  void End() { Finish(); }
};

class HeatHazeSources {
 public:
  static constexpr int kSources = 10;
  static constexpr int kParticles = 10;
  struct Source {
    CVector position;
    CVector particles[kParticles];
    float sizes[kParticles] = {};
    uint8_t created = 0;
    float intensity = 0.0f;
    CVector direction;
    CVector spread;
    float sizeLimit = 0.0f;
    int32_t count = 0;  // 0: free, else 4 to 10
  };

  // A source's slot, or -1 when all ten are in use.
  int32_t Add(const CVector& position, const CVector& direction, float sizeLimit, float intensity);
  void Remove(int32_t slot);
  void SetIntensity(int32_t slot, float value);
  void Clear();
  // Up to four sources the camera sees drift their particles.
  void Step();
  int32_t InUse() const { return inUse_; }
  const Source& At(int32_t slot) const { return sources_[slot]; }

 private:
  Source sources_[kSources];
  int32_t inUse_ = 0;
};

extern HeatHazeSources g_heatHazeSources;

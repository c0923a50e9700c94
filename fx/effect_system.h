#pragma once
#include <cstdint>

// The effect system: the single global objects of the effects, wired
// together once by the game's one-time initialisation and let go at
// shutdown. Start-up order: the count file, the curve store, the effects
// file; each needs the one before.
class EffectManager;
class InterpolatorElementStore;
class EffectDefinitionStore;
class EffectElementStore;
class ParticlePool;
class EffectDefinitionManager;
class EffectLightManager;
class ParticleRenderer;
class EffectTextureTable;

class EffectSystem {
 public:
  virtual ~EffectSystem() = default;

  // Wires the globals, restarts the manager's timers and reseeds the
  // effects' random numbers with 0.
  void Initialise();
  // Kills every effect, clears the definitions, lets the effect textures go
  // and frees the curve store.
  void Shutdown();
  bool Initialised() const { return manager_ != nullptr; }

 private:
  EffectManager* manager_ = nullptr;
  InterpolatorElementStore* interpolators_ = nullptr;
  EffectDefinitionStore* definitions_ = nullptr;
  EffectElementStore* elements_ = nullptr;
  ParticlePool* particles_ = nullptr;
  EffectDefinitionManager* definitionManager_ = nullptr;
  ParticleRenderer* particleRenderer_ = nullptr;
  EffectTextureTable* textureTable_ = nullptr;
  EffectLightManager* lights_ = nullptr;
};

extern EffectSystem g_effectSystem;

// Every effect object back to program start: effects killed, definitions,
// curves and pools emptied (the process-wide state reset).
void ResetEffectSystemState();
// Live effects, sleeping effects and live particles, mixed into h.
uint64_t HashEffectState(uint64_t h);

/*
 * Ties the effect globals into one system with a start, an end and a full reset. Initialise points
 * the system at the globals, Shutdown releases through those pointers and nulls them, and
 * ResetEffectSystemState works on the globals directly, so it doesn't depend on Initialise having
 * run. A hash of the live state lets two runs be compared.
 */
#include "fx/effect_system.h"

#include "fx/effect_element_store.h"
#include "fx/effect_lights.h"
#include "fx/effect_primitives.h"
#include "fx/effect_manager.h"
#include "fx/effect_texture_table.h"
#include "fx/impact_ring.h"
#include "fx/motion_blur_trails.h"
#include "fx/particle_renderer.h"
#include "fx/particle_system.h"
#include "fx/screen_fx.h"
#include "fx/surface_step_effects.h"
#include "fx/tag_overlays.h"

EffectSystem g_effectSystem;

void EffectSystem::Initialise() {
  manager_ = &g_effectManager;
  interpolators_ = &g_interpolatorStore;
  definitions_ = &g_effectDefinitionStore;
  elements_ = &g_effectElementStore;
  particles_ = &g_particlePool;
  definitionManager_ = &g_effectDefinitionManager;
  particleRenderer_ = &g_particleRenderer;
  textureTable_ = &g_effectTextureTable;
  lights_ = &g_effectLightManager;
  g_effectManager.ResetTimers();
  // The fixed seed makes the random sequence the same after each start.
  g_effectRandom.SetSeed(0);
}

void EffectSystem::Shutdown() {
  // Effects go first, because instances and sleeping records point at definitions and running
  // primitives hold curve instances.
  if (manager_) manager_->KillAll();
  if (definitionManager_) definitionManager_->Clear();
  if (textureTable_) {
    // The table's own hold on each texture goes with the dictionary, so no
    // texture outlives the engine.
    textureTable_->UnloadDictionary();
    textureTable_->Reset();
  }
  g_motionBlurTrails.Reset();
  if (interpolators_) interpolators_->Free();
  manager_ = nullptr;
  interpolators_ = nullptr;
  definitions_ = nullptr;
  elements_ = nullptr;
  particles_ = nullptr;
  definitionManager_ = nullptr;
  particleRenderer_ = nullptr;
  textureTable_ = nullptr;
  lights_ = nullptr;
}

void ResetEffectSystemState() {
  // Effects are killed while the definitions and the stores their records came from are still
  // intact; those are emptied afterwards.
  g_effectManager.KillAll();
  g_effectManager.Reset();
  g_effectDefinitionManager.Clear();
  g_effectDefinitionStore.Destroy();
  g_interpolatorStore.SetCounts(0, 0);
  g_effectLightManager.Reset();
  g_effectPointLights.Clear();
  g_effectElementStore.Reset();
  g_particlePool.Reset();
  g_effectTextureTable.Reset();
  g_particleRenderer.Reset();
  g_surfaceStepEffects.Reset();
  ResetNamedEffects();
  g_impactRing.Reset();
  g_motionBlurTrails.Reset();
  g_heatHazeSources.Clear();
  g_screenFx.Reset();
  g_tagOverlays.Reset();
  g_effectRandom.SetSeed(0);
  // Leaves the system's pointers null, so Initialise has to run before they are used again.
  g_effectSystem.Shutdown();
}

uint64_t HashEffectState(uint64_t h) {
  const uint32_t values[] = {static_cast<uint32_t>(g_effectManager.LiveCount()),
                             static_cast<uint32_t>(g_effectManager.HandleCount()),
                             static_cast<uint32_t>(LiveParticleCount()), g_effectRandom.GetSeed()};
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) {
      // This is the 64-bit FNV-1a step: xor a byte, then multiply. Taking bytes by shifting,
      // lowest first, gives the same hash on any byte order, and passing h in lets calls be
      // chained.
      h ^= static_cast<uint8_t>(v >> (8 * i));
      h *= 0x100000001b3ull;
    }
  return h;
}

#include "fx/effect_system.h"

#include "fx/effect_element_store.h"
#include "fx/effect_manager.h"
#include "fx/particle_system.h"

EffectSystem g_effectSystem;

void EffectSystem::Initialise() {
  manager_ = &g_effectManager;
  interpolators_ = &g_interpolatorStore;
  definitions_ = &g_effectDefinitionStore;
  elements_ = &g_effectElementStore;
  particles_ = &g_particlePool;
  definitionManager_ = &g_effectDefinitionManager;
  g_effectManager.ResetTimers();
  g_effectRandom.SetSeed(0);
}

void EffectSystem::Shutdown() {
  if (manager_) manager_->KillAll();
  if (definitionManager_) definitionManager_->Clear();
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

#include "fx/effect_definition.h"
#include "fx/fx_provider.h"

// A definition is its id plus one, so that 0 names none.
uint32_t FxProvider::EffectDefinition(const char* name) {
  const ::EffectId id = g_effectDefinitionManager.FindDefinition(name);
  return id == kNoEffect ? 0u : static_cast<uint32_t>(id) + 1u;
}

int32_t FxProvider::CreateEffect(const char* name, uint32_t& definition) {
  definition = EffectDefinition(name);
  if (definition == 0) return 0;
  HeldProxy* proxy = Take(static_cast<int32_t>(definition - 1));
  if (!proxy) return 0;
  return static_cast<int32_t>(proxy - proxies_) + 1;
}

void* FxProvider::HeldEffect(int32_t effect) {
  if (effect <= 0 || effect > kHeldProxies) return nullptr;
  HeldProxy& proxy = proxies_[effect - 1];
  return proxy.held ? &proxy : nullptr;
}

void FxProvider::StopEffect(int32_t effect) {
  if (void* held = HeldEffect(effect)) KillEffect(held);
}

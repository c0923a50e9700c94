#include "fx/fx_provider.h"

#include "fx/effect_definition.h"
#include "fx/effect_manager.h"
#include "fx/effect_proxy.h"
#include "fx/effect_system.h"
#include "fx/interpolator.h"

void FxProvider::CreateEffectSystem() { g_effectSystem.Initialise(); }
void FxProvider::ShutdownEffectSystem() { g_effectSystem.Shutdown(); }
void FxProvider::LoadDefinitionCount(const char* path) { g_effectDefinitionStore.LoadCounts(path); }
void FxProvider::LoadEffectStore(const char* path) { g_interpolatorStore.Load(path); }
void FxProvider::LoadEffectDefinitions(const char* path) {
  g_effectDefinitionManager.LoadFile(path);
}
void FxProvider::ResetEffects() { g_effectManager.KillAll(); }
void FxProvider::UpdateEffects() { g_effectManager.Update(); }
void FxProvider::RenderEffects(EffectPass pass) {
  g_effectManager.Render(pass == EffectPass::k3D ? 0 : 1);
}

int32_t FxProvider::EffectIdByName(const char* name) {
  return g_effectDefinitionManager.FindDefinition(name);
}
uint16_t FxProvider::EffectDefinitionId(const char* name) {
  return static_cast<uint16_t>(g_effectDefinitionManager.FindDefinition(name));
}
uint16_t FxProvider::EffectIdByKey(HashID key) {
  return static_cast<uint16_t>(g_effectDefinitionManager.FindByKey(key));
}

uint16_t FxProvider::EffectId(const char* name) {
  return static_cast<uint16_t>(g_effectDefinitionManager.FindDefinition(name));
}

void FxProvider::PlayObjectEffect(uint16_t effect, const CVector& at) {
  // A temporary proxy: placed once, then let go, the effect runs to its end.
  EffectProxySetLocation proxy;
  const ::EffectId id = static_cast<::EffectId>(effect);
  g_effectManager.CreateEffect(&id, &proxy, 0);
  proxy.SetPosition(at);
}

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

FxProvider::HeldProxy* FxProvider::Take(int32_t effectId) {
  for (HeldProxy& proxy : proxies_) {
    if (proxy.held || proxy.GetHandle()) continue;
    const ::EffectId id = static_cast<::EffectId>(effectId);
    g_effectManager.CreateEffect(&id, &proxy, 0);
    if (!proxy.GetHandle()) return nullptr;
    proxy.held = true;
    return &proxy;
  }
  return nullptr;
}

FxProvider::HeldProxy* FxProvider::Held(void* effect) {
  for (HeldProxy& proxy : proxies_)
    if (&proxy == effect) return &proxy;
  return nullptr;
}

void* FxProvider::CreateSocketEffect(int32_t effectId) { return Take(effectId); }

void* FxProvider::CreateEffectAt(int32_t id, const CMatrix& at) {
  HeldProxy* proxy = Take(id);
  if (!proxy) return nullptr;
  EffectPlacement placement;
  const CVector columns[3] = {at.right, at.forward, at.up};
  for (int c = 0; c < 3; ++c) {
    placement.rotation[0][c] = columns[c].x;
    placement.rotation[1][c] = columns[c].y;
    placement.rotation[2][c] = columns[c].z;
  }
  placement.translation = at.position;
  proxy->SetTransform(placement);
  return proxy;
}

bool FxProvider::EffectRunning(void* effect) {
  HeldProxy* proxy = Held(effect);
  const EffectHandle* handle = proxy ? proxy->GetHandle() : nullptr;
  if (!handle) return false;
  return handle->dormant || (handle->instance && !handle->instance->Has(kInstanceFinished));
}

void FxProvider::SetEffectParticleParam2(void* effect, float value) {
  if (HeldProxy* proxy = Held(effect)) proxy->SetParticleParam2(value);
}

void FxProvider::KillEffect(void* effect) {
  HeldProxy* proxy = Held(effect);
  if (!proxy) return;
  proxy->KillEffect();
  proxy->held = false;
}

void FxProvider::SlowKillEffect(void* effect, float seconds) {
  HeldProxy* proxy = Held(effect);
  if (!proxy) return;
  proxy->SlowKill(seconds);
  proxy->held = false;
}

void FxProvider::DetachEffect(void* effect) {
  if (HeldProxy* proxy = Held(effect)) proxy->Detach();
}

void FxProvider::PlaceEffect(void* effect, const CVector& at, const CVector& direction,
                             float seconds) {
  HeldProxy* proxy = Held(effect);
  if (!proxy) return;
  proxy->SetPosition(at);
  proxy->SetDirection(direction);
  proxy->SlowKill(seconds);
}

float FxProvider::EffectDuration(uint16_t effectId) {
  const ::EffectDefinition* def =
      g_effectDefinitionManager.GetDefinition(static_cast<::EffectId>(effectId));
  return def ? def->LongestPrimitiveSpan() * 0.5f : 0.0f;
}

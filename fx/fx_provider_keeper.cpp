#include "fx/effect_definition.h"
#include "fx/fx_provider.h"
#include "fx/surface_step_effects.h"
#include "fx/particle_renderer.h"
#include "render/point_lights.h"
#include "render/rw_camera.h"
#include "world/entities/entity.h"
#include "world/models/effect_2d.h"
#include "world/models/model_info.h"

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

// Types 1 to 4 are the named "Snow", "rain", "rain_Hurricane" and
// "Snow_Blizzard"; the rate and size are the volume's half width and depth.
void* FxProvider::CreateWeatherEffect(int32_t type, float rate, float size) {
  if (type < 1 || type > 4) return nullptr;
  const uint16_t id =
      GetNamedEffect(static_cast<NamedEffect>(static_cast<int>(NamedEffect::Snow) + type - 1));
  if (id == 0xFFFF) return nullptr;
  HeldProxy* proxy = Take(id);
  if (proxy) proxy->SetParticleVolume(rate, size, 0);
  return proxy;
}

// The strength is the rate level; the white mode is half transparent, with
// half-sized particles and no new ones.
void FxProvider::PlaceWeatherEffect(void* effect, const CVector& at, float strength,
                                    bool whiteMode) {
  HeldProxy* proxy = Held(effect);
  if (!proxy) return;
  proxy->SetPosition(at);
  proxy->SetParticleParam2(strength);
  if (!whiteMode) return;
  const uint8_t white[4] = {255, 255, 255, 128};
  proxy->SetParticleColour(white);
  proxy->SetParticleParam3(0.5f);
  proxy->SetParticleParam2(0.0f);
}

bool FxProvider::HasLightEffect(const CEntity* entity) {
  return CLightEffects::HasLightEffect(entity);
}

// Each lamp of the model bursts where it sits on the entity.
void FxProvider::BreakLights(CEntity* entity) {
  const CBaseModelInfo* info = entity ? entity->GetModelInfo() : nullptr;
  const C2dEffect* e = info ? info->GetFirstEffect() : nullptr;
  const uint16_t shatter = GetNamedEffect(NamedEffect::LightShatter);
  if (shatter == 0xFFFF) return;
  // A chain that loops cannot hold the frame.
  for (int32_t k = 0; e && k < 64; ++k) {
    PlayObjectEffect(shatter, TransformPoint(entity->GetMatrix(), e->position));
    e = e->next >= 0 ? CModelInfo::Get2dEffect(e->next) : nullptr;
  }
}

EffectProxySetLocation* FxProvider::LeafProxy(int32_t proxy) {
  return proxy >= 0 && proxy < kLeafProxies ? &leafProxies_[proxy] : nullptr;
}

bool FxProvider::CreateLeafProxy(int32_t proxy) {
  EffectProxySetLocation* p = LeafProxy(proxy);
  const uint16_t leaves = GetNamedEffect(NamedEffect::Leaves);
  if (!p || leaves == 0xFFFF) return false;
  if (p->GetHandle()) return true;
  const ::EffectId id = static_cast<::EffectId>(leaves);
  g_effectManager.CreateEffect(&id, p, 0);
  return p->GetHandle() != nullptr;
}

void FxProvider::SetLeafProxyLocation(int32_t proxy, const CVector& position) {
  if (EffectProxySetLocation* p = LeafProxy(proxy)) p->SetPosition(position);
}

void FxProvider::KillLeafProxy(int32_t proxy) {
  if (EffectProxySetLocation* p = LeafProxy(proxy)) p->KillEffect();
}

void FxProvider::RenderCameraEffects() {
  g_particleRenderer.SetCamera(g_pMainCamera);
  g_particleRenderer.SetRenderStates();
  g_effectManager.DrawAllParticleSystems();
}

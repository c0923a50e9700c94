#include "world/entities/effect_keeper.h"

#include "platform/log.h"
#include "world/entities/entity.h"
#include "world/entities/pools.h"

static_assert(sizeof(EntityEffectKeeper) <= PoolSlotStride(PoolId::EntityEffectKeeper));

namespace {
EffectKeeperHooks g_hooks;
}  // namespace

void SetEffectKeeperHooks(const EffectKeeperHooks& hooks) { g_hooks = hooks; }
const EffectKeeperHooks& GetEffectKeeperHooks() { return g_hooks; }

EntityEffectKeeper::~EntityEffectKeeper() {
  for (int32_t i = kProxies - 1; i >= 0; --i) Release(proxies[i]);
}

void* EntityEffectKeeper::operator new(size_t size) noexcept {
  CPool* pool = CPools::GetEntityEffectKeeperPool();
  if (!pool || size > static_cast<size_t>(pool->GetObjectSize())) {
    plat::Log("EntityEffectKeeper: no pool for an object of %zu bytes", size);
    return nullptr;
  }
  return pool->New();
}

void EntityEffectKeeper::operator delete(void* p) {
  if (!p) return;
  if (CPool* pool = CPools::GetEntityEffectKeeperPool()) pool->Delete(p);
}

void EntityEffectKeeper::Release(EffectProxyAttach& proxy) {
  if (proxy.handle != 0 && g_hooks.detach) g_hooks.detach(owner, proxy.handle);
  if (proxy.effect != 0 && g_hooks.stopEffect) g_hooks.stopEffect(proxy.effect);
  proxy = EffectProxyAttach{};
}

void EntityEffectKeeper::StopAll() {
  for (EffectProxyAttach& proxy : proxies) Release(proxy);
}

int32_t EntityEffectKeeper::Attach(const char* name, int32_t socket) {
  int32_t index = 0;
  while (index < kProxies && proxies[index].effect != 0) ++index;
  if (index == kProxies) return kProxies;
  EffectProxyAttach& proxy = proxies[index];
  uint32_t definition = 0;
  const int32_t effect = g_hooks.createEffect ? g_hooks.createEffect(name, &definition) : 0;
  if (effect == 0) return -1;
  proxy.effect = effect;
  proxy.definition = definition;
  proxy.socket = socket;
  proxy.handle = g_hooks.attachToSocket ? g_hooks.attachToSocket(owner, socket, effect) : 0;
  if (proxy.handle == 0) {
    Release(proxy);
    return -1;
  }
  return index;
}

EffectProxyAttach* EntityEffectKeeper::Find(const char* name, int32_t socket) {
  const uint32_t definition = g_hooks.effectDefinition ? g_hooks.effectDefinition(name) : 0;
  for (EffectProxyAttach& proxy : proxies)
    if (proxy.effect != 0 && proxy.definition == definition && proxy.socket == socket)
      return &proxy;
  return nullptr;
}

void EntityEffectKeeper::Stop(const char* name, int32_t socket) {
  const uint32_t definition = g_hooks.effectDefinition ? g_hooks.effectDefinition(name) : 0;
  for (EffectProxyAttach& proxy : proxies)
    if (proxy.effect != 0 && proxy.definition == definition && proxy.socket == socket)
      Release(proxy);
}

int32_t EntityEffectKeeper::FindNearestSocket(const CVector& point) const {
  const int32_t count = owner && g_hooks.socketCount ? g_hooks.socketCount(owner) : 0;
  int32_t best = -1;
  float bestDistance = 10000000.0f;
  for (int32_t i = 0; i < count; ++i) {
    CVector at;
    if (!g_hooks.socketPosition || !g_hooks.socketPosition(owner, i, &at)) continue;
    const float d = (at - point).Magnitude();
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

int32_t EntityEffectKeeper::AttachNearest(const char* name, const CVector& point) {
  const int32_t socket = FindNearestSocket(point);
  return socket < 0 ? -1 : Attach(name, socket);
}

/*
 * Keeps a fixed set of effect records for one owner, each tying an effect from the effect service
 * to a socket through the animation service. Attach fills the first free record, and Release
 * empties one for reuse; stopping and destruction both go through Release. A record is free
 * exactly when its effect is 0, so that field decides what the searches see.
 */
#include "world/entities/effect_keeper.h"

#include "platform/log.h"
#include "services/animation_service.h"
#include "services/effect_service.h"
#include "world/entities/entity.h"
#include "world/entities/pools.h"

static_assert(sizeof(EntityEffectKeeper) <= PoolSlotStride(PoolId::EntityEffectKeeper));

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

// Detaches from the socket before stopping the effect, while both ids are still known. Either id
// may be 0, as after a failed attachment, and the reset then marks the record free.
void EntityEffectKeeper::Release(EffectAttachRecord& proxy) {
  if (proxy.handle != 0) svc::Animation().DetachEffect(owner, proxy.handle);
  if (proxy.effect != 0) svc::Effects().StopEffect(proxy.effect);
  proxy = EffectAttachRecord{};
}

void EntityEffectKeeper::StopAll() {
  for (EffectAttachRecord& proxy : proxies) Release(proxy);
}

// Reuses gaps: with records 0 and 2 busy, the new effect goes into 1 and 1 is returned.
int32_t EntityEffectKeeper::Attach(const char* name, int32_t socket) {
  int32_t index = 0;
  while (index < kProxies && proxies[index].effect != 0) ++index;
  if (index == kProxies) return kProxies;
  EffectAttachRecord& proxy = proxies[index];
  uint32_t definition = 0;
  const int32_t effect = svc::Effects().CreateEffect(name, definition);
  // Nothing has been written to the record yet, so it stays free.
  if (effect == 0) return -1;
  proxy.effect = effect;
  proxy.definition = definition;
  proxy.socket = socket;
  proxy.handle = svc::Animation().AttachEffectToSocket(owner, socket, effect);
  // The effect exists but hangs on nothing; Release stops it so that it does not keep a record
  // busy.
  if (proxy.handle == 0) {
    Release(proxy);
    return -1;
  }
  return index;
}

EffectAttachRecord* EntityEffectKeeper::Find(const char* name, int32_t socket) {
  const uint32_t definition = svc::Effects().EffectDefinition(name);
  for (EffectAttachRecord& proxy : proxies)
    if (proxy.effect != 0 && proxy.definition == definition && proxy.socket == socket)
      return &proxy;
  return nullptr;
}

// Releases each match, whereas Find returns just the first, since Attach allows the same effect on
// one socket more than once.
void EntityEffectKeeper::Stop(const char* name, int32_t socket) {
  const uint32_t definition = svc::Effects().EffectDefinition(name);
  for (EffectAttachRecord& proxy : proxies)
    if (proxy.effect != 0 && proxy.definition == definition && proxy.socket == socket)
      Release(proxy);
}

// Sockets that give no position are skipped, and on equal distances the lower index wins. The
// result is -1 if there is no owner or no socket lies within the starting limit.
int32_t EntityEffectKeeper::FindNearestSocket(const CVector& point) const {
  const int32_t count = owner ? svc::Animation().SocketCount(owner) : 0;
  int32_t best = -1;
  float bestDistance = 10000000.0f;
  for (int32_t i = 0; i < count; ++i) {
    CVector at;
    if (!svc::Animation().SocketPosition(owner, i, at)) continue;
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

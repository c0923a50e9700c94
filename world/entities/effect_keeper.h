#pragma once
// Up to seven effects carried on the sockets of an entity's animated model
// (a ped's sparks, smoke, flames). Effects and sockets belong to the effect
// and animation layers above the world: reached through EffectKeeperHooks.
#include <cstddef>
#include <cstdint>

#include "app/core/vector.h"

class CEntity;

// One effect attached to a socket: the effect the effect layer made (0 none),
// its definition, the socket and the attachment handle.
struct EffectProxyAttach {
  int32_t effect = 0;
  uint32_t definition = 0;
  int32_t socket = -1;
  int32_t handle = 0;
};

// Unset hooks answer "none": no effect is made, no socket exists.
struct EffectKeeperHooks {
  // Makes the named effect; returns its id (0: none) and its definition.
  int32_t (*createEffect)(const char* name, uint32_t* definition) = nullptr;
  uint32_t (*effectDefinition)(const char* name) = nullptr;
  void (*stopEffect)(int32_t effect) = nullptr;
  // Attaches the effect's transform to the owner's socket; 0 on failure.
  int32_t (*attachToSocket)(CEntity* owner, int32_t socket, int32_t effect) = nullptr;
  void (*detach)(CEntity* owner, int32_t handle) = nullptr;
  int32_t (*socketCount)(CEntity* owner) = nullptr;
  bool (*socketPosition)(CEntity* owner, int32_t socket, CVector* out) = nullptr;
};
void SetEffectKeeperHooks(const EffectKeeperHooks& hooks);
const EffectKeeperHooks& GetEffectKeeperHooks();

class EntityEffectKeeper {
 public:
  static constexpr int32_t kProxies = 7;

  CEntity* owner = nullptr;
  EffectProxyAttach proxies[kProxies];

  EntityEffectKeeper() = default;
  ~EntityEffectKeeper();

  // The effect-keeper pool; null when it is full.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  void StopAll();
  // The proxy index used; 7 when every proxy is busy (nothing changes), -1
  // when no effect was made.
  int32_t Attach(const char* name, int32_t socket);
  void Stop(const char* name, int32_t socket);
  EffectProxyAttach* Find(const char* name, int32_t socket);
  // -1 when the owner's model has no sockets.
  int32_t FindNearestSocket(const CVector& point) const;
  int32_t AttachNearest(const char* name, const CVector& point);

 private:
  void Release(EffectProxyAttach& proxy);
};

#pragma once
// Up to seven effects carried on the sockets of an entity's animated model
// (a ped's sparks, smoke, flames). Effects and sockets belong to the effect
// and animation layers above the world: reached through their services.
#include <cstddef>
#include <cstdint>

#include "app/core/vector.h"

class CEntity;

// One effect attached to a socket: the effect the effect layer made (0 none),
// its definition, the socket and the attachment handle. The effect layer's
// own attach proxy is its `EffectProxyAttach`; this is the world's record of one.
struct EffectAttachRecord {
  int32_t effect = 0;
  uint32_t definition = 0;
  int32_t socket = -1;
  int32_t handle = 0;
};

class EntityEffectKeeper {
 public:
  static constexpr int32_t kProxies = 7;

  CEntity* owner = nullptr;
  EffectAttachRecord proxies[kProxies];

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
  EffectAttachRecord* Find(const char* name, int32_t socket);
  // -1 when the owner's model has no sockets.
  int32_t FindNearestSocket(const CVector& point) const;
  int32_t AttachNearest(const char* name, const CVector& point);

 private:
  void Release(EffectAttachRecord& proxy);
};

#pragma once
// What the rest of the game asks of the world's upper folders: areas, region streaming, placement,
// the world's queries (`world/region`, `world/queries`). Its provider: world/region/world_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class WorldService {
 public:
  virtual ~WorldService() = default;

  // The main heap asks, before it gives up on a request:
  // Streaming removes items until the heap's largest free block reaches `bytes`.
  virtual void MakeRoomInMainHeap(uint32_t /*bytes*/) {}

  // The pads and the user-input manager ask:
  // An area transition is running.
  virtual bool IsAreaTransitionRunning() { return false; }
  // The record value of the item streaming is reading now, or -1.
  virtual int32_t StreamingReadRecordValue() { return -1; }
};

namespace svc {
inline WorldService& World() { return ServiceSlot<WorldService>::Get(); }
}  // namespace svc

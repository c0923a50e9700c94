#pragma once
// What the rest of the game asks of vehicles, their handling, traffic and generators (`vehicles/`).
// Not built yet: the neutral answers below are the whole of it.
#include "services/service_slot.h"
#include "services/service_types.h"

class VehicleService {
 public:
  virtual ~VehicleService() = default;

  // Vehicle records ask:
  // Paints the geometries of a vehicle's node list (never null).
  virtual void ApplyPaint(void* /*nodeList*/, const uint8_t* /*primary*/,
                          const uint8_t* /*secondary*/) {}
};

namespace svc {
inline VehicleService& Vehicles() { return ServiceSlot<VehicleService>::Get(); }
}  // namespace svc

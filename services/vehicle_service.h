#pragma once
// What the rest of the game asks of vehicles, their handling, traffic and generators (`vehicles/`).
// Not built yet: the neutral answers below are the whole of it.
#include "services/service_slot.h"
#include "services/service_types.h"

class VehicleService {
 public:
  virtual ~VehicleService() = default;

  // The world's entities ask:
  // Whether a pointer is a live vehicle of the vehicle pool.
  virtual bool IsValidVehicle(const CEntity* /*entity*/) { return false; }
  // A bike's seat height, which lowers its animated root.
  virtual float SeatHeight(const CEntity* /*bike*/) { return 0.0f; }
};

namespace svc {
inline VehicleService& Vehicles() { return ServiceSlot<VehicleService>::Get(); }
}  // namespace svc

#pragma once
// What the rest of the game asks of vehicles, their handling, traffic and generators (`vehicles/`).
// Not built yet: the neutral answers below are the whole of it.
#include "services/service_slot.h"
#include "services/service_types.h"

class VehicleService {
 public:
  virtual ~VehicleService() = default;

  // The mounting conditions ask: a seat's entry point and seat offset in the car.
  virtual bool SeatOffsets(CEntity* /*car*/, int32_t /*seat*/, CVector* /*entry*/,
                           CVector* /*seatOffset*/) {
    return false;
  }
};

namespace svc {
inline VehicleService& Vehicles() { return ServiceSlot<VehicleService>::Get(); }
}  // namespace svc

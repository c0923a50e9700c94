#pragma once
// What the rest of the game asks of vehicles, their handling, traffic and generators (`vehicles/`).
// Not built yet: the neutral answers below are the whole of it.
#include "services/service_slot.h"
#include "services/service_types.h"

class VehicleService {
 public:
  virtual ~VehicleService() = default;

  // The action trees' melee collision track asks:
  // The vehicles of the sector cells around the bone that are visible,
  // within reach and touched by the sphere.
  virtual int32_t TouchedVehicles(const CVector& /*bone*/, const CVector& /*start*/,
                                  float /*radius*/, float /*reach*/, CEntity** /*out*/,
                                  int32_t /*max*/) {
    return 0;
  }
  virtual void TakeMeleeHit(CEntity* /*vehicle*/, float /*damage*/, CPed* /*attacker*/,
                            const CVector& /*contact*/) {}
  virtual void InflictMeleeDamage(CEntity* /*vehicle*/, CPed* /*attacker*/, const CVector& /*at*/) {
  }
  // The mounting conditions ask: a seat's entry point and seat offset in the car.
  virtual bool SeatOffsets(CEntity* /*car*/, int32_t /*seat*/, CVector* /*entry*/,
                           CVector* /*seatOffset*/) {
    return false;
  }
  // Vehicle records ask:
  // Paints the geometries of a vehicle's node list (never null).
  virtual void ApplyPaint(void* /*nodeList*/, const uint8_t* /*primary*/,
                          const uint8_t* /*secondary*/) {}
  // The world's entities ask:
  // Whether a pointer is a live vehicle of the vehicle pool.
  virtual bool IsValidVehicle(const CEntity* /*entity*/) { return false; }
  // A bike's seat height, which lowers its animated root.
  virtual float SeatHeight(const CEntity* /*bike*/) { return 0.0f; }

  // The scripts' commands ask:
  // The nearest vehicle of vehicle type 1 with a free seat within `radius` of the ped; null none.
  virtual CEntity* NearestVehicleWithFreeSeat(CPed* /*ped*/, float /*radius*/) { return nullptr; }
  // The vehicle a vehicle handle names (slot and generation); null for none.
  virtual CEntity* VehicleFromHandle(int32_t /*handle*/) { return nullptr; }
  // The handle of a vehicle; -1 for none.
  virtual int32_t VehicleHandle(const CEntity* /*vehicle*/) { return -1; }

  // The player commands ask:
  // The player's last vehicle; null none.
  virtual CEntity* LastVehicle(const CPed* /*player*/) { return nullptr; }
  virtual void ClearLastVehicle(CPed* /*player*/) {}
  // The driver leaves the vehicle's driver seat.
  virtual void RemoveDriver(CEntity* /*vehicle*/, CPed* /*driver*/) {}
  virtual void PutOnBike(CPed* /*ped*/, CEntity* /*bike*/) {}
};

namespace svc {
inline VehicleService& Vehicles() { return ServiceSlot<VehicleService>::Get(); }
}  // namespace svc

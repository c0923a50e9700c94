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

  // The action-tree conditions ask, of the vehicles:
  // What the conditions read of a vehicle; false for other entities.
  virtual bool VehicleFacts(CEntity* /*vehicle*/, ConditionVehicleFacts* /*out*/) { return false; }
  // The best-placed vehicle near the ped (class -1 any).
  virtual CEntity* FindNearestVehicle(CPed* /*ped*/, float /*radius*/, int32_t /*vehicleClass*/,
                                      bool /*emptyOnly*/, bool /*wideSearch*/) {
    return nullptr;
  }
  virtual void SetClaimer(CEntity* /*vehicle*/, CPed* /*ped*/) {}
  // The animation index a bike's channel 0 plays (-1 none) and the index of a name in its
  // hierarchy (-1 absent); false without a track or hierarchy.
  virtual bool ChannelAnimation(CEntity* /*vehicle*/, HashID /*name*/, int32_t* /*playing*/,
                                int32_t* /*named*/) {
    return false;
  }
  virtual bool InBikeRace(CPed* /*ped*/) { return false; }
  // The vehicle pool, slot by slot; null for free slots.
  virtual int32_t VehicleSlotCount() { return 0; }
  virtual CEntity* VehicleInSlot(int32_t /*slot*/) { return nullptr; }
};

namespace svc {
inline VehicleService& Vehicles() { return ServiceSlot<VehicleService>::Get(); }
}  // namespace svc

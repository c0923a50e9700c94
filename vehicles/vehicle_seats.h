#pragma once
// The four seats of a vehicle: seat 0 the driver's or rider's, 1 the front passenger's, 2 and 3
// the rear ones; a bike has seat 0 only. The list is a second base of every vehicle.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;
class CPed;
class CVehicle;

constexpr int32_t kVehicleSeatCount = 4;
constexpr int32_t kNoDoorIndex = 6;

struct VehicleSeat {
  uint8_t present = 0;
  int32_t doorComponent = 0;
  int32_t doorIndex = kNoDoorIndex;
  // Safe references: cleared when the ped is deleted.
  CEntity* occupant = nullptr;
  CEntity* reservedBy = nullptr;
  CEntity* heldBy = nullptr;
  CVector seatPosition;
  CVector entryPosition;

  VehicleSeat() = default;
  VehicleSeat(const VehicleSeat&) = delete;
  VehicleSeat& operator=(const VehicleSeat&) = delete;
  ~VehicleSeat() { ClearReferences(); }

  void Reset();
  void ClearReferences();
  void SetOccupantRef(CEntity* ped);
  void SetReservedBy(CEntity* ped);
  void SetHeldBy(CEntity* ped);
};

class VehicleSeatList {
 public:
  CVehicle* vehicle = nullptr;
  int32_t kind = 0;
  VehicleSeat seats[kVehicleSeatCount];
  int32_t seatCount = 1;

  void Initialise(CVehicle* owner);
  void CreateSeats();

  VehicleSeat* GetSeat(int32_t i);
  const VehicleSeat* GetSeat(int32_t i) const;
  bool SeatExists(int32_t i) const;
  bool IsSeatTaken(int32_t i, bool countReserved) const;
  CPed* GetOccupant(int32_t i) const;
  bool IsSeatOccupied(int32_t i) const;
  bool IsFrontPassengerSeatTaken() const;
  bool HasOccupants() const;
  bool IsDriver(const CEntity* ped) const;
  bool IsOccupant(const CEntity* ped) const;
  int32_t GetSeatIndex(const CEntity* ped) const;
  bool IsSeatHeldBy(int32_t i, const CEntity* ped) const;
  void SetOccupant(int32_t i, CPed* ped);
  void SetDriver(CPed* ped);
  void ClearSeat(int32_t i, CPed* ped);
  void RemovePassenger(CPed* ped);
  void RemoveDriver();
};

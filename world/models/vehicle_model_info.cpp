#include "world/models/vehicle_model_info.h"

#include "anim/am_manager.h"

void CVehicleModelInfo::SetName(const char* name) {
  CClumpModelInfo::SetName(name);
  seatSocket = -1;
  if (!LoadDescription("models\\vehicles\\", name)) return;
  static const HashID kSeat = ComputeNameHash("Seat");
  FindModelSocket(amModel, kSeat, &seatSocket);
}

void CVehicleModelInfo::SetClump(RwClumpModel* c, bool) { CClumpModelInfo::SetClump(c, false); }

void CVehicleModelInfo::ResetFields() {
  vehicleClass = -1;
  animGroup = -1;
  seatSocket = -1;
}

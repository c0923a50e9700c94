#include "world/models/vehicle_model_info.h"

#include "platform/call_record.h"
#include "world/models/model_hooks.h"

void CVehicleModelInfo::SetName(const char* name) {
  CClumpModelInfo::SetName(name);
  seatSocket = -1;
  if (!LoadDescription("models\\vehicles\\", name)) return;
  static const HashID kSeat = ComputeNameHash("Seat");
  if (const auto find = GetModelHooks().findModelSocket) seatSocket = find(amModel, kSeat);
}

void CVehicleModelInfo::SetClump(RwClumpModel* c, bool) { CClumpModelInfo::SetClump(c, false); }

void CVehicleModelInfo::ResetFields() {
  vehicleClass = -1;
  animGroup = -1;
  seatSocket = -1;
}

// Stand-in until vehicle colours are built: records the call.
void CVehicleModelInfo::LoadVehicleColours() { plat::RecordCall("CVehicleModelInfo::LoadVehicleColours"); }

#include "vehicles/vehicle_provider.h"

#include "vehicles/handling_manager.h"

void VehicleProvider::InitialiseHandling() { gHandlingManager.Initialise(); }

int32_t VehicleProvider::FindHandlingId(const char* name) {
  return HandlingManager::GetHandlingId(name);
}

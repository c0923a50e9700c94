/*
 * Gives each vehicle subsystem entry point a body that passes its own name to plat::RecordCall and
 * returns. No state is kept and no vehicle work is done here, so the record is the only effect and
 * this code imposes no order of calls.
 */
#include "vehicles/vehicle_services.h"

#include "platform/call_record.h"

void HandlingManager::Initialise() { plat::RecordCall("HandlingManager::Initialise"); }
void CAmbientVehicles::Initialise() { plat::RecordCall("CAmbientVehicles::Initialise"); }
void CAmbientVehicles::ReInitialise() { plat::RecordCall("CAmbientVehicles::ReInitialise"); }
void CAmbientVehicles::Shutdown() { plat::RecordCall("CAmbientVehicles::Shutdown"); }
void CAmbientVehicles::Update() { plat::RecordCall("CAmbientVehicles::Update"); }
void CCarGenerators::Update() { plat::RecordCall("CCarGenerators::Update"); }
void CGarageManager::Update() { plat::RecordCall("CGarageManager::Update"); }
void CreateAreaAmbientVehiclePool() { plat::RecordCall("CreateAreaAmbientVehiclePool"); }
void ResetCarGenerators() { plat::RecordCall("ResetCarGenerators"); }
void ResetGarages() { plat::RecordCall("ResetGarages"); }

#include "vehicles/ambient_vehicles.h"

#include "platform/call_record.h"

void CAmbientVehicles::Initialise() { plat::RecordCall("CAmbientVehicles::Initialise"); }
void CAmbientVehicles::ReInitialise() { plat::RecordCall("CAmbientVehicles::ReInitialise"); }
void CAmbientVehicles::Shutdown() { plat::RecordCall("CAmbientVehicles::Shutdown"); }
void CAmbientVehicles::Update() { plat::RecordCall("CAmbientVehicles::Update"); }
void CreateAreaAmbientVehiclePool() { plat::RecordCall("CreateAreaAmbientVehiclePool"); }

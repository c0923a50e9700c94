#include "world/entities/rides.h"

#include "platform/call_record.h"

void CRides::UpdateNearCamera() { plat::RecordCall("CRides::UpdateNearCamera"); }
void CRides::RenderMissed() { plat::RecordCall("CRides::RenderMissed"); }

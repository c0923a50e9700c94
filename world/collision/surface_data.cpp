#include "world/collision/surface_data.h"

#include "platform/call_record.h"

void SurfaceDataMgr::Initialise() { plat::RecordCall("SurfaceDataMgr::Initialise"); }
void SurfaceDataMgr::Shutdown() { plat::RecordCall("SurfaceDataMgr::Shutdown"); }

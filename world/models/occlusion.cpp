/*
 * Records each Init call by name and does nothing else.
 */
#include "world/models/occlusion.h"

#include "platform/call_record.h"

void COcclusion::Init() { plat::RecordCall("COcclusion::Init"); }

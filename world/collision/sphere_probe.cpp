/*
 * Both hooks write their own name to the platform's call record.
 */
#include "world/collision/sphere_probe.h"

#include "platform/call_record.h"

void InitSphereProbe() { plat::RecordCall("InitSphereProbe"); }
void ShutdownSphereProbe() { plat::RecordCall("ShutdownSphereProbe"); }

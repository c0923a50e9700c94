/*
 * Each function passes its own name to plat::RecordCall and does nothing else; no patrol state is
 * kept.
 */
#include "ai/paths/patrol_manager.h"

#include "platform/call_record.h"

void CreatePatrolManager() { plat::RecordCall("CreatePatrolManager"); }
void ResetPatrolManager() { plat::RecordCall("ResetPatrolManager"); }
void ReleasePatrolManager() { plat::RecordCall("ReleasePatrolManager"); }
void UpdatePatrols() { plat::RecordCall("UpdatePatrols"); }

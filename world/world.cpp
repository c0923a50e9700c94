/*
 * Each function only passes its own name to plat::RecordCall and keeps no state.
 */
#include "world/world.h"

#include "platform/call_record.h"

void CWorld::Initialise() { plat::RecordCall("CWorld::Initialise"); }
void CWorld::Process() { plat::RecordCall("CWorld::Process"); }
void CWorld::ShutDownForRestart() { plat::RecordCall("CWorld::ShutDownForRestart"); }
void CWorld::ShutDown() { plat::RecordCall("CWorld::ShutDown"); }
// The pointer is ignored, so nothing is deleted here.
void CWorld::RemoveAndDelete(void*) { plat::RecordCall("CWorld::RemoveAndDelete"); }
void UpdateWorldOscillators() { plat::RecordCall("UpdateWorldOscillators"); }

#include "frontend/screens/start_screens.h"

#include "frontend/front_end.h"
#include "story/missions/mission_mgr.h"

namespace {
// Leaves the title front end: the start menu closes at its next step.
void LeaveTitle() {
  FrontEndState& fe = CurrentFrontEnd();
  fe.title = 0;
  fe.startMenuCloseRequested = 1;
  fe.screenOpen = 0;
}
}  // namespace

void FEBiology::Open() {
  LeaveTitle();
  const int mission = CMissionMgr::FindMission(ComputeNameHash("C_Biology_1"));
  if (CMissionStatus* status = CMissionMgr::GetMissionStatus(mission)) {
    status->flags |= kMissionForcedAvailable;
    CMissionMgr::UpdateAvailability(true);
    CMissionMgr::StartMission(mission, false);
  }
}

void FEGeography::Open() { LeaveTitle(); }

void FESaveAmbrose::Open() { LeaveTitle(); }

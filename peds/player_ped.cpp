#include "peds/player_ped.h"

#include "platform/call_record.h"

void CPlayerPed::FirstPersonUpdate(CPlayerPed*) {
  plat::RecordCall("CPlayerPed::FirstPersonUpdate");
}

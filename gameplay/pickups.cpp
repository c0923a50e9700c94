#include "gameplay/pickups.h"

#include "platform/call_record.h"

void CPickups::Init() { plat::RecordCall("CPickups::Init"); }
void CPickups::RemoveAll() { plat::RecordCall("CPickups::RemoveAll"); }
void CPickups::FindPickupsInArea(float, float, float, float, int) {
  plat::RecordCall("CPickups::FindPickupsInArea");
}
void UpdateFlaggedPickups() { plat::RecordCall("UpdateFlaggedPickups"); }

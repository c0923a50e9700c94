#include "gameplay/stats.h"

#include "platform/call_record.h"

void CStats::Initialise() { plat::RecordCall("CStats::Initialise"); }
void UpdatePlayTimeStat() { plat::RecordCall("UpdatePlayTimeStat"); }

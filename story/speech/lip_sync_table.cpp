#include "story/speech/lip_sync_table.h"

#include "platform/call_record.h"

void UpdateLipSync() { plat::RecordCall("UpdateLipSync"); }
void ReleaseLipSyncSlots() { plat::RecordCall("ReleaseLipSyncSlots"); }

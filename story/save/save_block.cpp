#include "story/save/save_block.h"

#include "platform/call_record.h"

void DistributeSaveBlock(const void*) { plat::RecordCall("DistributeSaveBlock"); }

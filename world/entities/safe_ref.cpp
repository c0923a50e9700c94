#include "world/entities/safe_ref.h"

#include "platform/call_record.h"

void InitSafeReferences() { plat::RecordCall("InitSafeReferences"); }

#include "world/models/panim_model_info.h"

#include "platform/call_record.h"

// Stand-in until prop Butes are built: records the call.
void CPAnimModelInfo::InitPropButes() { plat::RecordCall("CPAnimModelInfo::InitPropButes"); }

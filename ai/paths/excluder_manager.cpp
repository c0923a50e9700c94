#include "ai/paths/excluder_manager.h"

#include "platform/call_record.h"

void CExcluderManager::Load() { plat::RecordCall("CExcluderManager::Load"); }
void ReleaseExcluders() { plat::RecordCall("ReleaseExcluders"); }

#include "world/entities/object.h"

#include "platform/call_record.h"

void CObject::ProcessAll() { plat::RecordCall("CObject::ProcessAll"); }

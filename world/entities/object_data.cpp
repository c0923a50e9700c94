#include "world/entities/object_data.h"

#include "platform/call_record.h"

void CObjectData::Initialise(const char*) { plat::RecordCall("CObjectData::Initialise"); }

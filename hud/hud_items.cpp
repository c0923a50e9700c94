#include "hud/hud_items.h"

#include "platform/call_record.h"

void cHUDItems::Init() { plat::RecordCall("cHUDItems::Init"); }

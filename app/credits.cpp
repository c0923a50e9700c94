#include "app/credits.h"

#include "platform/call_record.h"

void RenderCreditLines() { plat::RecordCall("RenderCreditLines"); }

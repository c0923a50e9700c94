/*
 * Passes the function's own name to the platform's call record.
 */
#include "app/model_indices.h"

#include "platform/call_record.h"

void InitModelIndices() { plat::RecordCall("InitModelIndices"); }

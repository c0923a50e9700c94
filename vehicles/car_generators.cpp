/*
 * Neither function keeps any state; a call leaves just its name with plat::RecordCall.
 */
#include "vehicles/car_generators.h"

#include "platform/call_record.h"

void CCarGenerators::Update() { plat::RecordCall("CCarGenerators::Update"); }
void ResetCarGenerators() { plat::RecordCall("ResetCarGenerators"); }

/*
 * Records each update by name and does nothing more.
 */
#include "world/loading/leaf_effect_areas.h"

#include "platform/call_record.h"

void CLeafEffectAreas::Update() { plat::RecordCall("CLeafEffectAreas::Update"); }

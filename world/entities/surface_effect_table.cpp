#include "world/entities/surface_effect_table.h"

#include "platform/call_record.h"

void CSurfaceEffectTable::Load() { plat::RecordCall("CSurfaceEffectTable::Load"); }
void CSurfaceEffectTable::Release() { plat::RecordCall("CSurfaceEffectTable::Release"); }

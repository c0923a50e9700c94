#include "fx/effect_system.h"

#include "platform/call_record.h"

void EffectSystem::Create() { plat::RecordCall("EffectSystem::Create"); }
void EffectSystem::Shutdown() { plat::RecordCall("EffectSystem::Shutdown"); }

#include "fx/effect_manager.h"

#include "platform/call_record.h"

void EffectManager::Update() { plat::RecordCall("EffectManager::Update"); }
void EffectManager::Reset() { plat::RecordCall("EffectManager::Reset"); }
void EffectManager::Render(EffectPass) { plat::RecordCall("EffectManager::Render"); }

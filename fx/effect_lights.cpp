/*
 * Keeps a small set of lights shining and copies them into the frame's point-light list. A light's
 * Update joins or leaves the manager as its effect's detail crosses the definition's minimum, and
 * UpdateAll later has each active light evaluate its colour and append itself. Lights that are
 * intensity only bypass the manager and just store a number. A light and the manager refer to each
 * other through the slot in slotWord, which has to change whenever the light moves in the array.
 */
#include "fx/effect_lights.h"

#include "fx/effect_definition.h"

EffectLightManager g_effectLightManager;
EffectPointLights g_effectPointLights;

namespace {
int Importance(const LightPrimitive* light) {
  return light->owner && light->owner->definition ? light->owner->definition->Importance() : 0;
}
float Detail(const LightPrimitive* light) { return light->owner ? light->owner->detail : 0.0f; }
}  // namespace

void EffectLightManager::Add(LightPrimitive* light) {
  if (!light || light->Active()) return;
  if (count_ < kSlots) {
    light->slotWord = static_cast<uint16_t>((light->slotWord & ~0x7F) | count_);
    light->lightFlags |= 1;
    active_[count_++] = light;
    return;
  }
  // All slots are taken, so the least important light is sought, with lower detail breaking ties.
  int weakest = 0;
  for (int i = 1; i < count_; ++i) {
    const int a = Importance(active_[i]), b = Importance(active_[weakest]);
    if (a < b || (a == b && Detail(active_[i]) < Detail(active_[weakest]))) weakest = i;
  }
  const int mine = Importance(light), theirs = Importance(active_[weakest]);
  // The newcomer must be strictly better. On a full tie the light already shining stays, so equal
  // lights do not keep displacing each other.
  if (mine < theirs || (mine == theirs && !(Detail(light) > Detail(active_[weakest])))) return;
  Remove(active_[weakest]);
  light->slotWord = static_cast<uint16_t>((light->slotWord & ~0x7F) | count_);
  light->lightFlags |= 1;
  active_[count_++] = light;
}

void EffectLightManager::Remove(LightPrimitive* light) {
  if (!light || !light->Active()) return;
  const int slot = light->Slot();
  // The active bit is set but the slot does not hold this light, as after the manager's Reset, so
  // only the bit is cleared.
  if (slot >= count_ || active_[slot] != light) {
    light->lightFlags &= static_cast<uint8_t>(~1);
    return;
  }
  // The last light fills the hole to keep the array dense: removing slot 1 of 4 moves slot 3 into
  // 1.
  LightPrimitive* last = active_[count_ - 1];
  active_[slot] = last;
  last->slotWord = static_cast<uint16_t>((last->slotWord & ~0x7F) | slot);
  active_[--count_] = nullptr;
  light->lightFlags &= static_cast<uint8_t>(~1);
}

void EffectLightManager::UpdateAll() {
  g_effectPointLights.Clear();
  for (int i = 0; i < count_; ++i) active_[i]->Apply();
}

void EffectLightManager::Reset() {
  for (LightPrimitive*& l : active_) l = nullptr;
  count_ = 0;
}

void EffectPointLights::AddLight(const EffectPointLight& light) {
  // Lights past the capacity are dropped.
  if (count_ < kCapacity) lights_[count_++] = light;
}

bool LightPrimitive::Start(const LightDefinition* def) {
  definition = def;
  intensity = 0;
  slotWord = 0;
  lightFlags = 0;
  // The flags are cleared above because a failure here leads to End, which reads them.
  if (!value_over_time::Instantiate(&colour, def->colour)) return false;
  EffectPrimitive::Start();
  return true;
}

void LightPrimitive::Update() {
  const LightDefinition* def = Definition();
  const float detail = owner ? owner->detail : 0.0f;
  if (def->minimumDetail <= detail) {
    if (IntensityOnly()) {
      float rgb[3] = {};
      value_over_time::Evaluate(&colour, rgb, start.Elapsed() - def->StartTime);
      // Only the first channel counts: 0.5 gives 127.
      intensity = static_cast<int32_t>(255.0f * rgb[0]);
    } else {
      g_effectLightManager.Add(this);
    }
  } else if (IntensityOnly()) {
    intensity = 0;
  } else {
    g_effectLightManager.Remove(this);
  }
}

void LightPrimitive::End() {
  // Leaves the manager first, since the record goes back to its pool after End and the manager
  // would keep a stale pointer.
  if (!IntensityOnly()) g_effectLightManager.Remove(this);
  Finish();
  value_over_time::Release(&colour);
}

void LightPrimitive::Apply() {
  float rgb[3] = {};
  value_over_time::Evaluate(&colour, rgb, start.Elapsed() - Definition()->StartTime);
  EffectPointLight light;
  light.kind = 0;
  light.position = owner ? owner->placement.translation : CVector();
  light.direction = CVector(0.0f, 0.0f, 1.0f);
  light.range = Definition()->radius;
  light.red = rgb[0];
  light.green = rgb[1];
  light.blue = rgb[2];
  g_effectPointLights.AddLight(light);
}

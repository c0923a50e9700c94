#pragma once
// Effect lights: the light primitives of running effects, and the manager
// that keeps at most five of them shining, preferring the most important
// effects and then the nearest (highest detail). Once a frame the manager
// hands every active light to the frame's point-light list.
#include <cstdint>

#include "app/core/vector.h"
#include "fx/effect_manager.h"
#include "fx/interpolator.h"

struct LightPrimitive : EffectPrimitive {
  ValueOverTime colour = 0;
  int32_t intensity = 0;
  uint16_t slotWord = 0;   // low seven bits: the manager's slot
  uint8_t lightFlags = 0;  // bit 0: active

  const LightDefinition* Definition() const {
    return static_cast<const LightDefinition*>(definition);
  }
  bool Active() const { return (lightFlags & 1) != 0; }
  int Slot() const { return slotWord & 0x7F; }
  bool IntensityOnly() const { return (Definition()->flags & 1) != 0; }

  bool Start(const LightDefinition* def);
  void Update();
  void End();
  // Adds the light to the frame's point lights at its effect's position.
  void Apply();
};

// One light of the frame's point-light list.
struct EffectPointLight {
  int32_t kind = 0;  // 0 point
  CVector position;
  CVector direction;
  float range = 0.0f;
  float red = 0.0f, green = 0.0f, blue = 0.0f;
  int32_t fog = 0, shadow = 0;
};

class EffectLightManager {
 public:
  static constexpr int kSlots = 5;
  virtual ~EffectLightManager() = default;

  void Add(LightPrimitive* light);
  void Remove(LightPrimitive* light);
  // Every active light, in slot order, applies itself; the frame's list is
  // begun afresh first.
  void UpdateAll();
  int32_t Count() const { return count_; }
  LightPrimitive* At(int slot) const {
    return slot >= 0 && slot < count_ ? active_[slot] : nullptr;
  }
  void Reset();

 private:
  LightPrimitive* active_[kSlots] = {};
  int32_t count_ = 0;
};

extern EffectLightManager g_effectLightManager;

// The frame's point lights from effects (at most 32 are kept).
class EffectPointLights {
 public:
  static constexpr int kCapacity = 32;
  void Clear() { count_ = 0; }
  void AddLight(const EffectPointLight& light);
  int32_t Count() const { return count_; }
  const EffectPointLight& At(int i) const { return lights_[i]; }

 private:
  EffectPointLight lights_[kCapacity];
  int32_t count_ = 0;
};

extern EffectPointLights g_effectPointLights;

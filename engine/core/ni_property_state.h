#pragma once
// The render state gathered from a scene object's ancestors: one property per
// kind, and the dynamic effects that reach it.
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_property.h"

class NiPropertyState : public NiRefObject {
 public:
  // Each slot holds the engine's default property of its kind.
  NiPropertyState();
  NiPropertyState(const NiPropertyState& other);
  // Puts every slot back to its kind's default property, in slot order.
  void Reset();
  // Empties every slot (a state filled only from what a file links).
  void Clear();
  NiPropertyState& operator=(const NiPropertyState&) = delete;

  // Stores the property in its kind's slot; the kind, or 0 for null.
  int32_t SetProperty(NiProperty* property);
  NiProperty* operator[](int32_t type) const {
    return type >= 0 && type < NiProperty::MAX_TYPES ? m_aspProps[type].Get() : nullptr;
  }
  // Default property per kind, held by the engine (null removes it).
  static void SetDefaultProperty(int32_t type, NiProperty* property);
  static NiProperty* GetDefaultProperty(int32_t type);
  // One instance of each property class as constructed (library start-up).
  static void CreateDefaults();
  static void ReleaseDefaults();

 private:
  NiPointer<NiProperty> m_aspProps[NiProperty::MAX_TYPES];
};
using NiPropertyStatePtr = NiPointer<NiPropertyState>;

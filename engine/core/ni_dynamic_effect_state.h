// Stands in for the dynamic-effect state until lights and texture effects
// are built: an empty shared record that the effect passes hand down.
#pragma once
#include "engine/core/ni_ref_object.h"

class NiDynamicEffectState : public NiRefObject {
 public:
  NiDynamicEffectState() = default;
  bool HasTextureEffects() const { return false; }
};
using NiDynamicEffectStatePtr = NiPointer<NiDynamicEffectState>;

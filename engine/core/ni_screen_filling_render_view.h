#pragma once
// A render view whose only geometry is one quad over the whole screen in
// normalised coordinates; a click holding it draws that quad with whatever
// properties and material it was given (post-processing passes such as the
// variance shadow-map blur). All views share one quad data object.
#include <cstdint>
#include <vector>

#include "engine/core/ni_render_frame.h"
#include "engine/core/ni_screen_elements.h"

class NiDynamicEffect;
class NiDynamicEffectState;
class NiProperty;

class NiScreenFillingRenderView : public NiRenderView {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  NiScreenFillingRenderView();
  ~NiScreenFillingRenderView() override;

  // Draws in screen space, and only inside a frame that has a target.
  void SetCameraData(const NiRect& viewport) override;
  // Takes effect at the next gathering.
  void AttachProperty(NiProperty* property);
  // The effects that light the quad; they too take effect at the next gathering.
  void AttachEffect(NiDynamicEffect* effect);
  void DetachEffect(NiDynamicEffect* effect);
  NiScreenElements* GetScreenFillingQuad() const { return m_spQuad; }

  // The data the live views share (null when none lives).
  static NiScreenElementsData* GetSharedData();

 protected:
  void CalculatePVGeometry() override;

 private:
  NiScreenElementsPtr m_spQuad;
  std::vector<NiPointer<NiDynamicEffect>> m_kEffects;
  NiPointer<NiDynamicEffectState> m_spEffectState;
  bool m_bPropertiesChanged = false;
  bool m_bEffectsChanged = false;
};
using NiScreenFillingRenderViewPtr = NiPointer<NiScreenFillingRenderView>;

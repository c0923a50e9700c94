#pragma once
// A light that shines along one world-space direction: the world image of
// its model x axis, taken at every world update.
#include "engine/core/ni_dynamic_effect.h"

class NiDirectionalLight : public NiLight {
  NiDeclareRTTI;

 public:
  NiDirectionalLight() { m_ucEffectType = DIR_LIGHT; }
  static NiObject* CreateObject() { return new NiDirectionalLight; }
  // Not in scene files: (1, 0, 0) until the first world update.
  const NiPoint3& GetWorldDirection() const { return m_kWorldDir; }

  void UpdateWorldData() override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  NiPoint3 m_kWorldDir{1.0f, 0.0f, 0.0f};
};

/*
 * Keeps the smooth setting in bit 0 of a 16-bit flags word that starts at 1, so a new property is
 * smooth.
 */
#pragma once
// Flat or smooth shading for the objects below it.
#include <cstdint>

#include "engine/core/ni_property.h"

class NiShadeProperty : public NiProperty {
  NiDeclareRTTI;

 public:
  NiShadeProperty() = default;
  static NiObject* CreateObject();

  bool GetSmooth() const { return (m_usFlags & 1) != 0; }
  // The other bits are carried through unchanged: clearing smooth on 3 leaves 2, and setting it
  // again gives 3.
  void SetSmooth(bool smooth) { m_usFlags = uint16_t((m_usFlags & ~1u) | (smooth ? 1u : 0u)); }
  uint16_t GetFlags() const { return m_usFlags; }

  int32_t Type() const override { return SHADE; }
  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  uint16_t m_usFlags = 1;
};
using NiShadePropertyPtr = NiPointer<NiShadeProperty>;

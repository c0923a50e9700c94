#pragma once
// The small render-state properties: three that carry one on/off flag in
// bit 0 of a 16-bit word (the other bits are kept but mean nothing) and the
// renderer-specific property, which holds nothing of its own.
#include <cstdint>

#include "engine/core/ni_property.h"

// The word the one-flag properties share, its streaming and its equality
// (bit 0 alone). Not a class of the engine's own tree: each property below
// names `NiProperty` as its parent.
class NiOneFlagProperty : public NiProperty {
 public:
  uint16_t GetFlags() const { return m_usFlags; }
  void SetFlags(uint16_t flags) { m_usFlags = flags; }

  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;

 protected:
  NiOneFlagProperty() = default;
  bool Bit() const { return (m_usFlags & 1) != 0; }
  void SetBit(bool on) { m_usFlags = uint16_t((m_usFlags & ~1u) | (on ? 1u : 0u)); }
  NiObject* FinishClone(NiOneFlagProperty* clone, NiCloningContext& context);
  void Describe(NiViewerStringsArray* strings, const char* header, const char* field) const;

 private:
  uint16_t m_usFlags = 0;
};

#define NI_ONE_FLAG_PROPERTY(cls, getter, setter, type)                       \
  class cls : public NiOneFlagProperty {                                      \
    NiDeclareRTTI;                                                            \
                                                                              \
   public:                                                                    \
    cls() = default;                                                          \
    static NiObject* CreateObject();                                          \
                                                                              \
    bool getter() const { return Bit(); }                                     \
    void setter(bool on) { SetBit(on); }                                      \
                                                                              \
    int32_t Type() const override { return type; }                            \
    NiObject* CreateClone(NiCloningContext& context) override;                \
    void AddDescriptionStrings(NiViewerStringsArray* strings) const override; \
  };
NI_ONE_FLAG_PROPERTY(NiDitherProperty, GetDither, SetDither, DITHER)
NI_ONE_FLAG_PROPERTY(NiSpecularProperty, GetSpecular, SetSpecular, SPECULAR)
NI_ONE_FLAG_PROPERTY(NiWireframeProperty, GetWireframe, SetWireframe, WIREFRAME)
#undef NI_ONE_FLAG_PROPERTY

class NiRendererSpecificProperty : public NiProperty {
  NiDeclareRTTI;

 public:
  NiRendererSpecificProperty() = default;
  static NiObject* CreateObject();

  int32_t Type() const override { return REND_SPEC; }
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
};

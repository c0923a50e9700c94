#pragma once
// The small render-state properties: three that carry one on/off flag in
// bit 0 of a 16-bit word (the other bits are kept but mean nothing) and the
// renderer-specific property, which holds nothing of its own.
#include <cstdint>

#include "engine/core/ni_property.h"

class NiDitherProperty : public NiProperty {
  NiDeclareRTTI;

 public:
  NiDitherProperty() = default;
  static NiObject* CreateObject();

  bool GetDither() const { return (m_usFlags & 1) != 0; }
  void SetDither(bool on) { m_usFlags = uint16_t((m_usFlags & ~1u) | (on ? 1u : 0u)); }
  uint16_t GetFlags() const { return m_usFlags; }
  void SetFlags(uint16_t flags) { m_usFlags = flags; }

  int32_t Type() const override { return DITHER; }
  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  uint16_t m_usFlags = 0;
};

class NiSpecularProperty : public NiProperty {
  NiDeclareRTTI;

 public:
  NiSpecularProperty() = default;
  static NiObject* CreateObject();

  bool GetSpecular() const { return (m_usFlags & 1) != 0; }
  void SetSpecular(bool on) { m_usFlags = uint16_t((m_usFlags & ~1u) | (on ? 1u : 0u)); }
  uint16_t GetFlags() const { return m_usFlags; }
  void SetFlags(uint16_t flags) { m_usFlags = flags; }

  int32_t Type() const override { return SPECULAR; }
  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  uint16_t m_usFlags = 0;
};

class NiWireframeProperty : public NiProperty {
  NiDeclareRTTI;

 public:
  NiWireframeProperty() = default;
  static NiObject* CreateObject();

  bool GetWireframe() const { return (m_usFlags & 1) != 0; }
  void SetWireframe(bool on) { m_usFlags = uint16_t((m_usFlags & ~1u) | (on ? 1u : 0u)); }
  uint16_t GetFlags() const { return m_usFlags; }
  void SetFlags(uint16_t flags) { m_usFlags = flags; }

  int32_t Type() const override { return WIREFRAME; }
  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  uint16_t m_usFlags = 0;
};

class NiRendererSpecificProperty : public NiProperty {
  NiDeclareRTTI;

 public:
  NiRendererSpecificProperty() = default;
  static NiObject* CreateObject();

  int32_t Type() const override { return REND_SPEC; }
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
};

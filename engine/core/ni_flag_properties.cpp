#include "engine/core/ni_flag_properties.h"

#include "engine/core/ni_stream.h"

NiImplementRTTI(NiDitherProperty, NiProperty);

NiObject* NiDitherProperty::CreateObject() { return new NiDitherProperty; }

NiObject* NiDitherProperty::CreateClone(NiCloningContext& context) {
  auto* clone = new NiDitherProperty;
  CopyMembers(clone, context);
  clone->m_usFlags = m_usFlags;
  return clone;
}

void NiDitherProperty::LoadFromStream(NiStream& stream) {
  NiProperty::LoadFromStream(stream);
  stream.LoadValue(m_usFlags);
}

void NiDitherProperty::SaveToStream(NiStream& stream) {
  NiProperty::SaveToStream(stream);
  stream.SaveValue(m_usFlags);
}

bool NiDitherProperty::IsEqualTo(const NiObject* other) const {
  if (!NiProperty::IsEqualTo(other)) return false;
  return ((static_cast<const NiDitherProperty*>(other)->m_usFlags ^ m_usFlags) & 1) == 0;
}

void NiDitherProperty::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiProperty::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiDitherProperty"));
  strings->Add(NiMakeViewerBool("m_bDither", GetDither()));
}

NiImplementRTTI(NiSpecularProperty, NiProperty);

NiObject* NiSpecularProperty::CreateObject() { return new NiSpecularProperty; }

NiObject* NiSpecularProperty::CreateClone(NiCloningContext& context) {
  auto* clone = new NiSpecularProperty;
  CopyMembers(clone, context);
  clone->m_usFlags = m_usFlags;
  return clone;
}

void NiSpecularProperty::LoadFromStream(NiStream& stream) {
  NiProperty::LoadFromStream(stream);
  stream.LoadValue(m_usFlags);
}

void NiSpecularProperty::SaveToStream(NiStream& stream) {
  NiProperty::SaveToStream(stream);
  stream.SaveValue(m_usFlags);
}

bool NiSpecularProperty::IsEqualTo(const NiObject* other) const {
  if (!NiProperty::IsEqualTo(other)) return false;
  return ((static_cast<const NiSpecularProperty*>(other)->m_usFlags ^ m_usFlags) & 1) == 0;
}

void NiSpecularProperty::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiProperty::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiSpecularProperty"));
  strings->Add(NiMakeViewerBool("m_bSpec", GetSpecular()));
}

NiImplementRTTI(NiWireframeProperty, NiProperty);

NiObject* NiWireframeProperty::CreateObject() { return new NiWireframeProperty; }

NiObject* NiWireframeProperty::CreateClone(NiCloningContext& context) {
  auto* clone = new NiWireframeProperty;
  CopyMembers(clone, context);
  clone->m_usFlags = m_usFlags;
  return clone;
}

void NiWireframeProperty::LoadFromStream(NiStream& stream) {
  NiProperty::LoadFromStream(stream);
  stream.LoadValue(m_usFlags);
}

void NiWireframeProperty::SaveToStream(NiStream& stream) {
  NiProperty::SaveToStream(stream);
  stream.SaveValue(m_usFlags);
}

bool NiWireframeProperty::IsEqualTo(const NiObject* other) const {
  if (!NiProperty::IsEqualTo(other)) return false;
  return ((static_cast<const NiWireframeProperty*>(other)->m_usFlags ^ m_usFlags) & 1) == 0;
}

void NiWireframeProperty::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiProperty::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiWireframeProperty"));
  strings->Add(NiMakeViewerBool("m_bWireframe", GetWireframe()));
}

NiImplementRTTI(NiRendererSpecificProperty, NiProperty);

NiObject* NiRendererSpecificProperty::CreateObject() { return new NiRendererSpecificProperty; }

NiObject* NiRendererSpecificProperty::CreateClone(NiCloningContext& context) {
  auto* clone = new NiRendererSpecificProperty;
  CopyMembers(clone, context);
  return clone;
}

void NiRendererSpecificProperty::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiProperty::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiRendererSpecificProperty"));
}

/*
 * Copies, loads and saves the shading flags as one whole 16-bit value, while comparison and the
 * smooth setting look at bit 0 alone.
 */
#include "engine/core/ni_shade_property.h"

#include "engine/core/ni_stream.h"

NiImplementRTTI(NiShadeProperty, NiProperty);

NiObject* NiShadeProperty::CreateObject() { return new NiShadeProperty; }

NiObject* NiShadeProperty::CreateClone(NiCloningContext& context) {
  auto* clone = new NiShadeProperty;
  CopyMembers(clone, context);
  clone->m_usFlags = m_usFlags;
  return clone;
}

void NiShadeProperty::LoadFromStream(NiStream& stream) {
  NiProperty::LoadFromStream(stream);
  stream.LoadValue(m_usFlags);
}

void NiShadeProperty::SaveToStream(NiStream& stream) {
  NiProperty::SaveToStream(stream);
  stream.SaveValue(m_usFlags);
}

bool NiShadeProperty::IsEqualTo(const NiObject* other) const {
  if (!NiProperty::IsEqualTo(other)) return false;
  // XOR leaves the differing bits and the mask keeps bit 0: flags 3 and 1 give 2, masked to 0, so
  // they count as equal.
  return ((static_cast<const NiShadeProperty*>(other)->m_usFlags ^ m_usFlags) & 1) == 0;
}

void NiShadeProperty::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiProperty::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiShadeProperty"));
  strings->Add(NiMakeViewerBool("m_bSmooth", GetSmooth()));
}

/*
 * Implements the one-flag properties and the renderer-specific property. The shared base streams,
 * compares and copies the 16-bit word, and a macro stamps out what must name the concrete class:
 * its RTTI, factory, clone and description.
 */
#include "engine/core/ni_flag_properties.h"

#include "engine/core/ni_stream.h"

void NiOneFlagProperty::LoadFromStream(NiStream& stream) {
  NiProperty::LoadFromStream(stream);
  stream.LoadValue(m_usFlags);
}

void NiOneFlagProperty::SaveToStream(NiStream& stream) {
  NiProperty::SaveToStream(stream);
  stream.SaveValue(m_usFlags);
}

// Only bit 0 decides: words 3 and 1 are equal, since 3 ^ 1 = 2 leaves bit 0 clear. The parent's
// check comes first, as the cast relies on it.
bool NiOneFlagProperty::IsEqualTo(const NiObject* other) const {
  if (!NiProperty::IsEqualTo(other)) return false;
  return ((static_cast<const NiOneFlagProperty*>(other)->m_usFlags ^ m_usFlags) & 1) == 0;
}

// Takes an object the caller has already built as the right class, and copies the whole word,
// including the bits that equality ignores.
NiObject* NiOneFlagProperty::FinishClone(NiOneFlagProperty* clone, NiCloningContext& context) {
  CopyMembers(clone, context);
  clone->m_usFlags = m_usFlags;
  return clone;
}

void NiOneFlagProperty::Describe(NiViewerStringsArray* strings, const char* header,
                                 const char* field) const {
  NiProperty::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader(header));
  strings->Add(NiMakeViewerBool(field, Bit()));
}

// The RTTI parent is NiProperty, so NiOneFlagProperty doesn't appear in the runtime class chain.
// #cls turns the class name into the description header.
#define NI_ONE_FLAG_PROPERTY_BODY(cls, field)                                                     \
  NiImplementRTTI(cls, NiProperty);                                                               \
  NiObject* cls::CreateObject() { return new cls; }                                               \
  NiObject* cls::CreateClone(NiCloningContext& context) { return FinishClone(new cls, context); } \
  void cls::AddDescriptionStrings(NiViewerStringsArray* strings) const {                          \
    Describe(strings, #cls, field);                                                               \
  }
NI_ONE_FLAG_PROPERTY_BODY(NiDitherProperty, "m_bDither")
NI_ONE_FLAG_PROPERTY_BODY(NiSpecularProperty, "m_bSpec")
NI_ONE_FLAG_PROPERTY_BODY(NiWireframeProperty, "m_bWireframe")
#undef NI_ONE_FLAG_PROPERTY_BODY

NiImplementRTTI(NiRendererSpecificProperty, NiProperty);

NiObject* NiRendererSpecificProperty::CreateObject() { return new NiRendererSpecificProperty; }

// There is no state of its own to copy, so the parent's members are the whole clone.
NiObject* NiRendererSpecificProperty::CreateClone(NiCloningContext& context) {
  auto* clone = new NiRendererSpecificProperty;
  CopyMembers(clone, context);
  return clone;
}

void NiRendererSpecificProperty::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiProperty::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiRendererSpecificProperty"));
}

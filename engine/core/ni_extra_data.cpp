/*
 * Implements copying, streaming, comparison and description for a named value and its boolean
 * kind. Each step runs the parent's version first and then handles its own member, so a stream
 * holds the base data, the name and then the boolean. Loading must read in the same order as
 * saving writes.
 */
#include "engine/core/ni_extra_data.h"

#include "engine/core/ni_stream.h"

NiImplementRTTI(NiExtraData, NiObject);
NiImplementRTTI(NiBooleanExtraData, NiExtraData);

NiObject* NiExtraData::CreateObject() { return new NiExtraData; }

void NiExtraData::CopyMembers(NiExtraData* clone, NiCloningContext& context) {
  NiObject::CopyMembers(clone, context);
  clone->m_kName = m_kName;
}

NiObject* NiExtraData::CreateClone(NiCloningContext& context) {
  auto* clone = new NiExtraData;
  CopyMembers(clone, context);
  return clone;
}

void NiExtraData::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  stream.LoadFixedString(m_kName);
}

// The name is registered only when the base accepts the object; a false result is passed on
// unchanged.
bool NiExtraData::RegisterForSave(NiStream& stream) {
  if (!NiObject::RegisterForSave(stream)) return false;
  stream.RegisterFixedString(m_kName);
  return true;
}

void NiExtraData::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  stream.SaveFixedString(m_kName);
}

bool NiExtraData::IsEqualTo(const NiObject* other) const {
  if (!NiObject::IsEqualTo(other)) return false;
  // Names are pooled, so this compares handles and not characters.
  return static_cast<const NiExtraData*>(other)->m_kName == m_kName;
}

void NiExtraData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  strings->Add(NiMakeViewerHeader("NiExtraData"));
  strings->Add(NiMakeViewerText("m_pcName", m_kName));
}

NiObject* NiBooleanExtraData::CreateObject() { return new NiBooleanExtraData; }

// Builds the derived type itself, because the parent's CreateClone would make a plain NiExtraData.
// The value goes in through the constructor and CopyMembers adds the name.
NiObject* NiBooleanExtraData::CreateClone(NiCloningContext& context) {
  auto* clone = new NiBooleanExtraData(m_bValue);
  CopyMembers(clone, context);
  return clone;
}

void NiBooleanExtraData::LoadFromStream(NiStream& stream) {
  NiExtraData::LoadFromStream(stream);
  m_bValue = stream.LoadBool();
}

void NiBooleanExtraData::SaveToStream(NiStream& stream) {
  NiExtraData::SaveToStream(stream);
  stream.SaveBool(m_bValue);
}

bool NiBooleanExtraData::IsEqualTo(const NiObject* other) const {
  // Requires exactly this class, which also makes the cast below valid.
  if (!other || other->GetClassRecord() != &ms_RTTI) return false;
  return static_cast<const NiBooleanExtraData*>(other)->m_bValue == m_bValue;
}

void NiBooleanExtraData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiExtraData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiBooleanExtraData"));
  strings->Add(NiMakeViewerBool("m_bValue", m_bValue));
}

/*
 * Implements three kinds of extra data that are cloned, streamed, compared and described in the
 * same pattern: the base class part goes first, then the object's own values. The two string kinds
 * hand their texts to a shared list type, which owns an array of separately allocated copies.
 * Loading and saving must visit the fields in the same order, since the stream carries no field
 * names here. Cloning copies the texts, so original and clone can be changed or destroyed
 * independently.
 */
#include "engine/core/ni_strings_extra_data.h"

#include <cstring>

#include "engine/core/ni_stream.h"

NiImplementRTTI(NiVectorExtraData, NiExtraData);
NiImplementRTTI(NiStringsExtraData, NiExtraData);
NiImplementRTTI(NiSwitchStringExtraData, NiExtraData);

// --- The string list --------------------------------------------------------------

void NiStringList::Free() {
  // The texts go before the array, because the array holds the only pointers to them.
  for (uint32_t i = 0; i < m_uiSize; ++i) NiMemFree(m_ppcValue[i]);
  NiMemFree(m_ppcValue);
  // Clearing both fields lets Free run again, as it does from the destructor or before a refill,
  // without releasing anything twice.
  m_ppcValue = nullptr;
  m_uiSize = 0;
}

namespace {
char* CopyText(const char* text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text);
  // The extra byte holds the terminator, which the memcpy below brings along: "abc" has length 3
  // and takes 4 bytes.
  auto* copy = static_cast<char*>(NiMemAlloc(n + 1));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}
}  // namespace

void NiStringList::Set(uint32_t count, const char* const* values) {
  // The old texts are gone before the new ones are read, so values must not point into this same
  // list.
  Free();
  if (!count || !values) return;
  m_ppcValue = static_cast<char**>(NiMemAlloc(sizeof(char*) * size_t(count)));
  if (!m_ppcValue) return;
  // The size is set only once the array exists. Get relies on this: it checks the index against
  // the size and then reads the array with no null test.
  m_uiSize = count;
  for (uint32_t i = 0; i < count; ++i) m_ppcValue[i] = CopyText(values[i]);
}

bool NiStringList::Equals(const NiStringList& other) const {
  if (m_uiSize != other.m_uiSize) return false;
  // With equal sizes, two missing arrays match, and a missing one never matches a present one.
  if (!m_ppcValue || !other.m_ppcValue) return !m_ppcValue == !other.m_ppcValue;
  for (uint32_t i = 0; i < m_uiSize; ++i) {
    const char *a = m_ppcValue[i], *b = other.m_ppcValue[i];
    // A null entry equals only another null entry; it differs from an empty text.
    if (!a || !b) {
      if (a != b) return false;
    } else if (std::strcmp(a, b) != 0) {
      return false;
    }
  }
  return true;
}

void NiStringList::Describe(NiViewerStringsArray* strings) const {
  strings->Add(NiMakeViewerUInt("m_uiSize", m_uiSize));
  for (uint32_t i = 0; i < m_uiSize; ++i)
    strings->Add(NiMakeViewerText("m_ppcValue[i]", m_ppcValue ? m_ppcValue[i] : nullptr));
}

void NiStringList::Load(NiStream& stream) {
  Free();
  uint32_t count = 0;
  stream.LoadValue(count);
  // Every entry takes at least its length word.
  if (!count || !stream.CheckCount(count, 4)) return;
  m_ppcValue = static_cast<char**>(NiMemAlloc(sizeof(char*) * size_t(count)));
  if (!m_ppcValue) {
    stream.MarkCorrupt("no memory for a string list");
    return;
  }
  m_uiSize = count;
  // Every slot is nulled before any text is read, because the loop below can return early and Free
  // will later walk all the slots.
  for (uint32_t i = 0; i < count; ++i) m_ppcValue[i] = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t length = 0;
    stream.LoadValue(length);
    // A length of 0 or less has no characters to read, so the slot stays null and the next length
    // follows at once.
    if (length < 1) continue;
    if (!stream.CheckCount(uint32_t(length), 1)) return;
    // The stream holds no terminator, so room is made for one: length 3 allocates 4 bytes and
    // text[3] becomes 0.
    char* text = static_cast<char*>(NiMemAlloc(size_t(length) + 1));
    if (!text) return;
    stream.LoadValues(text, uint32_t(length));
    text[length] = 0;
    m_ppcValue[i] = text;
  }
}

void NiStringList::Save(NiStream& stream) const {
  stream.SaveValue(m_uiSize);
  for (uint32_t i = 0; i < m_uiSize; ++i) stream.SaveCString(m_ppcValue ? m_ppcValue[i] : nullptr);
}

// --- Vector -----------------------------------------------------------------------

void NiVectorExtraData::SetValue(float x, float y, float z, float w) {
  m_afVector[0] = x;
  m_afVector[1] = y;
  m_afVector[2] = z;
  m_afVector[3] = w;
}

NiObject* NiVectorExtraData::CreateClone(NiCloningContext& context) {
  auto* clone = new NiVectorExtraData(m_afVector[0], m_afVector[1], m_afVector[2], m_afVector[3]);
  CopyMembers(clone, context);
  return clone;
}

void NiVectorExtraData::LoadFromStream(NiStream& stream) {
  NiExtraData::LoadFromStream(stream);
  stream.LoadValues(m_afVector, 4);
}

void NiVectorExtraData::SaveToStream(NiStream& stream) {
  NiExtraData::SaveToStream(stream);
  stream.SaveValues(m_afVector, 4);
}

bool NiVectorExtraData::IsEqualTo(const NiObject* other) const {
  // Names are not compared.
  if (!other || other->GetClassRecord() != &ms_RTTI) return false;
  // The cast is valid because the class record matched exactly; an object of a derived class with
  // its own record has already been refused.
  const auto* o = static_cast<const NiVectorExtraData*>(other);
  for (int i = 0; i < 4; ++i)
    if (!(m_afVector[i] == o->m_afVector[i])) return false;
  return true;
}

void NiVectorExtraData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiExtraData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiVectorExtraData"));
  strings->Add(NiMakeViewerFormatted("Vector = (%5.3f,%5.3f,%5.3f,%5.3f)", double(m_afVector[0]),
                                     double(m_afVector[1]), double(m_afVector[2]),
                                     double(m_afVector[3])));
}

// --- Strings ----------------------------------------------------------------------

NiObject* NiStringsExtraData::CreateClone(NiCloningContext& context) {
  auto* clone = new NiStringsExtraData;
  CopyMembers(clone, context);
  // Set duplicates each text, so each list frees only its own memory.
  clone->m_kList.Set(m_kList.m_uiSize, m_kList.m_ppcValue);
  return clone;
}

void NiStringsExtraData::LoadFromStream(NiStream& stream) {
  NiExtraData::LoadFromStream(stream);
  m_kList.Load(stream);
}

void NiStringsExtraData::SaveToStream(NiStream& stream) {
  NiExtraData::SaveToStream(stream);
  m_kList.Save(stream);
}

bool NiStringsExtraData::IsEqualTo(const NiObject* other) const {
  if (!other || other->GetClassRecord() != &ms_RTTI) return false;
  return m_kList.Equals(static_cast<const NiStringsExtraData*>(other)->m_kList);
}

void NiStringsExtraData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiExtraData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiStringsExtraData"));
  m_kList.Describe(strings);
}

// --- Switch string ----------------------------------------------------------------

NiObject* NiSwitchStringExtraData::CreateClone(NiCloningContext& context) {
  auto* clone = new NiSwitchStringExtraData;
  CopyMembers(clone, context);
  clone->m_kList.Set(m_kList.m_uiSize, m_kList.m_ppcValue);
  // Cloning, unlike loading, keeps only an index that names a string.
  const bool inRange = m_iIndex >= 0 && uint32_t(m_iIndex) < clone->m_kList.m_uiSize;
  // The test uses the clone's own size. With three texts, index 2 is kept and index 3 becomes -1;
  // if the clone's array could not be allocated, its size is 0 and any index becomes -1.
  clone->m_iIndex = inRange ? m_iIndex : -1;
  return clone;
}

void NiSwitchStringExtraData::LoadFromStream(NiStream& stream) {
  NiExtraData::LoadFromStream(stream);
  m_kList.Load(stream);
  // The index comes after the list, matching the order in SaveToStream.
  stream.LoadValue(m_iIndex);
}

void NiSwitchStringExtraData::SaveToStream(NiStream& stream) {
  NiExtraData::SaveToStream(stream);
  m_kList.Save(stream);
  stream.SaveValue(m_iIndex);
}

bool NiSwitchStringExtraData::IsEqualTo(const NiObject* other) const {
  if (!other || other->GetClassRecord() != &ms_RTTI) return false;
  const auto* o = static_cast<const NiSwitchStringExtraData*>(other);
  return m_iIndex == o->m_iIndex && m_kList.Equals(o->m_kList);
}

void NiSwitchStringExtraData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiExtraData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiSwitchStringExtraData"));
  m_kList.Describe(strings);
  strings->Add(NiMakeViewerInt("m_iIndex", m_iIndex));
}

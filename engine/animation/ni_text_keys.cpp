/*
 * Stores timed texts and a shared string buffer, and moves both to and from streams.
 * NiTextKeyExtraData owns an array of keys, each a time and a text, and replaces it only as a
 * whole through ReplaceKeys, which loading and cloning both use. NiStringPalette keeps many
 * strings in one block, and callers reach them by byte offset. NiRegisterTextKeyLoaders has to run
 * before a stream can create either class.
 */
#include "engine/animation/ni_text_keys.h"

#include <cstring>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"

NiImplementRTTI(NiTextKeyExtraData, NiExtraData);
NiImplementRTTI(NiStringPalette, NiObject);

// --- Text keys ---

NiTextKeyExtraData::~NiTextKeyExtraData() { delete[] m_pkKeys; }

NiObject* NiTextKeyExtraData::CreateObject() { return new NiTextKeyExtraData; }

// Takes over the array, which must come from new[] and must not be the one already held, since
// that is deleted first.
void NiTextKeyExtraData::ReplaceKeys(NiTextKey* keys, uint32_t count) {
  delete[] m_pkKeys;
  m_pkKeys = count ? keys : nullptr;
  // With a count of zero nothing is kept, so the passed array is freed here. The pointer is
  // therefore null whenever the count is zero.
  if (!count) delete[] keys;
  m_uiNumKeys = count;
}

NiObject* NiTextKeyExtraData::CreateClone(NiCloningContext& context) {
  auto* clone = new NiTextKeyExtraData;
  CopyMembers(clone, context);
  if (m_uiNumKeys) {
    // The clone needs an array of its own, because each object deletes its keys in the destructor.
    auto* keys = new NiTextKey[m_uiNumKeys];
    for (uint32_t i = 0; i < m_uiNumKeys; ++i) keys[i] = m_pkKeys[i];
    clone->ReplaceKeys(keys, m_uiNumKeys);
  }
  return clone;
}

void NiTextKeyExtraData::LoadFromStream(NiStream& stream) {
  NiExtraData::LoadFromStream(stream);
  uint32_t count = 0;
  // An empty or refused count returns before any allocation and leaves the object's keys as they
  // were.
  stream.LoadValue(count);
  // A key is at least a time and a string's length or index.
  if (!count || !stream.CheckCount(count, 8)) return;
  auto* keys = new NiTextKey[count];
  for (uint32_t i = 0; i < count; ++i) {
    stream.LoadValue(keys[i].m_fTime);
    stream.LoadFixedString(keys[i].m_kText);
  }
  ReplaceKeys(keys, count);
}

bool NiTextKeyExtraData::RegisterForSave(NiStream& stream) {
  if (!NiExtraData::RegisterForSave(stream)) return false;
  // Texts are registered ahead of saving so that SaveFixedString can write them.
  for (uint32_t i = 0; i < m_uiNumKeys; ++i) stream.RegisterFixedString(m_pkKeys[i].m_kText);
  return true;
}

void NiTextKeyExtraData::SaveToStream(NiStream& stream) {
  NiExtraData::SaveToStream(stream);
  stream.SaveValue(m_uiNumKeys);
  for (uint32_t i = 0; i < m_uiNumKeys; ++i) {
    stream.SaveValue(m_pkKeys[i].m_fTime);
    stream.SaveFixedString(m_pkKeys[i].m_kText);
  }
}

bool NiTextKeyExtraData::IsEqualTo(const NiObject* other) const {
  // The name is not part of the comparison: two clips' keys match by content.
  if (!NiObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiTextKeyExtraData*>(other);
  if (o->m_uiNumKeys != m_uiNumKeys) return false;
  // Keys are compared in order and times exactly, so the same keys in another order count as
  // different.
  for (uint32_t i = 0; i < m_uiNumKeys; ++i)
    if (o->m_pkKeys[i].m_fTime != m_pkKeys[i].m_fTime ||
        !(o->m_pkKeys[i].m_kText == m_pkKeys[i].m_kText))
      return false;
  return true;
}

void NiTextKeyExtraData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiExtraData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiTextKeyExtraData"));
  strings->Add(NiMakeViewerUInt("m_uiNumKeys", m_uiNumKeys));
  for (uint32_t i = 0; i < m_uiNumKeys; ++i) {
    // These three strings are only building blocks for the line that is added, so they are freed
    // at the end of each round.
    char* time = NiMakeViewerFloat("Time", m_pkKeys[i].m_fTime);
    char* label = NiMakeViewerText("Text", m_pkKeys[i].m_kText);
    char* both = NiMakeViewerFormatted("%s : %s", time, label);
    strings->Add(NiMakeViewerText("TextKey", both));
    NiMemFree(time);
    NiMemFree(label);
    NiMemFree(both);
  }
}

// --- String palette ---

NiStringPalette::~NiStringPalette() { NiMemFree(m_pcBuffer); }

NiObject* NiStringPalette::CreateObject() { return new NiStringPalette; }

const char* NiStringPalette::GetString(uint32_t offset) const {
  // With 10 bytes used, offset 9 is the last valid one and 10 gives null. The result points into
  // the palette's buffer and must not outlive it or be freed.
  if (offset >= m_uiUsed || !m_pcBuffer) return nullptr;
  return m_pcBuffer + offset;
}

void NiStringPalette::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  uint32_t allocated = 0, used = 0;
  stream.LoadValue(allocated);
  if (allocated && stream.CheckCount(allocated, 1)) {
    // One byte more, always zero, so the last string ends inside the buffer.
    m_pcBuffer = static_cast<char*>(NiMemAlloc(allocated + 1));
    stream.LoadValues(m_pcBuffer, allocated);
    m_pcBuffer[allocated] = 0;
    m_uiAllocated = allocated;
  }
  // Follows the bytes in the file and is read even if the buffer was refused. With 16 bytes
  // allocated and 20 claimed as used, the stream is marked corrupt and 16 is kept, so GetString
  // stays inside the buffer.
  stream.LoadValue(used);
  if (used > m_uiAllocated) {
    stream.MarkCorrupt("a string palette uses more than it holds");
    used = m_uiAllocated;
  }
  m_uiUsed = used;
}

void NiStringPalette::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  // The used size is written as the allocated size too, which drops the unused tail: 64 bytes
  // allocated with 40 used are saved as 40, the 40 bytes, and 40 again.
  stream.SaveValue(m_uiUsed);
  stream.SaveValues(m_pcBuffer, m_uiUsed);
  stream.SaveValue(m_uiUsed);
}

bool NiStringPalette::IsEqualTo(const NiObject* other) const {
  if (!NiObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiStringPalette*>(other);
  // The whole allocation is compared, including bytes past the used part. The size test avoids
  // calling memcmp on a null buffer when nothing is allocated.
  return o->m_uiAllocated == m_uiAllocated && o->m_uiUsed == m_uiUsed &&
         (!m_uiAllocated || std::memcmp(o->m_pcBuffer, m_pcBuffer, m_uiAllocated) == 0);
}

// The strings are the class names that files carry, so they have to stay unchanged.
void NiRegisterTextKeyLoaders() {
  NiStream::RegisterLoader("NiTextKeyExtraData", &NiTextKeyExtraData::CreateObject);
  NiStream::RegisterLoader("NiStringPalette", &NiStringPalette::CreateObject);
}

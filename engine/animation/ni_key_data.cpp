/*
 * Loads, saves, compares, copies and frees arrays of animation keys. The work is done per channel:
 * a channel's content kind and key type pick a row of NiKeyOperationTable, whose functions know
 * the real layout of the keys, so the code here handles them only as untyped memory with a stride.
 * The data classes wrap one channel, or three for a transform, and pass the content kind in on
 * each call because the channel does not store it. The same kind must therefore be given for a
 * channel throughout its life.
 */
#include "engine/animation/ni_key_data.h"

#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"

NiImplementRTTI(NiFloatData, NiObject);
NiImplementRTTI(NiPosData, NiObject);
NiImplementRTTI(NiRotData, NiObject);
NiImplementRTTI(NiColorData, NiObject);
NiImplementRTTI(NiBoolData, NiObject);
NiImplementRTTI(NiTransformData, NiObject);

namespace {
// Bool data in files older than this has no key type after the count.
constexpr uint32_t kTypedBoolVersion = 0x0A010068;  // 10.1.0.104
}  // namespace

// --- Channel ---

void NiKeyChannel::Free(NiKeyContent content) {
  // The type held now selects the deleter, so this has to come before the reset. The reset also
  // makes a second Free do nothing.
  if (m_pkKeys) {
    const NiKeyOperations& row = NiKeyOperationTable::Row(content, m_eType);
    if (row.DeleteArray) row.DeleteArray(m_pkKeys);
  }
  *this = NiKeyChannel();
}

void NiKeyChannel::Set(NiKeyContent content, NiKey* keys, uint32_t count, NiKeyType type,
                       bool typeRequired) {
  // After a refusal the caller still owns `keys`. Load and CopyRangeFrom notice it by the null
  // m_pkKeys and delete the array themselves.
  if (!keys || !count || (typeRequired && type == NiKeyType::NONE)) {
    *this = NiKeyChannel();
    return;
  }
  m_uiNumKeys = count;
  m_pkKeys = keys;
  m_eType = type;
  m_ucKeySize = NiKeyOperationTable::KeySize(content, type);
}

void NiKeyChannel::Load(NiStream& stream, NiKeyContent content, bool typeInFile,
                        bool typeRequired) {
  Free(content);
  uint32_t count = 0;
  stream.LoadValue(count);
  // An empty channel is stored as its count alone, with no type after it; Save writes it the same
  // way.
  if (!count) return;
  // Stands when the file names no type, so old bool keys hold their value until the next key.
  uint32_t type = uint32_t(NiKeyType::STEP);
  if (typeInFile) stream.LoadValue(type);
  // The type is a raw number from the file, so it is range-checked before it is cast and used to
  // pick a row.
  const NiKeyOperations& row = type < NI_KEY_TYPE_COUNT
                                   ? NiKeyOperationTable::Row(content, NiKeyType(type))
                                   : NiKeyOperationTable::Row(NiKeyContent::TEXT, NiKeyType::NONE);
  // The channel was freed above, so a key type that cannot be loaded leaves it empty as well as
  // marking the stream corrupt.
  if (!row.LoadKeys) {
    stream.MarkCorrupt("key data names a key type its content does not have");
    return;
  }
  NiKey* keys = row.LoadKeys(stream, count);
  if (!keys) return;
  // Runs before Set, so the channel never holds keys whose derived fields are still unfilled.
  if (row.FillDerived) row.FillDerived(keys, count, row.KeySize);
  // A refused set still frees the loaded array.
  Set(content, keys, count, NiKeyType(type), typeRequired);
  if (!m_pkKeys) row.DeleteArray(keys);
}

// Writes the type for bool keys too, which is the layout Load reads when typeInFile is true.
void NiKeyChannel::Save(NiStream& stream, NiKeyContent content) const {
  stream.SaveValue(m_uiNumKeys);
  if (!m_uiNumKeys) return;
  stream.SaveValue(uint32_t(m_eType));
  const NiKeyOperations& row = NiKeyOperationTable::Row(content, m_eType);
  if (row.SaveKeys) row.SaveKeys(stream, m_pkKeys, m_uiNumKeys);
}

bool NiKeyChannel::IsEqual(const NiKeyChannel& other, NiKeyContent content) const {
  // Once these match, one row and one stride serve both arrays in the loop.
  if (m_uiNumKeys != other.m_uiNumKeys || m_eType != other.m_eType ||
      m_ucKeySize != other.m_ucKeySize)
    return false;
  const NiKeyOperations& row = NiKeyOperationTable::Row(content, m_eType);
  for (uint32_t i = 0; i < m_uiNumKeys; ++i) {
    if (!row.IsKeyEqual || !row.IsKeyEqual(*NiKeyAt<NiKey>(m_pkKeys, i, m_ucKeySize),
                                           *NiKeyAt<NiKey>(other.m_pkKeys, i, m_ucKeySize)))
      return false;
  }
  return true;
}

void NiKeyChannel::EnsureKeysAtStartAndEnd(NiKeyContent content, float start, float end) {
  // An empty channel stays empty: it has no key whose value could be repeated at the ends.
  if (!m_uiNumKeys) return;
  // The array and count go in by address so the call can replace them; a key pointer fetched
  // earlier may be stale afterwards.
  NiInsertKeysAtRangeEnds(content, m_eType, &m_pkKeys, &m_uiNumKeys, start, end);
}

void NiKeyChannel::CopyRangeFrom(const NiKeyChannel& source, NiKeyContent content, float start,
                                 float end, bool typeRequired) {
  // `source` must be another channel: freeing first would empty it if it were this one.
  Free(content);
  if (!source.m_uiNumKeys) return;
  NiKey* keys = nullptr;
  uint32_t count = 0;
  NiCopyKeyRange(content, source.m_eType, source.m_pkKeys, source.m_uiNumKeys, start, end, keys,
                 count);
  Set(content, keys, count, source.m_eType, typeRequired);
  // As in Load, a refused set leaves the new array with no owner, so it is deleted here.
  if (!m_pkKeys && keys) NiKeyOperationTable::Row(content, source.m_eType).DeleteArray(keys);
}

// --- One-channel classes ---

template <NiKeyContent Content>
void NiSingleKeyData<Content>::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  const bool typeInFile =
      Content != NiKeyContent::BOOL || stream.GetFileVersion() >= kTypedBoolVersion;
  m_kKeys.Load(stream, Content, typeInFile, kTypeRequired);
}

template <NiKeyContent Content>
void NiSingleKeyData<Content>::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  m_kKeys.Save(stream, Content);
}

template <NiKeyContent Content>
bool NiSingleKeyData<Content>::IsEqualTo(const NiObject* other) const {
  // The cast below checks nothing, so it relies on the base comparison having turned away objects
  // of another class.
  if (!NiObject::IsEqualTo(other)) return false;
  return m_kKeys.IsEqual(static_cast<const NiSingleKeyData*>(other)->m_kKeys, Content);
}

template <NiKeyContent Content>
void NiSingleKeyData<Content>::Describe(NiViewerStringsArray* strings,
                                        const char* className) const {
  NiObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader(className));
  strings->Add(NiMakeViewerUInt("m_uiNumKeys", m_kKeys.m_uiNumKeys));
}

// The template's members are defined in this .cpp, so a new content kind needs a line here or its
// users fail to link.
template class NiSingleKeyData<NiKeyContent::FLOAT>;
template class NiSingleKeyData<NiKeyContent::POS>;
template class NiSingleKeyData<NiKeyContent::ROT>;
template class NiSingleKeyData<NiKeyContent::COLOR>;
template class NiSingleKeyData<NiKeyContent::BOOL>;

// The copies are made member by member: an independent object of the same
// class holding only the range's keys.
#define NI_KEY_DATA_CLASS(Class, Content, Required)                                    \
  NiObject* Class::CreateObject() { return new Class; }                                \
  NiPointer<Class> Class::CopyKeyRange(float start, float end) const {                 \
    NiPointer<Class> copy = new Class;                                                 \
    copy->m_kKeys.CopyRangeFrom(m_kKeys, NiKeyContent::Content, start, end, Required); \
    return copy;                                                                       \
  }
// The last argument has to agree with kTypeRequired, which is true for FLOAT alone; otherwise a
// copy could refuse keys that its source accepted.
NI_KEY_DATA_CLASS(NiFloatData, FLOAT, true)
NI_KEY_DATA_CLASS(NiPosData, POS, false)
NI_KEY_DATA_CLASS(NiRotData, ROT, false)
NI_KEY_DATA_CLASS(NiColorData, COLOR, false)
NI_KEY_DATA_CLASS(NiBoolData, BOOL, false)
#undef NI_KEY_DATA_CLASS

// --- Transform ---

NiTransformData::~NiTransformData() {
  // NiKeyChannel has no destructor of its own, so each channel must be freed here, with the
  // content kind it was filled with.
  m_kRot.Free(NiKeyContent::ROT);
  m_kPos.Free(NiKeyContent::POS);
  m_kScale.Free(NiKeyContent::FLOAT);
}

NiObject* NiTransformData::CreateObject() { return new NiTransformData; }

void NiTransformData::EnsureKeysAtStartAndEnd(float start, float end) {
  m_kRot.EnsureKeysAtStartAndEnd(NiKeyContent::ROT, start, end);
  m_kPos.EnsureKeysAtStartAndEnd(NiKeyContent::POS, start, end);
  m_kScale.EnsureKeysAtStartAndEnd(NiKeyContent::FLOAT, start, end);
}

NiPointer<NiTransformData> NiTransformData::CopyKeyRange(float start, float end) const {
  NiPointer<NiTransformData> copy = new NiTransformData;
  copy->m_kRot.CopyRangeFrom(m_kRot, NiKeyContent::ROT, start, end, false);
  copy->m_kPos.CopyRangeFrom(m_kPos, NiKeyContent::POS, start, end, false);
  // Scale keys are FLOAT content, but unlike NiFloatData a transform does not refuse type NONE for
  // them.
  copy->m_kScale.CopyRangeFrom(m_kScale, NiKeyContent::FLOAT, start, end, false);
  return copy;
}

// The channels carry no tags in the file, so rotation, position, scale is a fixed order that
// SaveToStream has to share.
void NiTransformData::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  m_kRot.Load(stream, NiKeyContent::ROT, true, false);
  m_kPos.Load(stream, NiKeyContent::POS, true, false);
  m_kScale.Load(stream, NiKeyContent::FLOAT, true, false);
}

void NiTransformData::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  m_kRot.Save(stream, NiKeyContent::ROT);
  m_kPos.Save(stream, NiKeyContent::POS);
  m_kScale.Save(stream, NiKeyContent::FLOAT);
}

bool NiTransformData::IsEqualTo(const NiObject* other) const {
  if (!NiObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiTransformData*>(other);
  return m_kRot.IsEqual(o->m_kRot, NiKeyContent::ROT) &&
         m_kPos.IsEqual(o->m_kPos, NiKeyContent::POS) &&
         m_kScale.IsEqual(o->m_kScale, NiKeyContent::FLOAT);
}

void NiTransformData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiTransformData"));
  strings->Add(NiMakeViewerUInt("m_uiNumRotKeys", m_kRot.m_uiNumKeys));
  strings->Add(NiMakeViewerUInt("m_uiNumPosKeys", m_kPos.m_uiNumKeys));
  strings->Add(NiMakeViewerUInt("m_uiNumScaleKeys", m_kScale.m_uiNumKeys));
}

void NiRegisterKeyDataLoaders() {
  NiStream::RegisterLoader("NiFloatData", &NiFloatData::CreateObject);
  NiStream::RegisterLoader("NiPosData", &NiPosData::CreateObject);
  NiStream::RegisterLoader("NiRotData", &NiRotData::CreateObject);
  NiStream::RegisterLoader("NiColorData", &NiColorData::CreateObject);
  NiStream::RegisterLoader("NiBoolData", &NiBoolData::CreateObject);
  // These records become plain NiBoolData, so the rule for old files without a key type covers
  // them too.
  NiStream::RegisterLoader("NiVisData", &NiBoolData::CreateObject);
  NiStream::RegisterLoader("NiTransformData", &NiTransformData::CreateObject);
  NiStream::RegisterLoader("NiKeyframeData", &NiTransformData::CreateObject);
}

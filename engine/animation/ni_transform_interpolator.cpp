/*
 * Samples position, rotation and scale keys into m_kTransformValue, which serves both as the pose
 * for channels without keys and as the stored result of the last sampling. UpdateTransform first
 * tries an inlined linear blend at the remembered key index, then falls back to the key class's
 * Evaluate. SetConstantParts and FoldConstantKeys turn keyed channels into pose parts, and the
 * channel getters number position 0, rotation 1 and scale 2. Clones share the key data through a
 * counted pointer, so removing keys through one interpolator shows in the others.
 */
#include "engine/animation/ni_transform_interpolator.h"

#include <algorithm>
#include <cfloat>

#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"
#include "platform/log.h"

NiImplementRTTI(NiTransformInterpolator, NiKeyBasedInterpolator);

namespace {

// The one-key or equal linear/step keys that fold into a pose part.
template <class K, class V>
bool Collapses(NiKey* keys, uint32_t count, NiKeyType type, uint8_t stride, V K::*value) {
  // A single key gives one value at any time, whatever its type, except for Euler: there the one
  // key is a container of three per-axis key arrays, which can still move.
  if (count == 1) return type != NiKeyType::EULER;
  // Other key types may curve between keys, so equal key values do not prove a constant channel.
  if (type != NiKeyType::LINEAR && type != NiKeyType::STEP) return false;
  const V first = static_cast<K*>(keys)->*value;
  // The comparison is exact, without tolerance: linear keys 5, 5, 5 collapse, while 5, 5, 5.001
  // stay keys. Callers make sure there is at least one key.
  for (uint32_t i = 1; i < count; ++i)
    if (!(NiKeyAt<K>(keys, i, stride)->*value == first)) return false;
  return true;
}

// Keys lie in ascending time order, so the first and the last are enough. An empty channel leaves
// the range as it was.
void Widen(NiKey* keys, uint32_t count, uint8_t stride, float& begin, float& end) {
  if (!keys || !count) return;
  begin = std::min(begin, keys->m_fTime);
  end = std::max(end, NiKeyAt<NiKey>(keys, count - 1, stride)->m_fTime);
}

// Linear keys whose time is still between the hinted key and the next:
// the blend the key evaluation would make, without the call into it. False
// leaves the search to the evaluation.
template <class K, class Blend>
inline bool HintedLinear(float time, NiKey* keys, NiKeyType type, uint32_t count, uint32_t hint,
                         uint8_t stride, Blend blend) {
  // count < 2 is tested before count - 1 is formed, since an unsigned zero would wrap around. A
  // hint at the last key is refused because there is no next key to blend with.
  if (!keys || type != NiKeyType::LINEAR || count < 2 || hint >= count - 1) return false;
  const K* k0 = NiKeyAt<K>(keys, hint, stride);
  const K* k1 = NiKeyAt<K>(keys, hint + 1, stride);
  if (!(k0->m_fTime <= time && k1->m_fTime >= time)) return false;
  // The blend receives the fraction of the way from k0 to k1: keys at 1.0 and 3.0 with time 1.5
  // give 0.25.
  blend((time - k0->m_fTime) / (k1->m_fTime - k0->m_fTime), *k0, *k1);
  return true;
}

}  // namespace

NiObject* NiTransformInterpolator::CreateObject() { return new NiTransformInterpolator; }

void NiTransformInterpolator::ReplaceData(NiTransformData* data) {
  m_spData = data;
  m_uiLastTransIdx = m_uiLastRotIdx = m_uiLastScaleIdx = 0;
}

// Each valid part goes into the pose and its channel loses its keys, since UpdateTransform would
// otherwise overwrite the new value from them. Invalid parts leave pose and keys alone. The keys
// are taken out of the NiTransformData itself, not out of a private copy.
void NiTransformInterpolator::SetConstantParts(const NiQuatTransform& parts) {
  if (parts.IsRotateValid()) {
    m_kTransformValue.m_kRotate = parts.m_kRotate;
    if (m_spData) m_spData->ReplaceRotKeys(nullptr, 0, NiKeyType::NONE);
  }
  if (parts.IsScaleValid()) {
    m_kTransformValue.m_fScale = parts.m_fScale;
    if (m_spData) m_spData->ReplaceScaleKeys(nullptr, 0, NiKeyType::NONE);
  }
  if (parts.IsTranslateValid()) {
    m_kTransformValue.m_kTranslate = parts.m_kTranslate;
    if (m_spData) m_spData->ReplacePosKeys(nullptr, 0, NiKeyType::NONE);
  }
}

NiKey* NiTransformInterpolator::GetTranslationKeyArray(uint32_t& count, NiKeyType& type,
                                                       uint8_t& size) const {
  count = GetChannelKeyCount(0);
  type = GetChannelKeyType(0);
  size = GetChannelKeySize(0);
  return GetChannelKeys(0);
}

NiKey* NiTransformInterpolator::GetScaleKeyArray(uint32_t& count, NiKeyType& type,
                                                 uint8_t& size) const {
  count = GetChannelKeyCount(2);
  type = GetChannelKeyType(2);
  size = GetChannelKeySize(2);
  return GetChannelKeys(2);
}

bool NiTransformInterpolator::UpdateTransform(float time, NiObjectNET*, NiQuatTransform& value) {
  // Asking again for the time of the last successful sampling returns the stored value without
  // going through the keys.
  if (time == m_fLastTime) {
    value = m_kTransformValue;
    return !m_kTransformValue.IsFullyInvalid();
  }
  if (NiTransformData* d = m_spData) {
    NiQuatTransform& v = m_kTransformValue;
    // HintedLinear writes the channel itself when it returns true; false hands over to Evaluate. A
    // channel without keys skips both and keeps its pose part in v.
    if (d->GetNumPosKeys() &&
        !HintedLinear<NiPosKey>(time, d->GetPosKeys(), d->GetPosType(), d->GetNumPosKeys(),
                                m_uiLastTransIdx, d->GetPosKeySize(),
                                [&v](float t, const NiPosKey& a, const NiPosKey& b) {
                                  v.m_kTranslate = a.m_kValue * (1.0f - t) + b.m_kValue * t;
                                }))
      v.m_kTranslate = NiPosKey::Evaluate(time, d->GetPosKeys(), d->GetPosType(),
                                          d->GetNumPosKeys(), m_uiLastTransIdx, d->GetPosKeySize());
    if (d->GetNumRotKeys() &&
        !HintedLinear<NiRotKey>(time, d->GetRotKeys(), d->GetRotType(), d->GetNumRotKeys(),
                                m_uiLastRotIdx, d->GetRotKeySize(),
                                [&v](float t, const NiRotKey& a, const NiRotKey& b) {
                                  v.m_kRotate = NiQuaternion::Slerp(t, a.m_kValue, b.m_kValue);
                                }))
      v.m_kRotate = NiRotKey::Evaluate(time, d->GetRotKeys(), d->GetRotType(), d->GetNumRotKeys(),
                                       m_uiLastRotIdx, d->GetRotKeySize());
    if (d->GetNumScaleKeys() &&
        !HintedLinear<NiFloatKey>(time, d->GetScaleKeys(), d->GetScaleType(), d->GetNumScaleKeys(),
                                  m_uiLastScaleIdx, d->GetScaleKeySize(),
                                  [&v](float t, const NiFloatKey& a, const NiFloatKey& b) {
                                    // With scales 2 and 6 and t at 0.25 this gives 2 * 0.75 + 6 *
                                    // 0.25 = 3.
                                    v.m_fScale = a.m_fValue * (1.0f - t) + b.m_fValue * t;
                                  }))
      v.m_fScale =
          NiFloatKey::Evaluate(time, d->GetScaleKeys(), d->GetScaleType(), d->GetNumScaleKeys(),
                               m_uiLastScaleIdx, d->GetScaleKeySize());
  }
  value = m_kTransformValue;
  // The time is remembered after a usable result alone, so an invalid one does not count as the
  // last sampling.
  if (m_kTransformValue.IsFullyInvalid()) return false;
  m_fLastTime = time;
  return true;
}

// Moves channels that stay constant from keys into the pose, so later updates need not evaluate
// them. The new pose takes each part from the collapsed key, read before its array is replaced, or
// else from the old pose if that part was valid.
void NiTransformInterpolator::FoldConstantKeys() {
  NiTransformData* d = m_spData;
  if (!d) return;
  NiQuatTransform pose;
  if (d->GetNumPosKeys() && Collapses(d->GetPosKeys(), d->GetNumPosKeys(), d->GetPosType(),
                                      d->GetPosKeySize(), &NiPosKey::m_kValue)) {
    pose.m_kTranslate = static_cast<NiPosKey*>(d->GetPosKeys())->m_kValue;
    d->ReplacePosKeys(nullptr, 0, NiKeyType::NONE);
  } else if (m_kTransformValue.IsTranslateValid()) {
    pose.m_kTranslate = m_kTransformValue.m_kTranslate;
  }
  if (d->GetNumRotKeys() && Collapses(d->GetRotKeys(), d->GetNumRotKeys(), d->GetRotType(),
                                      d->GetRotKeySize(), &NiRotKey::m_kValue)) {
    pose.m_kRotate = static_cast<NiRotKey*>(d->GetRotKeys())->m_kValue;
    d->ReplaceRotKeys(nullptr, 0, NiKeyType::NONE);
  } else if (m_kTransformValue.IsRotateValid()) {
    pose.m_kRotate = m_kTransformValue.m_kRotate;
  }
  if (d->GetNumScaleKeys() && Collapses(d->GetScaleKeys(), d->GetNumScaleKeys(), d->GetScaleType(),
                                        d->GetScaleKeySize(), &NiFloatKey::m_fValue)) {
    pose.m_fScale = static_cast<NiFloatKey*>(d->GetScaleKeys())->m_fValue;
    d->ReplaceScaleKeys(nullptr, 0, NiKeyType::NONE);
  } else if (m_kTransformValue.IsScaleValid()) {
    pose.m_fScale = m_kTransformValue.m_fScale;
  }
  // The data is dropped once no channel has keys left. This may destroy it, so d must not be used
  // past this line.
  if (!d->GetNumPosKeys() && !d->GetNumRotKeys() && !d->GetNumScaleKeys()) m_spData = nullptr;
  m_kTransformValue = pose;
}

void NiTransformInterpolator::GetKeyTimeRange(float& begin, float& end) const {
  begin = FLT_MAX;
  end = -FLT_MAX;
  if (NiTransformData* d = m_spData) {
    Widen(d->GetPosKeys(), d->GetNumPosKeys(), d->GetPosKeySize(), begin, end);
    // An Euler rotation keeps its keys in one array per axis, so the time span has to be gathered
    // from those three and not from the key that contains them.
    if (d->GetRotType() == NiKeyType::EULER && d->GetNumRotKeys()) {
      const auto* euler = static_cast<const NiEulerRotKey*>(d->GetRotKeys());
      for (int c = 0; c < 3; ++c)
        Widen(euler->m_apkKeys[c], euler->m_auiNumKeys[c], euler->m_aucKeySize[c], begin, end);
    } else {
      Widen(d->GetRotKeys(), d->GetNumRotKeys(), d->GetRotKeySize(), begin, end);
    }
    Widen(d->GetScaleKeys(), d->GetNumScaleKeys(), d->GetScaleKeySize(), begin, end);
  }
  if (begin == FLT_MAX && end == -FLT_MAX) begin = end = 0.0f;
}

NiInterpolator* NiTransformInterpolator::CloneForTimeRange(float start, float end) {
  auto* clone =
      static_cast<NiTransformInterpolator*>(NiInterpolator::CloneForTimeRange(start, end));
  // Swaps in key data cut to the range. ReplaceData also resets the hints that CreateClone copied,
  // which counted keys in the full arrays and need not fit the shorter ones.
  if (clone && m_spData) clone->ReplaceData(m_spData->CopyKeyRange(start, end));
  return clone;
}

uint32_t NiTransformInterpolator::GetChannelKeyCount(uint16_t channel) const {
  if (!m_spData) return 0;
  switch (channel) {
    case 0:
      return m_spData->GetNumPosKeys();
    case 1:
      return m_spData->GetNumRotKeys();
    case 2:
      return m_spData->GetNumScaleKeys();
    default:
      return 0;
  }
}
NiKeyType NiTransformInterpolator::GetChannelKeyType(uint16_t channel) const {
  if (!m_spData) return NiKeyType::NONE;
  switch (channel) {
    case 0:
      return m_spData->GetPosType();
    case 1:
      return m_spData->GetRotType();
    case 2:
      return m_spData->GetScaleType();
    default:
      return NiKeyType::NONE;
  }
}
NiKeyContent NiTransformInterpolator::GetChannelKeyContent(uint16_t channel) const {
  switch (channel) {
    case 0:
      return NiKeyContent::POS;
    case 1:
      return NiKeyContent::ROT;
    case 2:
      return NiKeyContent::FLOAT;
    default:
      return NiKeyContent(NI_KEY_CONTENT_COUNT);
  }
}
NiKey* NiTransformInterpolator::GetChannelKeys(uint16_t channel) const {
  if (!m_spData) return nullptr;
  switch (channel) {
    case 0:
      return m_spData->GetPosKeys();
    case 1:
      return m_spData->GetRotKeys();
    case 2:
      return m_spData->GetScaleKeys();
    default:
      return nullptr;
  }
}
// This is the stride for stepping through GetChannelKeys, since NiKey* does not reveal the real
// key size. It is 0 without key data or for an unknown channel.
uint8_t NiTransformInterpolator::GetChannelKeySize(uint16_t channel) const {
  if (!m_spData) return 0;
  switch (channel) {
    case 0:
      return m_spData->GetPosKeySize();
    case 1:
      return m_spData->GetRotKeySize();
    case 2:
      return m_spData->GetScaleKeySize();
    default:
      return 0;
  }
}
// Constant means no keys and a valid pose part. A channel whose keys are all equal does not count
// until FoldConstantKeys has moved it into the pose, and one with neither keys nor pose is not
// constant either.
bool NiTransformInterpolator::IsChannelConstant(uint16_t channel) const {
  if (channel > 2 || GetChannelKeyCount(channel)) return false;
  switch (channel) {
    case 0:
      return m_kTransformValue.IsTranslateValid();
    case 1:
      return m_kTransformValue.IsRotateValid();
    default:
      return m_kTransformValue.IsScaleValid();
  }
}

NiObject* NiTransformInterpolator::CreateClone(NiCloningContext& context) {
  auto* clone = new NiTransformInterpolator(m_kTransformValue);
  CopyMembers(clone, context);
  // The key data is shared, so the index hints still fit and are taken along. A clone that needs
  // keys of its own must get new data, as in CloneForTimeRange.
  clone->m_spData = m_spData;
  clone->m_uiLastTransIdx = m_uiLastTransIdx;
  clone->m_uiLastRotIdx = m_uiLastRotIdx;
  clone->m_uiLastScaleIdx = m_uiLastScaleIdx;
  return clone;
}

void NiTransformInterpolator::LoadFromStream(NiStream& stream) {
  NiKeyBasedInterpolator::LoadFromStream(stream);
  m_kTransformValue.LoadFromStream(stream);
  NiObject* data = stream.ReadLinkedObject();
  if (data && !data->IsKindOf(&NiTransformData::ms_RTTI)) {
    plat::Log("scene files: a transform interpolator's key data is a %s; none used",
              data->GetClassRecord()->GetName());
    data = nullptr;
  }
  // Goes through ReplaceData so that the index hints start at zero for the loaded keys.
  ReplaceData(static_cast<NiTransformData*>(data));
}

bool NiTransformInterpolator::RegisterForSave(NiStream& stream) {
  if (!NiKeyBasedInterpolator::RegisterForSave(stream)) return false;
  if (m_spData) m_spData->RegisterForSave(stream);
  return true;
}

void NiTransformInterpolator::SaveToStream(NiStream& stream) {
  NiKeyBasedInterpolator::SaveToStream(stream);
  m_kTransformValue.SaveToStream(stream);
  stream.SaveLinkID(m_spData);
}

// Key data is compared by content, so separate NiTransformData objects with the same keys can
// match. The index hints and the last time are left out, being search state.
bool NiTransformInterpolator::IsEqualTo(const NiObject* other) const {
  if (!NiKeyBasedInterpolator::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiTransformInterpolator*>(other);
  if (!m_kTransformValue.IsEqual(o->m_kTransformValue)) return false;
  if (!m_spData || !o->m_spData) return !m_spData && !o->m_spData;
  return m_spData->IsEqualTo(o->m_spData);
}

void NiTransformInterpolator::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiKeyBasedInterpolator::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiTransformInterpolator"));
  m_kTransformValue.AddDescriptionStrings(strings);
  if (m_spData) m_spData->AddDescriptionStrings(strings);
}

void NiRegisterTransformInterpolatorLoader() {
  NiStream::RegisterLoader("NiTransformInterpolator", &NiTransformInterpolator::CreateObject);
}

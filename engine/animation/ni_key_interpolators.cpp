/*
 * Gives interpolators of float, point, quaternion, colour and bool values their behaviour through
 * one shared template. Each holds a value and, optionally, a reference to key data; an update
 * evaluates the keys into that value, or uses the value as a constant when there are no keys. The
 * last time and last key index are kept between updates, the first to answer a repeated call and
 * the second as a starting point for the key search, so the index goes back to 0 whenever the keys
 * are swapped. Folding turns keys that never vary into a constant. The timeline bool variant also
 * reports short pulses that fell between two updates.
 */
#include "engine/animation/ni_key_interpolators.h"

#include <algorithm>
#include <cfloat>

#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"
#include "platform/log.h"

NiImplementRTTI(NiFloatInterpolator, NiKeyBasedInterpolator);
NiImplementRTTI(NiPoint3Interpolator, NiKeyBasedInterpolator);
NiImplementRTTI(NiQuaternionInterpolator, NiKeyBasedInterpolator);
NiImplementRTTI(NiColorInterpolator, NiKeyBasedInterpolator);
NiImplementRTTI(NiBoolInterpolator, NiKeyBasedInterpolator);
NiImplementRTTI(NiBoolTimelineInterpolator, NiBoolInterpolator);

namespace {

// --- Per-content pieces ---
float Evaluate(NiFloatData* d, float time, uint32_t& hint) {
  // `hint` goes in by reference and comes back updated; the timeline interpolator relies on
  // reading the new key index from it.
  return NiFloatKey::Evaluate(time, d->GetKeys(), d->GetType(), d->GetNumKeys(), hint,
                              d->GetKeySize());
}
NiPoint3 Evaluate(NiPosData* d, float time, uint32_t& hint) {
  return NiPosKey::Evaluate(time, d->GetKeys(), d->GetType(), d->GetNumKeys(), hint,
                            d->GetKeySize());
}
NiQuaternion Evaluate(NiRotData* d, float time, uint32_t& hint) {
  return NiRotKey::Evaluate(time, d->GetKeys(), d->GetType(), d->GetNumKeys(), hint,
                            d->GetKeySize());
}
NiColorRGBA Evaluate(NiColorData* d, float time, uint32_t& hint) {
  return NiColorKey::Evaluate(time, d->GetKeys(), d->GetType(), d->GetNumKeys(), hint,
                              d->GetKeySize());
}
// Squeezes the result to 0 or 1, so evaluated keys can never look like INVALID_BOOL, which is 2.
uint8_t Evaluate(NiBoolData* d, float time, uint32_t& hint) {
  return NiBoolKey::Evaluate(time, d->GetKeys(), d->GetType(), d->GetNumKeys(), hint,
                             d->GetKeySize())
             ? 1
             : 0;
}

// The unnamed data pointer only picks the overload, letting the template read a key without
// knowing its class.
float KeyValue(const NiFloatData*, const NiKey* k) {
  return static_cast<const NiFloatKey*>(k)->m_fValue;
}
NiPoint3 KeyValue(const NiPosData*, const NiKey* k) {
  return static_cast<const NiPosKey*>(k)->m_kValue;
}
NiQuaternion KeyValue(const NiRotData*, const NiKey* k) {
  return static_cast<const NiRotKey*>(k)->m_kValue;
}
NiColorRGBA KeyValue(const NiColorData*, const NiKey* k) {
  return static_cast<const NiColorKey*>(k)->m_kValue;
}
// Any nonzero byte counts as 1, so keys holding 1 and 255 are equal when constant keys are folded.
uint8_t KeyValue(const NiBoolData*, const NiKey* k) {
  return static_cast<const NiBoolKey*>(k)->m_ucValue ? 1 : 0;
}

// For a uint8_t these win over the templates below and go straight to the stream. The shared
// template calls them with a leading ::, so they have to be declared above it.
void LoadValue(NiStream& s, uint8_t& v) { s.LoadValue(v); }
void SaveValue(NiStream& s, const uint8_t& v) { s.SaveValue(v); }
template <class V>
void LoadValue(NiStream& s, V& v) {
  NiLoadStreamValue(s, v);
}
template <class V>
void SaveValue(NiStream& s, const V& v) {
  NiSaveStreamValue(s, v);
}

char* ValueLine(const char* label, float v) { return NiMakeViewerFloat(label, v); }
char* ValueLine(const char* label, const NiPoint3& v) {
  return NiMakeViewerFormatted("%s", v.Describe(label).c_str());
}
char* ValueLine(const char* label, const NiQuaternion& v) {
  return NiMakeViewerFormatted("%s", v.Describe(label).c_str());
}
char* ValueLine(const char* label, const NiColorRGBA& v) {
  return NiMakeViewerFormatted("%s = (%g,%g,%g,%g)", label, v.r, v.g, v.b, v.a);
}
// An unset value (2) is shown as false.
char* ValueLine(const char* label, uint8_t v) { return NiMakeViewerBool(label, v == 1); }

}  // namespace

// --- Shared template ---

template <>
float NiSingleKeyInterpolator<NiFloatValueTraits>::InvalidValue() {
  return NiInterpolator::INVALID_FLOAT;
}
template <>
NiPoint3 NiSingleKeyInterpolator<NiPoint3ValueTraits>::InvalidValue() {
  return NiInterpolator::INVALID_POINT3;
}
template <>
NiQuaternion NiSingleKeyInterpolator<NiQuaternionValueTraits>::InvalidValue() {
  return NiInterpolator::INVALID_QUATERNION;
}
template <>
NiColorRGBA NiSingleKeyInterpolator<NiColorValueTraits>::InvalidValue() {
  return NiInterpolator::INVALID_COLORA;
}
template <>
uint8_t NiSingleKeyInterpolator<NiBoolValueTraits>::InvalidValue() {
  return NiInterpolator::INVALID_BOOL;
}

template <class Traits>
bool NiSingleKeyInterpolator<Traits>::UpdateValue(float time, Value& out) {
  // A repeated call for the same time is answered from the stored value without evaluating again.
  if (time == m_fLastTime) {
    out = m_kValue;
    return IsValid(m_kValue);
  }
  // Without keys m_kValue is left as it is and acts as the constant. With keys it is overwritten,
  // so it doubles as the cache for the test above.
  if (m_spData && m_spData->GetNumKeys()) m_kValue = Evaluate(m_spData.Get(), time, m_uiLastIdx);
  // Returns before the time is recorded, so a failed update leaves `out` untouched and is tried
  // afresh next time.
  if (!IsValid(m_kValue)) return false;
  out = m_kValue;
  m_fLastTime = time;
  return true;
}

template <class Traits>
void NiSingleKeyInterpolator<Traits>::FoldConstantKeys() {
  if (!m_spData) return;
  const uint32_t count = m_spData->GetNumKeys();
  // Key data that exists but is empty means no value, so any constant held is dropped too. With no
  // data object at all, the constant was kept by the return above.
  if (!count) {
    m_spData = nullptr;
    m_kValue = InvalidValue();
    return;
  }
  const NiKeyType type = m_spData->GetType();
  NiKey* keys = m_spData->GetKeys();
  const uint8_t stride = m_spData->GetKeySize();
  // An Euler key holds separate key arrays for three axes, so even a single one can describe a
  // changing rotation.
  const bool euler = Traits::CONTENT == NiKeyContent::ROT && type == NiKeyType::EULER;
  bool collapse = count == 1 && !euler;
  // Between equal keys these two types stay at that value, so equal keys prove a constant: 5, 5, 5
  // folds and 5, 5, 6 does not. For other types equal keys are not taken as proof.
  if (!collapse && (type == NiKeyType::LINEAR || type == NiKeyType::STEP)) {
    const Value first = KeyValue(m_spData.Get(), keys);
    collapse = true;
    for (uint32_t i = 1; i < count && collapse; ++i)
      collapse = KeyValue(m_spData.Get(), NiKeyAt<NiKey>(keys, i, stride)) == first;
  }
  if (!collapse) return;
  // The value must be read before the reference is dropped, as that may free the keys.
  m_kValue = KeyValue(m_spData.Get(), keys);
  m_spData = nullptr;
}

template <class Traits>
NiInterpolator* NiSingleKeyInterpolator<Traits>::CloneForTimeRange(float start, float end) {
  auto* clone =
      static_cast<NiSingleKeyInterpolator*>(NiInterpolator::CloneForTimeRange(start, end));
  if (clone && m_spData) {
    // Replaces the clone's reference with its own cut copy, so the data used by this object is not
    // altered.
    clone->m_spData = m_spData->CopyKeyRange(start, end);
    // The old index counted keys in the full array and could lie past the end of the shorter copy.
    clone->m_uiLastIdx = 0;
  }
  return clone;
}

template <class Traits>
void NiSingleKeyInterpolator<Traits>::LoadFromStream(NiStream& stream) {
  NiKeyBasedInterpolator::LoadFromStream(stream);
  ::LoadValue(stream, m_kValue);
  NiObject* data = stream.ReadLinkedObject();
  // The link may lead to an object of any class. Without this test the cast below would treat
  // foreign data as keys; with it, the interpolator falls back to its loaded constant.
  if (data && !data->IsKindOf(&Data::ms_RTTI)) {
    plat::Log("scene files: an interpolator's key data is a %s; none used",
              data->GetClassRecord()->GetName());
    data = nullptr;
  }
  m_spData = static_cast<Data*>(data);
  m_uiLastIdx = 0;
}

template <class Traits>
bool NiSingleKeyInterpolator<Traits>::RegisterForSave(NiStream& stream) {
  if (!NiKeyBasedInterpolator::RegisterForSave(stream)) return false;
  // The key data has to be registered too, since SaveToStream writes only a link to it.
  if (m_spData) m_spData->RegisterForSave(stream);
  return true;
}

template <class Traits>
void NiSingleKeyInterpolator<Traits>::SaveToStream(NiStream& stream) {
  NiKeyBasedInterpolator::SaveToStream(stream);
  ::SaveValue(stream, m_kValue);
  stream.SaveLinkID(m_spData);
}

template <class Traits>
bool NiSingleKeyInterpolator<Traits>::IsEqualTo(const NiObject* other) const {
  if (!NiKeyBasedInterpolator::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiSingleKeyInterpolator*>(other);
  // With keys, m_kValue is the last evaluated value, so two copies updated to different times can
  // compare unequal.
  if (!(m_kValue == o->m_kValue)) return false;
  if (!m_spData || !o->m_spData) return !m_spData && !o->m_spData;
  return m_spData->IsEqualTo(o->m_spData);
}

template <class Traits>
void NiSingleKeyInterpolator<Traits>::Describe(NiViewerStringsArray* strings,
                                               const char* className) const {
  NiKeyBasedInterpolator::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader(className));
  strings->Add(ValueLine(Traits::VALUE_NAME, m_kValue));
  strings->Add(NiMakeViewerPointer(Traits::DATA_NAME, m_spData.Get()));
}

template class NiSingleKeyInterpolator<NiFloatValueTraits>;
template class NiSingleKeyInterpolator<NiPoint3ValueTraits>;
template class NiSingleKeyInterpolator<NiQuaternionValueTraits>;
template class NiSingleKeyInterpolator<NiColorValueTraits>;
template class NiSingleKeyInterpolator<NiBoolValueTraits>;

// --- Concrete classes ---

#define NI_VALUE_INTERPOLATOR(Class)                        \
  NiObject* Class::CreateObject() { return new Class; }     \
  NiObject* Class::CreateClone(NiCloningContext& context) { \
    auto* clone = new Class;                                \
    CopyMembers(clone, context);                            \
    CopyInto(*clone);                                       \
    return clone;                                           \
  }
// Every concrete class needs its own entry. Without one, the timeline class would inherit
// NiBoolInterpolator's CreateClone and its clones would lose the pulse handling.
NI_VALUE_INTERPOLATOR(NiFloatInterpolator)
NI_VALUE_INTERPOLATOR(NiPoint3Interpolator)
NI_VALUE_INTERPOLATOR(NiQuaternionInterpolator)
NI_VALUE_INTERPOLATOR(NiColorInterpolator)
NI_VALUE_INTERPOLATOR(NiBoolInterpolator)
NI_VALUE_INTERPOLATOR(NiBoolTimelineInterpolator)
#undef NI_VALUE_INTERPOLATOR

void NiFloatInterpolator::ReplaceKeys(NiKey* keys, uint32_t count, NiKeyType type) {
  // Clearing empties the data object but keeps it, and `keys` is ignored; updates then fall back
  // to m_kValue.
  if (!count) {
    if (m_spData) m_spData->ReplaceKeys(nullptr, 0, NiKeyType::NONE);
    return;
  }
  if (!m_spData) m_spData = new NiFloatData;
  // The data object is changed in place, so other interpolators that share it get the new keys as
  // well.
  m_spData->ReplaceKeys(keys, count, type);
  m_uiLastIdx = 0;
}

void NiPoint3Interpolator::ReplaceKeys(NiKey* keys, uint32_t count, NiKeyType type) {
  if (!count) {
    if (m_spData) m_spData->ReplaceKeys(nullptr, 0, NiKeyType::NONE);
    return;
  }
  // Point data is created on first use, so an interpolator that held just a constant can be given
  // keys.
  if (!m_spData) m_spData = new NiPosData;
  m_spData->ReplaceKeys(keys, count, type);
  m_uiLastIdx = 0;
}

// Overridden because the times of Euler rotations sit in the per-axis arrays, not in the outer
// key. With x keys from 0 to 2, no y keys and z keys from 1 to 4 the range is 0 to 4.
void NiQuaternionInterpolator::GetKeyTimeRange(float& begin, float& end) const {
  begin = end = 0.0f;
  if (!m_spData || !m_spData->GetNumKeys()) return;
  NiKey* keys = m_spData->GetKeys();
  const uint32_t count = m_spData->GetNumKeys();
  if (m_spData->GetType() != NiKeyType::EULER) {
    begin = keys->m_fTime;
    end = NiKeyAt<NiKey>(keys, count - 1, m_spData->GetKeySize())->m_fTime;
    return;
  }
  // An Euler key whose axes are all empty spans nothing: 0 and 0.
  const auto* euler = static_cast<const NiEulerRotKey*>(keys);
  float lo = FLT_MAX, hi = -FLT_MAX;
  for (int c = 0; c < 3; ++c) {
    const uint32_t n = euler->m_auiNumKeys[c];
    if (!n || !euler->m_apkKeys[c]) continue;
    lo = std::min(lo, euler->m_apkKeys[c]->m_fTime);
    hi = std::max(hi, NiKeyAt<NiKey>(euler->m_apkKeys[c], n - 1, euler->m_aucKeySize[c])->m_fTime);
  }
  if (lo != FLT_MAX) {
    begin = lo;
    end = hi;
  }
}

bool NiBoolInterpolator::UpdateBool(float time, NiObjectNET*, bool& value) {
  uint8_t out = 0;
  const bool ok = UpdateValue(time, out);
  // Unlike UpdateValue, writes the output on failure too, as false.
  value = ok && out == 1;
  return ok;
}

bool NiBoolTimelineInterpolator::UpdateBool(float time, NiObjectNET* target, bool& value) {
  // At a repeated time the base class returns the stored value, so a pulse reported once is
  // reported again to a second caller.
  if (time == m_fLastTime || !m_spData || !m_spData->GetNumKeys())
    return NiBoolInterpolator::UpdateBool(time, target, value);
  // Has to be saved before Evaluate, which moves m_uiLastIdx on.
  m_uiPreviousIdx = m_uiLastIdx;
  const uint32_t previous = m_uiPreviousIdx;
  const uint8_t r = Evaluate(m_spData.Get(), time, m_uiLastIdx);
  const uint32_t h = m_uiLastIdx;
  uint8_t reported = r;
  // If the value differs from last time the change shows by itself; only an unchanged value can
  // hide a pulse.
  if (r == m_ucPreviousValue) {
    // A pulse between the two updates: a passed key holding the opposite.
    NiKey* keys = m_spData->GetKeys();
    const uint32_t count = m_spData->GetNumKeys();
    const uint8_t stride = m_spData->GetKeySize();
    auto opposite = [&](uint32_t i) {
      return (NiKeyAt<NiBoolKey>(keys, i, stride)->m_ucValue ? 1 : 0) != r;
    };
    bool found = false;
    if (h >= previous) {
      // Looks strictly between the two indices. With keys 0, 1, 0 and the index going from 0 to 2,
      // r is 0 and key 1 is opposite, so true is reported for this one update.
      for (uint32_t i = previous + 1; i < h && i < count && !found; ++i) found = opposite(i);
    } else {
      // A lower index is taken as a loop past the end: with 6 keys, going from 4 to 1 checks key 5
      // and then key 0.
      for (uint32_t i = previous + 1; i < count && !found; ++i) found = opposite(i);
      for (uint32_t i = 0; i < h && !found; ++i) found = opposite(i);
    }
    if (found) reported = r ? 0 : 1;
  }
  // The reported value is stored for repeated calls, but the comparison value stays the real one.
  // Storing the pulse there would make the next update look like a change and skip its search.
  m_kValue = reported;
  m_ucPreviousValue = r;
  value = reported == 1;
  m_fLastTime = time;
  return true;
}

void NiBoolTimelineInterpolator::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiBoolInterpolator::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiBoolTimelineInterpolator"));
}

// The bool and timeline classes have the same file layout as far as shown in the shared template,
// so the registered name is what decides whether pulses are reported.
void NiRegisterKeyInterpolatorLoaders() {
  NiStream::RegisterLoader("NiFloatInterpolator", &NiFloatInterpolator::CreateObject);
  NiStream::RegisterLoader("NiPoint3Interpolator", &NiPoint3Interpolator::CreateObject);
  NiStream::RegisterLoader("NiQuaternionInterpolator", &NiQuaternionInterpolator::CreateObject);
  NiStream::RegisterLoader("NiColorInterpolator", &NiColorInterpolator::CreateObject);
  NiStream::RegisterLoader("NiBoolInterpolator", &NiBoolInterpolator::CreateObject);
  NiStream::RegisterLoader("NiBoolTimelineInterpolator", &NiBoolTimelineInterpolator::CreateObject);
}

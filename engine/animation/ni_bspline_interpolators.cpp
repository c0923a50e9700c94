/*
 * Samples spline channels over time for float, point, colour and transform animation. An Update
 * call turns the time into a normalised parameter with ParameterOf, evaluates its channels through
 * EvaluateChannel and stores the result in a member that also holds the constant value of a
 * channel without a curve. Control points and basis live in two linked objects, and a channel is a
 * handle, the index of its first value in the control point array. Asking again for the last time
 * returns the stored value. The compact classes reuse all this and add an array of ranges.
 */
#include "engine/animation/ni_bspline_interpolators.h"

#include <algorithm>

#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"
#include "platform/log.h"

NiImplementRTTI(NiBSplineInterpolator, NiInterpolator);
NiImplementRTTI(NiBSplineFloatInterpolator, NiBSplineInterpolator);
NiImplementRTTI(NiBSplinePoint3Interpolator, NiBSplineInterpolator);
NiImplementRTTI(NiBSplineColorInterpolator, NiBSplineInterpolator);
NiImplementRTTI(NiBSplineTransformInterpolator, NiBSplineInterpolator);
// A compact class names its full-precision counterpart as parent and inherits its Update method
// and stored value.
NiImplementRTTI(NiBSplineCompFloatInterpolator, NiBSplineFloatInterpolator);
NiImplementRTTI(NiBSplineCompPoint3Interpolator, NiBSplinePoint3Interpolator);
NiImplementRTTI(NiBSplineCompColorInterpolator, NiBSplineColorInterpolator);
NiImplementRTTI(NiBSplineCompTransformInterpolator, NiBSplineTransformInterpolator);

namespace {
// Takes the next linked object and keeps it only if it has the expected type. A wrong type is
// logged and becomes null, which EvaluateChannel later treats like a channel without a curve; an
// absent link is not logged.
template <class T>
T* LinkedAs(NiStream& stream, const char* what) {
  NiObject* object = stream.ReadLinkedObject();
  T* typed = NiDynamicCast<T>(object);
  if (object && !typed)
    plat::Log("scene files: a B-spline interpolator's %s is a %s; none used", what,
              object->GetClassRecord()->GetName());
  return typed;
}

bool SameObjects(const NiObject* a, const NiObject* b) {
  if (!a || !b) return !a && !b;
  return a->IsEqualTo(b);
}
}  // namespace

// --- Base ---

uint32_t NiBSplineInterpolator::GetControlPointCount(uint16_t channel) const {
  // Zero means that the channel has no curve, whether its number is out of range, a linked object
  // is missing or the handle is INVALID_HANDLE. The GetChannelPosed methods use this to tell a
  // constant from a curve. The number is checked first, so GetControlHandle is asked only about
  // channels within the count.
  if (channel >= GetChannelCount() || !m_spData || !m_spBasisData ||
      GetControlHandle(channel) == INVALID_HANDLE)
    return 0;
  return m_spBasisData->GetNumControlPoints();
}

void NiBSplineInterpolator::GetKeyTimeRange(float& begin, float& end) const {
  // These two extremes together mark an empty range, which is reported as 0 to 0 so that they stay
  // out of a caller's arithmetic.
  if (m_fStartTime == FLT_MAX && m_fEndTime == -FLT_MAX) {
    begin = end = 0.0f;
    return;
  }
  begin = m_fStartTime;
  end = m_fEndTime;
}

float NiBSplineInterpolator::ParameterOf(float time) const {
  const float t = (time - m_fStartTime) / (m_fEndTime - m_fStartTime);
  // With start 2 and end 6, time 3 gives 0.25, and time 1 gives -0.25, which becomes 0.
  // Not-a-number also becomes 0 because it fails the comparison; that happens at the start time
  // itself when start and end are equal, as 0 / 0.
  return t > 0.0f ? t : 0.0f;
}

// On false, out is untouched and the Update methods keep the value they already hold. out needs
// room for GetDimension(channel) floats.
bool NiBSplineInterpolator::EvaluateChannel(uint16_t channel, float t, float* out) const {
  const uint32_t handle = GetControlHandle(channel);
  if (handle == INVALID_HANDLE || !m_spData) return false;
  float offset = 0.0f;
  float halfRange = 0.0f;
  // The answer decides which array the handle refers to: true means the 16-bit values, expanded
  // with offset and halfRange, and false means the float array. A handle used with the wrong array
  // would name unrelated numbers.
  if (GetCompactRange(channel, offset, halfRange))
    return m_spData->EvaluateCompact(t, out, GetDimension(channel), m_spBasisData, handle, offset,
                                     halfRange);
  return m_spData->Evaluate(t, out, GetDimension(channel), m_spBasisData, handle);
}

void NiBSplineInterpolator::CopyBSplineMembers(NiBSplineInterpolator* clone,
                                               NiCloningContext& context) {
  CopyMembers(clone, context);
  clone->m_fStartTime = m_fStartTime;
  clone->m_fEndTime = m_fEndTime;
  // The control points are shared with the clone, since evaluation only reads them. The basis
  // rewrites its cached weights when the parameter changes, so the clone gets a cloned basis
  // through the context.
  clone->m_spData = m_spData;
  if (m_spBasisData)
    clone->m_spBasisData =
        static_cast<NiBSplineBasisData*>(m_spBasisData->GetOrCreateClone(context));
}

void NiBSplineInterpolator::LoadFromStream(NiStream& stream) {
  NiInterpolator::LoadFromStream(stream);
  stream.LoadValue(m_fStartTime);
  stream.LoadValue(m_fEndTime);
  // Links are taken in the order SaveToStream writes them, data before basis; swapped, both would
  // fail their type check and be dropped.
  m_spData = LinkedAs<NiBSplineData>(stream, "data");
  m_spBasisData = LinkedAs<NiBSplineBasisData>(stream, "basis");
}

bool NiBSplineInterpolator::RegisterForSave(NiStream& stream) {
  // When the base returns false, the linked objects are not visited from here. Otherwise they must
  // be registered too, because SaveToStream writes links to them.
  if (!NiInterpolator::RegisterForSave(stream)) return false;
  if (m_spData) m_spData->RegisterForSave(stream);
  if (m_spBasisData) m_spBasisData->RegisterForSave(stream);
  return true;
}

void NiBSplineInterpolator::SaveToStream(NiStream& stream) {
  NiInterpolator::SaveToStream(stream);
  stream.SaveValue(m_fStartTime);
  stream.SaveValue(m_fEndTime);
  stream.SaveLinkID(m_spData);
  stream.SaveLinkID(m_spBasisData);
}

bool NiBSplineInterpolator::IsEqualTo(const NiObject* other) const {
  if (!NiInterpolator::IsEqualTo(other)) return false;
  // Times must match exactly, while the linked objects are compared by their own IsEqualTo and not
  // by address, so separately loaded copies can be equal.
  const auto* o = static_cast<const NiBSplineInterpolator*>(other);
  return m_fStartTime == o->m_fStartTime && m_fEndTime == o->m_fEndTime &&
         SameObjects(m_spData, o->m_spData) && SameObjects(m_spBasisData, o->m_spBasisData);
}

void NiBSplineInterpolator::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiInterpolator::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiBSplineInterpolator"));
  strings->Add(NiMakeViewerFormatted("%s = %g", "m_fStartTime", double(m_fStartTime)));
  strings->Add(NiMakeViewerFormatted("%s = %g", "m_fEndTime", double(m_fEndTime)));
  if (m_spData) m_spData->AddDescriptionStrings(strings);
  if (m_spBasisData) m_spBasisData->AddDescriptionStrings(strings);
}

// --- Float ---

NiObject* NiBSplineFloatInterpolator::CreateObject() { return new NiBSplineFloatInterpolator; }

// Returns true even when no curve could be evaluated. The value handed out is then the one already
// stored, which may be INVALID_FLOAT, so the result alone does not tell a caller that the value is
// usable.
bool NiBSplineFloatInterpolator::UpdateFloat(float time, NiObjectNET*, float& value) {
  if (time != m_fLastTime) {
    float v = 0.0f;
    if (EvaluateChannel(0, ParameterOf(time), &v)) m_fFloatValue = v;
    // Recorded even after a failed evaluation, so a channel without a curve is not tried again
    // until the time changes.
    m_fLastTime = time;
  }
  value = m_fFloatValue;
  return true;
}

// A posed channel is a constant: it has no curve, but its stored value is usable. With a curve the
// answer is false, although the last sample sits in the same member.
bool NiBSplineFloatInterpolator::GetChannelPosed(uint16_t channel) const {
  return channel == 0 && GetControlPointCount(0) == 0 && m_fFloatValue != INVALID_FLOAT;
}

// Kept apart from CreateClone so that the compact class can fill a clone of its own type with the
// same members.
void NiBSplineFloatInterpolator::CopyFloatMembers(NiBSplineFloatInterpolator* clone,
                                                  NiCloningContext& context) {
  CopyBSplineMembers(clone, context);
  clone->m_fFloatValue = m_fFloatValue;
  clone->m_kFloatCPHandle = m_kFloatCPHandle;
}

NiObject* NiBSplineFloatInterpolator::CreateClone(NiCloningContext& context) {
  auto* clone = new NiBSplineFloatInterpolator;
  CopyFloatMembers(clone, context);
  return clone;
}

void NiBSplineFloatInterpolator::LoadFromStream(NiStream& stream) {
  NiBSplineInterpolator::LoadFromStream(stream);
  // Value, then handle, after the base fields: SaveToStream must write the same order.
  stream.LoadValue(m_fFloatValue);
  stream.LoadValue(m_kFloatCPHandle);
}

void NiBSplineFloatInterpolator::SaveToStream(NiStream& stream) {
  NiBSplineInterpolator::SaveToStream(stream);
  stream.SaveValue(m_fFloatValue);
  stream.SaveValue(m_kFloatCPHandle);
}

bool NiBSplineFloatInterpolator::IsEqualTo(const NiObject* other) const {
  if (!NiBSplineInterpolator::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiBSplineFloatInterpolator*>(other);
  // The stored value is also the last sample, so an interpolator that has been updated can differ
  // from an equal one that has not.
  return m_fFloatValue == o->m_fFloatValue && m_kFloatCPHandle == o->m_kFloatCPHandle;
}

void NiBSplineFloatInterpolator::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiBSplineInterpolator::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiBSplineFloatInterpolator"));
  strings->Add(NiMakeViewerFormatted("%s = %g", "m_fFloatValue", double(m_fFloatValue)));
  strings->Add(NiMakeViewerUInt("m_kFloatCPHandle", m_kFloatCPHandle));
}

// --- Point3 ---

NiObject* NiBSplinePoint3Interpolator::CreateObject() { return new NiBSplinePoint3Interpolator; }

bool NiBSplinePoint3Interpolator::UpdatePoint3(float time, NiObjectNET*, NiPoint3& value) {
  if (time != m_fLastTime) {
    // Left uninitialised because it is read only after EvaluateChannel has filled all three
    // components.
    float v[3];
    if (EvaluateChannel(0, ParameterOf(time), v)) m_kPoint3Value = NiPoint3(v[0], v[1], v[2]);
    m_fLastTime = time;
  }
  value = m_kPoint3Value;
  return true;
}

bool NiBSplinePoint3Interpolator::GetChannelPosed(uint16_t channel) const {
  return channel == 0 && GetControlPointCount(0) == 0 && !IsInvalid(m_kPoint3Value);
}

void NiBSplinePoint3Interpolator::CopyPoint3Members(NiBSplinePoint3Interpolator* clone,
                                                    NiCloningContext& context) {
  CopyBSplineMembers(clone, context);
  clone->m_kPoint3Value = m_kPoint3Value;
  clone->m_kPoint3CPHandle = m_kPoint3CPHandle;
}

NiObject* NiBSplinePoint3Interpolator::CreateClone(NiCloningContext& context) {
  auto* clone = new NiBSplinePoint3Interpolator;
  CopyPoint3Members(clone, context);
  return clone;
}

void NiBSplinePoint3Interpolator::LoadFromStream(NiStream& stream) {
  NiBSplineInterpolator::LoadFromStream(stream);
  // Reading three floats from the address of x relies on x, y and z lying next to each other in
  // NiPoint3.
  stream.LoadValues(&m_kPoint3Value.x, 3);
  stream.LoadValue(m_kPoint3CPHandle);
}

void NiBSplinePoint3Interpolator::SaveToStream(NiStream& stream) {
  NiBSplineInterpolator::SaveToStream(stream);
  stream.SaveValues(&m_kPoint3Value.x, 3);
  stream.SaveValue(m_kPoint3CPHandle);
}

bool NiBSplinePoint3Interpolator::IsEqualTo(const NiObject* other) const {
  if (!NiBSplineInterpolator::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiBSplinePoint3Interpolator*>(other);
  return m_kPoint3Value == o->m_kPoint3Value && m_kPoint3CPHandle == o->m_kPoint3CPHandle;
}

void NiBSplinePoint3Interpolator::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiBSplineInterpolator::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiBSplinePoint3Interpolator"));
  strings->Add(NiMakeViewerUInt("m_kPoint3CPHandle", m_kPoint3CPHandle));
}

// --- Colour ---

NiObject* NiBSplineColorInterpolator::CreateObject() { return new NiBSplineColorInterpolator; }

// All four colour components belong to one channel with one handle, so they are blended with the
// same weights at any time.
bool NiBSplineColorInterpolator::UpdateColor(float time, NiObjectNET*, NiColorRGBA& value) {
  if (time != m_fLastTime) {
    float v[4];
    if (EvaluateChannel(0, ParameterOf(time), v))
      m_kColorAValue = NiColorRGBA{v[0], v[1], v[2], v[3]};
    m_fLastTime = time;
  }
  value = m_kColorAValue;
  return true;
}

bool NiBSplineColorInterpolator::GetChannelPosed(uint16_t channel) const {
  return channel == 0 && GetControlPointCount(0) == 0 && !IsInvalid(m_kColorAValue);
}

void NiBSplineColorInterpolator::CopyColorMembers(NiBSplineColorInterpolator* clone,
                                                  NiCloningContext& context) {
  CopyBSplineMembers(clone, context);
  clone->m_kColorAValue = m_kColorAValue;
  clone->m_kColorACPHandle = m_kColorACPHandle;
}

NiObject* NiBSplineColorInterpolator::CreateClone(NiCloningContext& context) {
  auto* clone = new NiBSplineColorInterpolator;
  CopyColorMembers(clone, context);
  return clone;
}

void NiBSplineColorInterpolator::LoadFromStream(NiStream& stream) {
  NiBSplineInterpolator::LoadFromStream(stream);
  // Four floats from r onward, so the colour's members must lie together in the order SaveToStream
  // writes them.
  stream.LoadValues(&m_kColorAValue.r, 4);
  stream.LoadValue(m_kColorACPHandle);
}

void NiBSplineColorInterpolator::SaveToStream(NiStream& stream) {
  NiBSplineInterpolator::SaveToStream(stream);
  stream.SaveValues(&m_kColorAValue.r, 4);
  stream.SaveValue(m_kColorACPHandle);
}

bool NiBSplineColorInterpolator::IsEqualTo(const NiObject* other) const {
  if (!NiBSplineInterpolator::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiBSplineColorInterpolator*>(other);
  return m_kColorAValue == o->m_kColorAValue && m_kColorACPHandle == o->m_kColorACPHandle;
}

void NiBSplineColorInterpolator::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiBSplineInterpolator::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiBSplineColorInterpolator"));
  strings->Add(NiMakeViewerUInt("m_kColorACPHandle", m_kColorACPHandle));
}

// --- Transform ---

NiObject* NiBSplineTransformInterpolator::CreateObject() {
  return new NiBSplineTransformInterpolator;
}

uint32_t NiBSplineTransformInterpolator::GetDimension(uint16_t channel) const {
  // Floats per control point, indexed by channel: 3 for position, 4 for the rotation quaternion, 1
  // for scale. The order has to agree with the channel constants. An unknown channel gives 0,
  // which SpanStart rejects.
  static const uint32_t kDimensions[3] = {3, 4, 1};
  return channel < 3 ? kDimensions[channel] : 0;
}

// Each part has its own handle, so a transform can animate its rotation alone and leave the other
// two at INVALID_HANDLE.
uint32_t NiBSplineTransformInterpolator::GetControlHandle(uint16_t channel) const {
  switch (channel) {
    case POSITION:
      return m_kTransCPHandle;
    case ROTATION:
      return m_kRotCPHandle;
    case SCALE:
      return m_kScaleCPHandle;
    default:
      return INVALID_HANDLE;
  }
}

void NiBSplineTransformInterpolator::SetControlHandle(uint32_t handle, uint16_t channel) {
  if (channel == POSITION) m_kTransCPHandle = handle;
  if (channel == ROTATION) m_kRotCPHandle = handle;
  if (channel == SCALE) m_kScaleCPHandle = handle;
}

// The parts are judged separately, so one may be posed while another follows a curve. The last
// return can only mean scale, as numbers from 3 up have been turned away.
bool NiBSplineTransformInterpolator::GetChannelPosed(uint16_t channel) const {
  if (channel >= 3 || GetControlPointCount(channel) != 0) return false;
  if (channel == POSITION) return m_kTransformValue.IsTranslateValid();
  if (channel == ROTATION) return m_kTransformValue.IsRotateValid();
  return m_kTransformValue.IsScaleValid();
}

// Unlike the single-value classes, this returns false when no part of the transform is valid. One
// valid part is enough for true, so the others may still be invalid.
bool NiBSplineTransformInterpolator::UpdateTransform(float time, NiObjectNET*,
                                                     NiQuatTransform& value) {
  if (time == m_fLastTime) {
    value = m_kTransformValue;
    return !m_kTransformValue.IsFullyInvalid();
  }
  // One parameter serves all three channels, so ComputeBasis works out the weights for the first
  // curve and returns its cached answer for the others.
  const float t = ParameterOf(time);
  float v[4];
  // A channel without a curve keeps its part of the stored transform. The buffer can be reused
  // because each branch reads just the components its own channel filled.
  if (EvaluateChannel(POSITION, t, v)) m_kTransformValue.m_kTranslate = NiPoint3(v[0], v[1], v[2]);
  if (EvaluateChannel(ROTATION, t, v)) {
    NiQuaternion q(v[0], v[1], v[2], v[3]);
    // A blend of unit quaternions is generally shorter than unit length: halfway between (1, 0, 0,
    // 0) and (0, 1, 0, 0) lies (0.5, 0.5, 0, 0), of length about 0.71. It has to be normalised to
    // serve as a rotation.
    q.FastNormalize();
    m_kTransformValue.m_kRotate = q;
  }
  if (EvaluateChannel(SCALE, t, v)) m_kTransformValue.m_fScale = v[0];
  value = m_kTransformValue;
  if (m_kTransformValue.IsFullyInvalid()) return false;
  // Reached only with a usable result, so a fully invalid transform is evaluated again even if the
  // same time is asked for.
  m_fLastTime = time;
  return true;
}

void NiBSplineTransformInterpolator::CopyTransformMembers(NiBSplineTransformInterpolator* clone,
                                                          NiCloningContext& context) {
  CopyBSplineMembers(clone, context);
  // This also carries over the constants of the channels that have no curve.
  clone->m_kTransformValue = m_kTransformValue;
  clone->m_kTransCPHandle = m_kTransCPHandle;
  clone->m_kRotCPHandle = m_kRotCPHandle;
  clone->m_kScaleCPHandle = m_kScaleCPHandle;
}

NiObject* NiBSplineTransformInterpolator::CreateClone(NiCloningContext& context) {
  auto* clone = new NiBSplineTransformInterpolator;
  CopyTransformMembers(clone, context);
  return clone;
}

void NiBSplineTransformInterpolator::LoadFromStream(NiStream& stream) {
  NiBSplineInterpolator::LoadFromStream(stream);
  // The transform comes first, then the handles for position, rotation and scale. SaveToStream
  // mirrors this; a different order would give curves to the wrong parts.
  m_kTransformValue.LoadFromStream(stream);
  stream.LoadValue(m_kTransCPHandle);
  stream.LoadValue(m_kRotCPHandle);
  stream.LoadValue(m_kScaleCPHandle);
}

void NiBSplineTransformInterpolator::SaveToStream(NiStream& stream) {
  NiBSplineInterpolator::SaveToStream(stream);
  m_kTransformValue.SaveToStream(stream);
  stream.SaveValue(m_kTransCPHandle);
  stream.SaveValue(m_kRotCPHandle);
  stream.SaveValue(m_kScaleCPHandle);
}

bool NiBSplineTransformInterpolator::IsEqualTo(const NiObject* other) const {
  if (!NiBSplineInterpolator::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiBSplineTransformInterpolator*>(other);
  return m_kTransformValue.IsEqual(o->m_kTransformValue) &&
         m_kTransCPHandle == o->m_kTransCPHandle && m_kRotCPHandle == o->m_kRotCPHandle &&
         m_kScaleCPHandle == o->m_kScaleCPHandle;
}

void NiBSplineTransformInterpolator::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiBSplineInterpolator::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiBSplineTransformInterpolator"));
  m_kTransformValue.AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerUInt("m_kTransCPHandle", m_kTransCPHandle));
  strings->Add(NiMakeViewerUInt("m_kRotCPHandle", m_kRotCPHandle));
  strings->Add(NiMakeViewerUInt("m_kScaleCPHandle", m_kScaleCPHandle));
}

// --- Compact forms ---

#define NI_BSPLINE_COMPACT_IMPL(Class, Parent, CopyParent)                                       \
  NiObject* Class::CreateObject() { return new Class; }                                          \
  NiObject* Class::CreateClone(NiCloningContext& context) {                                      \
    auto* clone = new Class;                                                                     \
    CopyParent(clone, context);                                                                  \
    clone->m_afRange = m_afRange;                                                                \
    return clone;                                                                                \
  }                                                                                              \
  void Class::LoadFromStream(NiStream& stream) {                                                 \
    Parent::LoadFromStream(stream);                                                              \
    stream.LoadValues(m_afRange.data(), uint32_t(m_afRange.size()));                             \
  }                                                                                              \
  void Class::SaveToStream(NiStream& stream) {                                                   \
    Parent::SaveToStream(stream);                                                                \
    stream.SaveValues(m_afRange.data(), uint32_t(m_afRange.size()));                             \
  }                                                                                              \
  bool Class::IsEqualTo(const NiObject* other) const {                                           \
    return Parent::IsEqualTo(other) && m_afRange == static_cast<const Class*>(other)->m_afRange; \
  }                                                                                              \
  void Class::AddDescriptionStrings(NiViewerStringsArray* strings) const {                       \
    Parent::AddDescriptionStrings(strings);                                                      \
    strings->Add(NiMakeViewerHeader(#Class));                                                    \
  }
// Each expansion defines the factory and the overrides of one compact class. The ranges are read
// and written after the parent's fields, so the parent's layout stays unchanged in front of them.
// The clone is created as the compact class and then filled by the parent's copy helper, since the
// parent's own CreateClone would make a full-precision object without ranges.
NI_BSPLINE_COMPACT_IMPL(NiBSplineCompFloatInterpolator, NiBSplineFloatInterpolator,
                        CopyFloatMembers)
NI_BSPLINE_COMPACT_IMPL(NiBSplineCompPoint3Interpolator, NiBSplinePoint3Interpolator,
                        CopyPoint3Members)
NI_BSPLINE_COMPACT_IMPL(NiBSplineCompColorInterpolator, NiBSplineColorInterpolator,
                        CopyColorMembers)
NI_BSPLINE_COMPACT_IMPL(NiBSplineCompTransformInterpolator, NiBSplineTransformInterpolator,
                        CopyTransformMembers)
#undef NI_BSPLINE_COMPACT_IMPL

void NiRegisterBSplineLoaders() {
  // Each type name is tied to the factory that makes an empty object for LoadFromStream to fill.
  // NiBSplineInterpolator gets no entry, being the shared base of the others.
  NiStream::RegisterLoader("NiBSplineBasisData", &NiBSplineBasisData::CreateObject);
  NiStream::RegisterLoader("NiBSplineData", &NiBSplineData::CreateObject);
  NiStream::RegisterLoader("NiBSplineColorInterpolator", &NiBSplineColorInterpolator::CreateObject);
  NiStream::RegisterLoader("NiBSplineCompColorInterpolator",
                           &NiBSplineCompColorInterpolator::CreateObject);
  NiStream::RegisterLoader("NiBSplineCompFloatInterpolator",
                           &NiBSplineCompFloatInterpolator::CreateObject);
  NiStream::RegisterLoader("NiBSplineCompPoint3Interpolator",
                           &NiBSplineCompPoint3Interpolator::CreateObject);
  NiStream::RegisterLoader("NiBSplineCompTransformInterpolator",
                           &NiBSplineCompTransformInterpolator::CreateObject);
  NiStream::RegisterLoader("NiBSplineFloatInterpolator", &NiBSplineFloatInterpolator::CreateObject);
  NiStream::RegisterLoader("NiBSplinePoint3Interpolator",
                           &NiBSplinePoint3Interpolator::CreateObject);
  NiStream::RegisterLoader("NiBSplineTransformInterpolator",
                           &NiBSplineTransformInterpolator::CreateObject);
}

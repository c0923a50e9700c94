/*
 * Blends transform interpolators by their motion instead of their poses, so that movement carries
 * on when an entry's time loops. With two or more entries, each update takes every weighted
 * entry's change since its last sample, blends the changes and adds them to the accumulated
 * transform, which is then the whole pose. With one entry the accumulated transform is an offset,
 * and the pose is that offset composed with the entry's last sample. AddInterpolator and
 * RemoveInterpolator switch between the two meanings as the entry count changes. The record array
 * runs parallel to the base class's entry array and has to keep its size.
 */
#include "engine/animation/ni_blend_accum_transform_interpolator.h"

#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"

NiImplementRTTI(NiBlendAccumTransformInterpolator, NiBlendInterpolator);

namespace {

const NiQuaternion kIdentityRotation(1, 0, 0, 0);

// A valid transform that stands for no motion, unlike a fully invalid one, which the code below
// reads as no value yet.
NiQuatTransform IdentityTransform() {
  return NiQuatTransform(NiPoint3(0, 0, 0), kIdentityRotation, 1.0f);
}

NiQuaternion RotationOrIdentity(const NiQuatTransform& t) {
  return t.IsRotateValid() ? t.m_kRotate : kIdentityRotation;
}

// The frame that takes an entry's sample to the accumulated one.
NiMatrix3 FrameBetween(const NiQuatTransform& accumulated, const NiQuatTransform& sample) {
  // Conjugation inverts a unit quaternion, so this is the turn left over after undoing the
  // sample's. With the accumulated pose turned 90 degrees about an axis and the sample 30 about
  // the same axis, the frame turns by 60.
  return NiRotationMatrixOf(RotationOrIdentity(accumulated) *
                            NiQuaternion::Conjugate(RotationOrIdentity(sample)));
}

NiQuatTransform Sample(NiInterpolator* interpolator, float time, NiObjectNET* target) {
  NiQuatTransform v;
  // The return value is not used; whatever the interpolator leaves unset stays as the default
  // constructor made it.
  if (interpolator) interpolator->UpdateTransform(time, target, v);
  return v;
}

void ResetRecord(NiBlendAccumRecord& record) { record = NiBlendAccumRecord(); }

// Turns the translation only; the rotation and scale of the change are left as they are.
void TurnTranslation(NiQuatTransform& t, const NiMatrix3& frame) {
  if (t.IsTranslateValid()) t.m_kTranslate = frame * t.m_kTranslate;
}

void LoadMatrix(NiStream& stream, NiMatrix3& m) {
  // Nine values, row by row; SaveMatrix has to keep the same order.
  for (auto& row : m.m) stream.LoadValues(row, 3);
}
void SaveMatrix(NiStream& stream, const NiMatrix3& m) {
  for (const auto& row : m.m) stream.SaveValues(row, 3);
}

}  // namespace

NiBlendAccumTransformInterpolator::NiBlendAccumTransformInterpolator(bool managerControlled,
                                                                     float weightThreshold,
                                                                     uint8_t arraySize)
    : NiBlendInterpolator(managerControlled, weightThreshold, arraySize),
      m_pkAccumArray(NewRecords(arraySize)) {}

NiBlendAccumTransformInterpolator::~NiBlendAccumTransformInterpolator() { delete[] m_pkAccumArray; }

NiObject* NiBlendAccumTransformInterpolator::CreateObject() {
  return new NiBlendAccumTransformInterpolator;
}

// --- Entries ---

uint8_t NiBlendAccumTransformInterpolator::AddInterpolator(NiInterpolator* interpolator,
                                                           float weight, int8_t priority,
                                                           float easeFactor) {
  // Read before the base call, which can change the single index when a second entry joins.
  const uint8_t previousSingle = m_ucSingleIdx;
  const uint8_t index =
      NiBlendInterpolator::AddInterpolator(interpolator, weight, priority, easeFactor);
  if (index == INVALID_INDEX) return index;
  if (!m_pkAccumArray) m_pkAccumArray = NewRecords(m_ucArraySize);
  // An index can be used again, so what the slot's earlier entry left behind is wiped.
  ResetRecord(m_pkAccumArray[index]);
  // Makes the next update fit the offset to the new entry's first sample, so the pose goes on from
  // where it stood.
  if (m_ucInterpCount == 1) m_bReset = 1;
  if (m_ucInterpCount == 2 && previousSingle < m_ucArraySize) {
    // The single entry's pose so far moves into the accumulated transform.
    NiBlendAccumRecord& d = m_pkAccumArray[previousSingle];
    // The entry has not been sampled yet, so there is no pose to move.
    if (d.m_kLastValue.IsFullyInvalid()) {
      ResetRecord(d);
    } else {
      if (!m_kAccumulatedTransform.IsFullyInvalid())
        m_kAccumulatedTransform = NiQuatTransform::Compose(m_kAccumulatedTransform, d.m_kLastValue);
      // Needs the full pose computed above, since the frame relates that pose to the entry's
      // sample.
      d.m_kRefFrame = FrameBetween(m_kAccumulatedTransform, d.m_kLastValue);
    }
  }
  return index;
}

NiPointer<NiInterpolator> NiBlendAccumTransformInterpolator::RemoveInterpolator(uint8_t index) {
  // Has to run before the base call, while the count and the single index still describe the entry
  // being removed.
  if (m_ucInterpCount == 1 && index == m_ucSingleIdx && m_pkAccumArray && index < m_ucArraySize) {
    // The final pose stays in the accumulated transform.
    const NiQuatTransform& last = m_pkAccumArray[index].m_kLastValue;
    if (!m_kAccumulatedTransform.IsFullyInvalid() && !last.IsFullyInvalid())
      m_kAccumulatedTransform = NiQuatTransform::Compose(m_kAccumulatedTransform, last);
  }
  NiPointer<NiInterpolator> removed = NiBlendInterpolator::RemoveInterpolator(index);
  // Going down to one entry turns the accumulated pose back into an offset, which the reset flag
  // has UpdateSingle work out. Wiping the record also drops its blend change, which UpdateSingle
  // would otherwise take for the motion of a whole loop. A call that removed nothing changes
  // nothing here.
  if (m_ucInterpCount == 1 && removed && m_pkAccumArray && m_ucSingleIdx < m_ucArraySize) {
    m_bReset = 1;
    ResetRecord(m_pkAccumArray[m_ucSingleIdx]);
  }
  return removed;
}

bool NiBlendAccumTransformInterpolator::GrowArrays() {
  // The base call raises the size, and only the old number of records may be copied.
  const uint8_t oldSize = m_ucArraySize;
  if (!NiBlendInterpolator::GrowArrays()) return false;
  NiBlendAccumRecord* grown = NewRecords(m_ucArraySize);
  for (uint8_t i = 0; i < oldSize && m_pkAccumArray; ++i) grown[i] = m_pkAccumArray[i];
  delete[] m_pkAccumArray;
  m_pkAccumArray = grown;
  return true;
}

// --- Updates ---

bool NiBlendAccumTransformInterpolator::UpdateTransform(float time, NiObjectNET* target,
                                                        NiQuatTransform& value) {
  m_fLastTime = time;
  if (m_ucInterpCount == 0 || !m_pkAccumArray) return false;
  if (m_ucInterpCount == 1) return UpdateSingle(time, target, value);
  // Comes first because the loop skips entries by their normalized weight.
  NormalizeWeights();
  for (uint8_t i = 0; i < m_ucArraySize; ++i) {
    const NiBlendEntry& e = m_pkInterpArray[i];
    if (!e.m_spInterpolator || e.m_fNormalizedWeight == 0.0f) continue;
    const float t = EntryTime(e, time);
    // A time of -FLT_MAX means that the entry has no time to play at, so its record is left alone.
    if (t != -FLT_MAX) StepEntry(i, t, target);
  }
  return BlendEntries(value);
}

bool NiBlendAccumTransformInterpolator::UpdateSingle(float time, NiObjectNET* target,
                                                     NiQuatTransform& value) {
  const float t = SingleTime(time);
  if (t == -FLT_MAX || m_ucSingleIdx >= m_ucArraySize) return false;
  NiBlendAccumRecord& d = m_pkAccumArray[m_ucSingleIdx];
  NiInterpolator* source = m_pkSingleInterpolator;
  // A second update at the same time reuses the last sample and adds no motion.
  if (t != d.m_fLastTime) {
    // For a loop from 0 to 2 that moves 5 units a second along x, a step from 1.9 to 0.1 adds 10
    // to the offset. The pose goes from 9.5 to 10 + 0.5 = 10.5 instead of falling back to 0.5. The
    // loop's motion is worked out at the first wrap and kept in the record.
    if (t < d.m_fLastTime) {
      // The entry's time wrapped: one whole loop of motion is added.
      if (d.m_kDeltaValue.IsFullyInvalid()) {
        float begin = 0, end = 0;
        if (source) source->GetKeyTimeRange(begin, end);
        const NiQuatTransform b = Sample(source, begin, target);
        const NiQuatTransform e = Sample(source, end, target);
        d.m_kDeltaValue = NiQuatTransform::Compose(e, b.Invert());
      }
      if (!m_kAccumulatedTransform.IsFullyInvalid())
        m_kAccumulatedTransform =
            NiQuatTransform::Compose(m_kAccumulatedTransform, d.m_kDeltaValue);
    }
    d.m_kLastValue = Sample(source, t, target);
    d.m_fLastTime = t;
  }
  // Chooses the offset so that composing it with the current sample gives the accumulated pose
  // again: with the pose at x = 7 and the sample at x = 3 the offset is 4. With no pose yet it is
  // the inverse alone, and the result starts at the identity.
  if (m_bReset || m_kAccumulatedTransform.IsFullyInvalid()) {
    const NiQuatTransform inverse = d.m_kLastValue.Invert();
    m_kAccumulatedTransform = m_kAccumulatedTransform.IsFullyInvalid()
                                  ? inverse
                                  : NiQuatTransform::Compose(m_kAccumulatedTransform, inverse);
    m_bReset = 0;
  }
  if (m_kAccumulatedTransform.IsFullyInvalid()) return false;
  value = NiQuatTransform::Compose(m_kAccumulatedTransform, d.m_kLastValue);
  return true;
}

// Leaves in the record the entry's motion since its last step, turned into the accumulated frame,
// for BlendEntries to read.
void NiBlendAccumTransformInterpolator::StepEntry(uint8_t index, float time, NiObjectNET* target) {
  NiBlendAccumRecord& d = m_pkAccumArray[index];
  NiInterpolator* source = m_pkInterpArray[index].m_spInterpolator;
  if (!source || time == d.m_fLastTime) {
    // An entry that did not advance gives a zero change, so that the change of its last step is
    // not added twice.
    d.m_kDeltaValue = IdentityTransform();
    d.m_fLastTime = time;
    return;
  }
  // With no earlier sample to measure from, the current one stands in for it, and a forward step
  // then gives no motion.
  if (m_bReset || d.m_kLastValue.IsFullyInvalid()) {
    m_bReset = 0;
    d.m_kLastValue = Sample(source, time, target);
    d.m_kRefFrame = FrameBetween(m_kAccumulatedTransform, d.m_kLastValue);
  }
  NiQuatTransform current;
  // With the loop of 0 to 2 at 5 units a second, a step from 1.9 to 0.1 gives 10 - 9.5 = 0.5 for
  // the old loop and 0.5 for the new one, 1.0 in all.
  if (time < d.m_fLastTime) {
    // Wrapped: the rest of the old loop, then the new loop up to now.
    float begin = 0, end = 0;
    source->GetKeyTimeRange(begin, end);
    const NiQuatTransform e = Sample(source, end, target);
    const NiQuatTransform b = Sample(source, begin, target);
    current = Sample(source, time, target);
    d.m_kDeltaValue = NiQuatTransform::ComposeDelta(d.m_kLastValue.InvertParts(), e);
    TurnTranslation(d.m_kDeltaValue, d.m_kRefFrame);
    // The new loop's motion is measured from its begin pose, so the frame is rebuilt from that
    // pose. The old loop's part has to be turned before this line, with the old frame; later
    // forward steps use the new one.
    d.m_kRefFrame = FrameBetween(m_kAccumulatedTransform, b);
    NiQuatTransform sinceStart = NiQuatTransform::ComposeDelta(b.InvertParts(), current);
    TurnTranslation(sinceStart, d.m_kRefFrame);
    d.m_kDeltaValue = NiQuatTransform::ComposeDelta(d.m_kDeltaValue, sinceStart);
  } else {
    current = Sample(source, time, target);
    d.m_kDeltaValue = NiQuatTransform::ComposeDelta(d.m_kLastValue.InvertParts(), current);
    TurnTranslation(d.m_kDeltaValue, d.m_kRefFrame);
  }
  // Stored last, because the change above is measured from the previous sample.
  d.m_fLastTime = time;
  d.m_kLastValue = current;
}

// Adds the blended changes to the accumulated pose. The very first time there is no pose to add
// to, so the entries' samples are blended and become the pose.
bool NiBlendAccumTransformInterpolator::BlendEntries(NiQuatTransform& value) {
  // Without an accumulated pose yet, the samples themselves make the first.
  const bool absolute = m_kAccumulatedTransform.IsFullyInvalid();
  NiQuatTransform blended;
  const bool any =
      BlendTransforms(m_pkInterpArray, m_ucArraySize, blended, [&](uint8_t i, NiQuatTransform& v) {
        v = absolute ? m_pkAccumArray[i].m_kLastValue : m_pkAccumArray[i].m_kDeltaValue;
        return true;
      });
  // With nothing to blend, the accumulated pose and the caller's value stay untouched.
  if (!any) return false;
  const NiQuatTransform base = absolute ? IdentityTransform() : m_kAccumulatedTransform;
  m_kAccumulatedTransform = NiQuatTransform::ComposeDelta(base, blended);
  if (m_kAccumulatedTransform.IsFullyInvalid()) return false;
  value = m_kAccumulatedTransform;
  return true;
}

// Gives the pose of the last update without sampling anything or changing state. A single entry
// needs its last sample composed on, as the accumulated transform is then only an offset.
bool NiBlendAccumTransformInterpolator::GetCurrentTransform(NiQuatTransform& value) const {
  if (m_kAccumulatedTransform.IsFullyInvalid()) return false;
  if (m_ucInterpCount == 1 && m_pkAccumArray && m_ucSingleIdx < m_ucArraySize)
    value = NiQuatTransform::Compose(m_kAccumulatedTransform,
                                     m_pkAccumArray[m_ucSingleIdx].m_kLastValue);
  else
    value = m_kAccumulatedTransform;
  return true;
}

// --- Records, equality, clones, description ---

void NiBlendAccumTransformInterpolator::LoadFromStream(NiStream& stream) {
  // The base part sets the array size, which decides how many records follow in the stream.
  NiBlendInterpolator::LoadFromStream(stream);
  delete[] m_pkAccumArray;
  m_pkAccumArray = NewRecords(m_ucArraySize);
  for (uint8_t i = 0; i < m_ucArraySize; ++i) {
    NiBlendAccumRecord& r = m_pkAccumArray[i];
    r.m_kLastValue.LoadFromStream(stream);
    r.m_kDeltaValue.LoadFromStream(stream);
    LoadMatrix(stream, r.m_kRefFrame);
  }
  m_kAccumulatedTransform.LoadFromStream(stream);
  // The flag is not in the stream; a loaded accumulated transform is carried on as it stands.
  m_bReset = 0;
}

void NiBlendAccumTransformInterpolator::SaveToStream(NiStream& stream) {
  NiBlendInterpolator::SaveToStream(stream);
  // Written in place of each record when there is no array, since loading expects one record per
  // slot.
  const NiBlendAccumRecord blank;
  for (uint8_t i = 0; i < m_ucArraySize; ++i) {
    const NiBlendAccumRecord& r = m_pkAccumArray ? m_pkAccumArray[i] : blank;
    r.m_kLastValue.SaveToStream(stream);
    r.m_kDeltaValue.SaveToStream(stream);
    SaveMatrix(stream, r.m_kRefFrame);
  }
  m_kAccumulatedTransform.SaveToStream(stream);
}

bool NiBlendAccumTransformInterpolator::IsEqualTo(const NiObject* other) const {
  // The base comparison runs first and has to settle that the other object is of this class before
  // the cast. The records are not compared.
  return NiBlendInterpolator::IsEqualTo(other) &&
         m_kAccumulatedTransform.IsEqual(
             static_cast<const NiBlendAccumTransformInterpolator*>(other)->m_kAccumulatedTransform);
}

NiObject* NiBlendAccumTransformInterpolator::CreateClone(NiCloningContext& context) {
  auto* clone = new NiBlendAccumTransformInterpolator;
  CopyBlendMembers(clone, context);
  clone->m_pkAccumArray = NewRecords(m_ucArraySize);
  // Copies the records by value, so the clone carries on from the same samples with an array of
  // its own.
  for (uint8_t i = 0; i < m_ucArraySize && m_pkAccumArray; ++i)
    clone->m_pkAccumArray[i] = m_pkAccumArray[i];
  clone->m_kAccumulatedTransform = m_kAccumulatedTransform;
  return clone;
}

void NiBlendAccumTransformInterpolator::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiBlendInterpolator::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiBlendAccumTransformInterpolator"));
  m_kAccumulatedTransform.AddDescriptionStrings(strings);
}

// Registers this one class under the name that the library's table also uses, for use without the
// library's init.
void NiRegisterBlendAccumTransformInterpolatorLoader() {
  NiStream::RegisterLoader("NiBlendAccumTransformInterpolator",
                           &NiBlendAccumTransformInterpolator::CreateObject);
}

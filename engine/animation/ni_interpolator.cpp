/*
 * Does the arithmetic on transforms whose translation, rotation and scale can each be unset, and
 * supplies the fallback behaviour of interpolators. Inverting and composing start from a result
 * with nothing set and fill in just the parts their inputs have, so unset parts carry through. A
 * root interpolator yields no value: its update calls return false and leave the output alone, and
 * its key range is 0 to 0. The key-based root works out its range through the channel accessors
 * that concrete classes provide.
 */
#include "engine/animation/ni_interpolator.h"

#include <algorithm>

#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"

NiImplementRTTI(NiInterpolator, NiObject);
NiImplementRTTI(NiKeyBasedInterpolator, NiInterpolator);

// IsInvalid compares every component with these, whereas NiQuatTransform looks at x (m_fX for a
// rotation) alone.
const NiPoint3 NiInterpolator::INVALID_POINT3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
const NiQuaternion NiInterpolator::INVALID_QUATERNION(-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);
const NiColorRGBA NiInterpolator::INVALID_COLORA{-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};

namespace {
constexpr uint32_t kNoValidityBytesVersion = 0x0A01006E;  // 10.1.0.110
}  // namespace

// Needs a unit quaternion, since the diagonal is built as 1 minus squares. With w = z = 0.7071,
// m[0][1] is -1 and m[1][0] is 1: a quarter turn about z.
NiMatrix3 NiRotationMatrixOf(const NiQuaternion& q) {
  const float w = q.m_fW, x = q.m_fX, y = q.m_fY, z = q.m_fZ;
  NiMatrix3 m;
  m.m[0][0] = 1 - 2 * (y * y + z * z);
  m.m[0][1] = 2 * (x * y - w * z);
  m.m[0][2] = 2 * (x * z + w * y);
  m.m[1][0] = 2 * (x * y + w * z);
  m.m[1][1] = 1 - 2 * (x * x + z * z);
  m.m[1][2] = 2 * (y * z - w * x);
  m.m[2][0] = 2 * (x * z - w * y);
  m.m[2][1] = 2 * (y * z + w * x);
  m.m[2][2] = 1 - 2 * (x * x + y * y);
  return m;
}

// --- NiQuatTransform ---

void NiQuatTransform::LoadFromStream(NiStream& stream) {
  NiLoadStreamValue(stream, m_kTranslate);
  NiLoadStreamValue(stream, m_kRotate);
  NiLoadStreamValue(stream, m_fScale);
  // The flags follow all three values and can only unset a part: a true flag leaves a part that
  // was loaded as the marker unset.
  if (stream.GetFileVersion() < kNoValidityBytesVersion) {
    SetTranslateValid(stream.LoadBool());
    SetRotateValid(stream.LoadBool());
    SetScaleValid(stream.LoadBool());
  }
}

void NiQuatTransform::SaveToStream(NiStream& stream) const {
  NiSaveStreamValue(stream, m_kTranslate);
  NiSaveStreamValue(stream, m_kRotate);
  NiSaveStreamValue(stream, m_fScale);
}

bool NiQuatTransform::IsEqual(const NiQuatTransform& other) const {
  return m_kTranslate == other.m_kTranslate && m_kRotate == other.m_kRotate &&
         m_fScale == other.m_fScale;
}

void NiQuatTransform::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  strings->Add(NiMakeViewerHeader("NiQuatTransform"));
  strings->Add(NiMakeViewerFormatted("%s", m_kTranslate.Describe("m_kTranslate").c_str()));
  strings->Add(NiMakeViewerFormatted("%s", m_kRotate.Describe("m_kRotate").c_str()));
  strings->Add(NiMakeViewerFloat("m_fScale", m_fScale));
}

NiQuatTransform NiQuatTransform::InvertParts() const {
  NiQuatTransform r;
  if (IsScaleValid()) r.m_fScale = 1.0f / m_fScale;
  if (IsRotateValid()) r.m_kRotate = NiQuaternion::Conjugate(m_kRotate);
  if (IsTranslateValid()) r.m_kTranslate = -m_kTranslate;
  return r;
}

// Solves p' = s * R * p + t for p, so the translation is negated, turned back and scaled back.
// With scale 2, no turn and translation (4, 0, 0) the result has scale 0.5 and translation (-2, 0,
// 0).
NiQuatTransform NiQuatTransform::Invert() const {
  NiQuatTransform r;
  float k = 1.0f;
  if (IsScaleValid()) {
    r.m_fScale = 1.0f / m_fScale;
    k = r.m_fScale;
  }
  NiMatrix3 m;
  if (IsRotateValid()) {
    r.m_kRotate = NiQuaternion::Conjugate(m_kRotate);
    m = NiRotationMatrixOf(r.m_kRotate);
  }
  if (IsTranslateValid()) r.m_kTranslate = (m * -m_kTranslate) * k;
  return r;
}

NiQuatTransform NiQuatTransform::Compose(const NiQuatTransform& a, const NiQuatTransform& b) {
  NiQuatTransform r;
  float k = 1.0f;
  // A part is set only when both inputs have it; one side alone is not passed through.
  if (a.IsScaleValid() && b.IsScaleValid()) {
    r.m_fScale = a.m_fScale * b.m_fScale;
    k = r.m_fScale;
  }
  NiMatrix3 m;
  if (a.IsRotateValid() && b.IsRotateValid()) {
    r.m_kRotate = a.m_kRotate * b.m_kRotate;
    // Keeps the product at unit length, which NiRotationMatrixOf needs if the result is composed
    // again.
    r.m_kRotate.Normalize();
    m = NiRotationMatrixOf(a.m_kRotate);
  }
  if (a.IsTranslateValid() && b.IsTranslateValid())
    r.m_kTranslate = a.m_kTranslate + (m * b.m_kTranslate) * k;
  return r;
}

// Unlike Compose, adds the translations without turning or scaling b's: (1, 0, 0) and (0, 3, 0)
// give (1, 3, 0) whatever a's rotation is.
NiQuatTransform NiQuatTransform::ComposeDelta(const NiQuatTransform& a, const NiQuatTransform& b) {
  NiQuatTransform r;
  if (a.IsScaleValid() && b.IsScaleValid()) r.m_fScale = a.m_fScale * b.m_fScale;
  if (a.IsRotateValid() && b.IsRotateValid()) {
    r.m_kRotate = a.m_kRotate * b.m_kRotate;
    r.m_kRotate.Normalize();
  }
  if (a.IsTranslateValid() && b.IsTranslateValid())
    r.m_kTranslate = a.m_kTranslate + b.m_kTranslate;
  return r;
}

// --- NiInterpolator ---

bool NiInterpolator::UpdateTransform(float, NiObjectNET*, NiQuatTransform&) { return false; }
bool NiInterpolator::UpdateColor(float, NiObjectNET*, NiColorRGBA&) { return false; }
bool NiInterpolator::UpdatePoint3(float, NiObjectNET*, NiPoint3&) { return false; }
bool NiInterpolator::UpdateQuaternion(float, NiObjectNET*, NiQuaternion&) { return false; }
bool NiInterpolator::UpdateFloat(float, NiObjectNET*, float&) { return false; }
bool NiInterpolator::UpdateBool(float, NiObjectNET*, bool&) { return false; }

void NiInterpolator::GetKeyTimeRange(float& begin, float& end) const {
  begin = 0.0f;
  end = 0.0f;
}

// The range is ignored here; key-based overrides call this first and then cut the clone's keys.
NiInterpolator* NiInterpolator::CloneForTimeRange(float, float) {
  auto* clone = static_cast<NiInterpolator*>(Clone());
  if (clone) clone->UnbindTargets();
  return clone;
}

void NiInterpolator::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiInterpolator"));
}

// --- NiKeyBasedInterpolator ---

void NiKeyBasedInterpolator::GetKeyTimeRange(float& begin, float& end) const {
  // Starts inverted so that the first channel with keys sets both ends. Just the first and last
  // key of a channel are read, so keys must be in time order. Channels spanning 0.5 to 2 and 1 to
  // 3 give 0.5 to 3.
  begin = FLT_MAX;
  end = -FLT_MAX;
  for (uint16_t c = 0; c < GetChannelCount(); ++c) {
    const uint32_t count = GetChannelKeyCount(c);
    // Also keeps count - 1 below from wrapping round on an empty channel.
    if (!GetChannelKeys(c) || !count) continue;
    begin = std::min(begin, GetChannelKeyAt(0, c)->m_fTime);
    end = std::max(end, GetChannelKeyAt(count - 1, c)->m_fTime);
  }
  if (begin == FLT_MAX && end == -FLT_MAX) begin = end = 0.0f;
}

void NiKeyBasedInterpolator::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiInterpolator::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiKeyBasedInterpolator"));
}

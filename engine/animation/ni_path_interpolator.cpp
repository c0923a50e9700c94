/*
 * Evaluates a curve through position keys, with an optional rotation that follows it. Time goes
 * through the percentage keys to a percentage, that to a segment and a parameter u, and those to a
 * position and a follow matrix. At constant speed the percentage is a share of the total length,
 * found with a table of lengths at the keys and refined by Newton steps. The interpolator adds a
 * cache of the last result, key channels and streaming around the curve. The curve's search hints
 * and length table are state that changes during evaluation, and HasKeys must hold before a
 * position is asked for.
 */
#include "engine/animation/ni_path_interpolator.h"

#include <cmath>

#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"
#include "platform/log.h"

NiImplementRTTI(NiPathInterpolator, NiKeyBasedInterpolator);

namespace {

// Five-point Gauss-Legendre rule on [0, 1].
constexpr float kGaussPoints[5] = {0.046910077f, 0.23076534f, 0.5f, 0.76923466f, 0.9530899f};
// The weights add up to 1, so a constant integrand comes back unchanged.
constexpr float kGaussWeights[5] = {0.11846344f, 0.23931433f, 0.28444445f, 0.23931433f,
                                    0.11846344f};
// atan(1) is a quarter of pi, so this factor scales the banking curve to reach exactly 1 when
// curvature equals the maximum.
constexpr float kFourOverPi = 1.2732395f;

NiPoint3 Normalised(const NiPoint3& v) {
  const float length = v.Length();
  // A vector too short to have a usable direction becomes zero instead of being divided by a tiny
  // length.
  return length > 1e-6f ? v * (1.0f / length) : NiPoint3(0, 0, 0);
}

template <class T>
T* LinkedData(NiStream& stream, const char* what) {
  // The link ID is consumed even when the object is then rejected, so the next link still lines
  // up. A null link gives null without a log entry.
  NiObject* object = stream.GetObjectFromLinkID();
  if (object && !object->IsKindOf(&T::ms_RTTI)) {
    plat::Log("scene files: a path's %s is a %s; none used", what,
              object->GetClassRecord()->GetName());
    return nullptr;
  }
  return static_cast<T*>(object);
}

bool SameData(const NiObject* a, const NiObject* b) {
  if (!a || !b) return !a && !b;
  return a->IsEqualTo(b);
}

}  // namespace

// --- The curve ---

NiPosKey* NiPathCurve::PathKey(uint32_t index) const {
  // Keys are stepped by their stored size because it depends on the key type. Neither the data
  // pointer nor the index is checked here.
  return NiKeyAt<NiPosKey>(m_spPathData->GetKeys(), index, m_spPathData->GetKeySize());
}

bool NiPathCurve::HasKeys() const {
  return m_spPctData && m_spPctData->GetKeys() && m_spPathData && m_spPathData->GetKeys();
}

float NiPathCurve::Percentage(float time) {
  return NiFloatKey::Evaluate(time, m_spPctData->GetKeys(), m_spPctData->GetType(),
                              m_spPctData->GetNumKeys(), m_uiPctHint, m_spPctData->GetKeySize());
}

// A path of one key has no segment: everything sits on that key.
NiPathCurve::Segment NiPathCurve::FindSegment(float p) {
  const uint32_t n = GetPathKeyCount();
  if (n < 2) return {};
  // Percentages outside the key range are held at the first or last key.
  if (p <= PathKey(0)->m_fTime) return {0, 1, 0.0f};
  if (p >= PathKey(n - 1)->m_fTime) return {n - 2, n - 1, 1.0f};
  // The hint is usable only if it names the start of a segment, so the last key and anything past
  // it fall back to 0.
  const uint32_t start = m_uiPathHint < n - 1 ? m_uiPathHint : 0;
  // The first pass runs from the hint to the end, which is short when time moves forwards; the
  // second starts at key 0 for when it has jumped back.
  for (uint32_t pass = 0; pass < 2; ++pass) {
    for (uint32_t i = pass ? 0 : start; i + 1 < n; ++i) {
      const float t0 = PathKey(i)->m_fTime, t1 = PathKey(i + 1)->m_fTime;
      if (t0 == p) {
        m_uiPathHint = i;
        return {i, i + 1, 0.0f};
      }
      // With key times 0, 0.25 and 1, a percentage of 0.5 lies in segment 1 to 2 at u = 0.25 /
      // 0.75, about 0.33. The strict comparisons keep the divisor above zero.
      if (t0 < p && p < t1) {
        m_uiPathHint = i;
        return {i, i + 1, (p - t0) / (t1 - t0)};
      }
    }
  }
  // Key times out of order leave no segment around p.
  return {0, 1, 0.0f};
}

NiPathCurve::Segment NiPathCurve::FindSegmentByArcLength(float p) {
  const uint32_t n = GetPathKeyCount();
  if (n < 2) return {};
  if (m_kArcLengths.size() != n) {
    // ComputeArcLengthTable returns at once while the total is not negative, so it is reset to
    // force a rebuild for the new key count.
    m_fTotalLength = -1.0f;
    ComputeArcLengthTable();
  }
  if (p == 0.0f) return {0, 1, 0.0f};
  // Negative values wrap round: -0.25 becomes 0.75, and -1 becomes 1, which is why the test for 1
  // follows. Values above 1 wrap as well, 2.25 to 0.25, while exactly 1 stays at the end of the
  // path.
  if (p < 0.0f) p = std::fmod(p, 1.0f) + 1.0f;
  if (p == 1.0f) return {n - 2, n - 1, 1.0f};
  if (p > 1.0f) p = std::fmod(p, 1.0f);
  const float length = p * m_fTotalLength;
  // With lengths 0, 2 and 6 at the keys, a percentage of 0.5 asks for length 3. That is segment 1,
  // 1 unit into its 4, so the first guess is u = 0.25.
  uint32_t i = 0;
  while (i + 2 < n && length > m_kArcLengths[i + 1]) ++i;
  const float e = length - m_kArcLengths[i];
  const float span = m_kArcLengths[i + 1] - m_kArcLengths[i];
  Segment s{i, i + 1, span > 0.0f ? e / span : 0.0f};
  // Newton's method corrects u, since equal steps in u need not cover equal distances: the length
  // error divided by the speed at u is the next correction. It ends within 0.0001 units, after 32
  // steps, or where a zero speed would be the divisor.
  for (int step = 0; step < 32; ++step) {
    const float diff = SegmentArcLength(s) - e;
    if (std::fabs(diff) <= 0.0001f) break;
    const float speed = SegmentSpeed(s);
    if (speed == 0.0f) break;
    s.u = float(double(s.u) - double(diff) / double(speed));
  }
  m_uiPathHint = i;
  return s;
}

NiPathCurve::Segment NiPathCurve::FindSegmentFor(float p) {
  return (m_usFlags & PATH_CONSTANT_SPEED) ? FindSegmentByArcLength(p) : FindSegment(p);
}

NiPoint3 NiPathCurve::SegmentPosition(const Segment& s) const {
  // A default Segment has i equal to j, as for a path of one key, and yields that key's value.
  if (s.i == s.j || s.j >= GetPathKeyCount()) return PathKey(s.i)->m_kValue;
  const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::POS, m_spPathData->GetType());
  // Starting from key i means that a key type without an interpolation function holds that value.
  NiPoint3 out = PathKey(s.i)->m_kValue;
  if (row.Interpolate) row.Interpolate(s.u, PathKey(s.i), PathKey(s.j), &out);
  return out;
}

float NiPathCurve::SegmentSpeed(const Segment& s) const {
  // Speed here is distance per unit of u within the segment, not per second; a place without a
  // real segment has none.
  if (s.i == s.j || s.j >= GetPathKeyCount()) return 0.0f;
  const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::POS, m_spPathData->GetType());
  NiPoint3 d;
  if (row.FirstDerivative) row.FirstDerivative(s.u, PathKey(s.i), PathKey(s.j), d);
  return d.Length();
}

float NiPathCurve::SegmentArcLength(const Segment& s) const {
  // Integrates speed from 0 to s.u by squeezing the sample points into that range and scaling the
  // sum by its width. A steady speed of 4 up to u = 0.5 gives 2.
  float sum = 0.0f;
  for (int k = 0; k < 5; ++k)
    sum += kGaussWeights[k] * SegmentSpeed(Segment{s.i, s.j, s.u * kGaussPoints[k]});
  return s.u * sum;
}

float NiPathCurve::ComputeArcLengthTable() {
  // A total of zero or more counts as already computed, so it must be made negative before a
  // rebuild.
  if (m_fTotalLength >= 0.0f) return m_fTotalLength;
  const uint32_t n = GetPathKeyCount();
  m_kArcLengths.assign(n, 0.0f);
  // Entry i is the distance from the start to key i: segments of length 2 and 4 give 0, 2 and 6.
  for (uint32_t i = 0; i + 1 < n; ++i)
    m_kArcLengths[i + 1] = m_kArcLengths[i] + SegmentArcLength(Segment{i, i + 1, 1.0f});
  m_fTotalLength = n ? m_kArcLengths[n - 1] : 0.0f;
  return m_fTotalLength;
}

void NiPathCurve::RefreshArcLengthTable() {
  if (!(m_usFlags & PATH_TABLE_STALE)) return;
  m_fTotalLength = ComputeArcLengthTable();
  m_usFlags &= uint16_t(~PATH_TABLE_STALE);
}

void NiPathCurve::Frame(uint32_t i, float u, NiPoint3& t, NiPoint3& n, NiPoint3& b,
                        float& k) const {
  // Key i + 1 is read as well, so i must be at most the key count minus 2; callers check this.
  NiPosKey::ComputeFrame(u, PathKey(i), PathKey(i + 1), m_spPathData->GetType(), t, n, b, k);
}

NiMatrix3 NiPathCurve::ComputeFollowMatrix(const Segment& s) const {
  const uint32_t n = GetPathKeyCount();
  NiMatrix3 m;  // identity
  // Without a real segment there is no direction to follow, so the result is the identity.
  if (n < 2 || s.j >= n || s.i == s.j) return m;
  NiPoint3 tangent, normal, binormal;
  float curvature = 0.0f;
  Frame(s.i, s.u, tangent, normal, binormal, curvature);
  const bool curveFrame = (m_usFlags & PATH_CURVE_FRAME) != 0;
  const bool wrap = !(m_usFlags & PATH_NO_WRAP);
  const float sm = m_fSmoothing;
  // Zero smoothing must skip this block, as the blend weights divide by twice its value.
  if (curveFrame && sm != 0.0f) {
    NiPoint3 t2, n1, n2, b2;
    float k1 = 0.0f, k2 = 0.0f;
    if (s.u >= 1.0f - sm) {
      // Near the end: blend towards the next segment's normal.
      const uint32_t next = wrap && s.j == n - 1 ? 0 : s.j;
      // Here next is the start key of the following segment. The last key starts none, so without
      // wrapping there is nothing to blend with there.
      if (next < n - 1) {
        // The weight of this segment's normal falls from 1 at u = 1 - sm to 0.5 at the key. With
        // sm = 0.1 and u = 0.95 it is 0.15 / 0.2 = 0.75. The next segment takes over at 0.5, so
        // the two sides meet.
        const float w = (1.0f - s.u + sm) / (2.0f * sm);
        Frame(s.i, 1.0f - sm, t2, n1, b2, k1);
        Frame(next, sm, t2, n2, b2, k2);
        normal = Normalised(n1 * w + n2 * (1.0f - w));
        curvature = (1.0f - w) * k2 + w * k1;
        // The tangent is not blended, so the binormal is rebuilt from it and the new normal.
        binormal = tangent.Cross(normal);
      }
    } else if (s.u <= sm) {
      // This is the end key of the preceding segment. It stays 0 on the first segment of a path
      // that does not wrap, which has no predecessor.
      const uint32_t end = wrap && s.i == 0 ? n - 1 : s.i;
      if (end != 0) {
        const float v = (sm - s.u) / (2.0f * sm);
        Frame(s.i, sm, t2, n1, b2, k1);
        Frame(end - 1, 1.0f - sm, t2, n2, b2, k2);
        normal = Normalised(n1 * (1.0f - v) + n2 * v);
        curvature = v * k2 + (1.0f - v) * k1;
        binormal = tangent.Cross(normal);
      }
    }
  }
  NiPoint3 c0, c1, c2;
  if (curveFrame) {
    // Negating both the normal and the binormal keeps the frame right-handed.
    c0 = tangent;
    c1 = -normal;
    c2 = -binormal;
  } else {
    c0 = tangent;
    // Crossing with the Z axis keeps the side axis horizontal. A tangent along X gives side Y and
    // up Z, the identity.
    c1 = NiPoint3::UnitCross(NiPoint3(0, 0, 1), tangent);
    c2 = tangent.Cross(c1);
  }
  // Negating two columns is a half turn about the third, so the matrix stays a rotation while the
  // object faces backwards.
  if (m_usFlags & PATH_FLIP) {
    c0 = -c0;
    c1 = -c1;
  }
  // Quarter turns move the tangent from column 0 to column 1 or 2; the negated column preserves
  // handedness. Other axis values leave it in column 0.
  if (m_sFollowAxis == 1) {
    const NiPoint3 old0 = c0;
    c0 = -c1;
    c1 = old0;
  } else if (m_sFollowAxis == 2) {
    const NiPoint3 old0 = c0;
    c0 = -c2;
    c2 = old0;
  }
  m.SetColumns(c0, c1, c2);
  if (m_usFlags & PATH_BANK) {
    float angle = float(m_iBankDir) * m_fMaxBankAngle;
    // Half the maximum curvature gives about 0.59 of the full bank angle; at or above the maximum
    // the full angle applies.
    if (m_fMaxCurvature > curvature) angle *= kFourOverPi * std::atan(curvature / m_fMaxCurvature);
    NiMatrix3 bank;
    bank.MakeRotation(angle, tangent);
    // The tangent is given in the path's space, so the bank is multiplied on the left, after the
    // follow rotation.
    m = bank * m;
  }
  return m;
}

void NiPathCurve::Load(NiStream& stream) {
  stream.LoadValue(m_usFlags);
  stream.LoadValue(m_iBankDir);
  stream.LoadValue(m_fMaxBankAngle);
  stream.LoadValue(m_fSmoothing);
  stream.LoadValue(m_sFollowAxis);
  // The path link comes before the percentage link; Link must resolve them in that order.
  stream.ReadLinkID();
  stream.ReadLinkID();
}

void NiPathCurve::Link(NiStream& stream) {
  m_spPathData = LinkedData<NiPosData>(stream, "path data");
  m_spPctData = LinkedData<NiFloatData>(stream, "percentage data");
  // The record holds no length table, so it counts as stale whatever the loaded flags say, until
  // constant speed needs it built here.
  m_usFlags |= PATH_TABLE_STALE;
  if (m_usFlags & PATH_CONSTANT_SPEED) {
    m_fTotalLength = ComputeArcLengthTable();
    m_usFlags &= uint16_t(~PATH_TABLE_STALE);
  }
  if (const uint32_t n = GetPathKeyCount()) {
    const NiKeyOperations& row =
        NiKeyOperationTable::Row(NiKeyContent::POS, m_spPathData->GetType());
    // The maximum curvature is not in the record either and is derived from the keys.
    if (row.MaxCurvature) m_fMaxCurvature = row.MaxCurvature(m_spPathData->GetKeys(), n);
  }
}

void NiPathCurve::Save(NiStream& stream) const {
  stream.SaveValue(m_usFlags);
  stream.SaveValue(m_iBankDir);
  stream.SaveValue(m_fMaxBankAngle);
  stream.SaveValue(m_fSmoothing);
  stream.SaveValue(m_sFollowAxis);
  stream.SaveLinkID(m_spPathData);
  stream.SaveLinkID(m_spPctData);
}

bool NiPathCurve::IsEqual(const NiPathCurve& o) const {
  if (!SameData(m_spPathData, o.m_spPathData) || !SameData(m_spPctData, o.m_spPctData))
    return false;
  // A table holds one length per path key.
  if (m_kArcLengths.empty() != o.m_kArcLengths.empty() || m_kArcLengths != o.m_kArcLengths)
    return false;
  // The compared bits include the stale bit, so curves whose tables are in different states are
  // unequal. The search hints take no part.
  return m_fTotalLength == o.m_fTotalLength &&
         (m_usFlags & PATH_ALL_BITS) == (o.m_usFlags & PATH_ALL_BITS) &&
         m_iBankDir == o.m_iBankDir && m_fMaxBankAngle == o.m_fMaxBankAngle &&
         m_fSmoothing == o.m_fSmoothing && m_sFollowAxis == o.m_sFollowAxis;
}

void NiPathCurve::CopySettingsTo(NiPathCurve& clone) const {
  clone.m_usFlags = m_usFlags;
  clone.m_iBankDir = m_iBankDir;
  clone.m_fMaxBankAngle = m_fMaxBankAngle;
  clone.m_fSmoothing = m_fSmoothing;
  clone.m_sFollowAxis = m_sFollowAxis;
  clone.m_kArcLengths = m_kArcLengths;
  clone.m_fTotalLength = m_fTotalLength;
  clone.m_fMaxCurvature = m_fMaxCurvature;
}

void NiPathCurve::FinishClone() {
  const uint16_t stale = PATH_CONSTANT_SPEED | PATH_TABLE_STALE;
  // Only a constant-speed curve marked stale and without a table needs work. The path keys must
  // already be set.
  if ((m_usFlags & stale) != stale || !m_kArcLengths.empty()) return;
  // The total may have been copied from the source, and a non-negative one would stop the build.
  m_fTotalLength = -1.0f;
  m_fTotalLength = ComputeArcLengthTable();
  m_usFlags &= uint16_t(~PATH_TABLE_STALE);
}

// --- The interpolator ---

NiPathInterpolator::NiPathInterpolator(NiPosData* path, NiFloatData* percentages) {
  m_kCurve.m_spPathData = path;
  m_kCurve.m_spPctData = percentages;
}

NiObject* NiPathInterpolator::CreateObject() { return new NiPathInterpolator; }

void NiPathInterpolator::SetPathData(NiPosData* data) {
  m_kCurve.m_spPathData = data;
  m_kCurve.m_uiPathHint = 0;
}

void NiPathInterpolator::SetPctData(NiFloatData* data) {
  m_kCurve.m_spPctData = data;
  m_kCurve.m_uiPctHint = 0;
}

bool NiPathInterpolator::UpdateTransform(float time, NiObjectNET*, NiQuatTransform& value) {
  const bool follow = (m_kCurve.m_usFlags & NiPathCurve::PATH_FOLLOW) != 0;
  if (time == m_fLastTime) {
    // The cached position is still unset, so each part of the transform is marked invalid for the
    // caller.
    if (IsInvalid(m_kTranslation)) {
      value.m_kTranslate.x = INVALID_FLOAT;
      value.m_kRotate.m_fX = INVALID_FLOAT;
      value.m_fScale = INVALID_FLOAT;
      return false;
    }
    value.m_kTranslate = m_kTranslation;
    // The rotation is written only when following the path, and a successful update leaves the
    // scale alone.
    if (follow) value.m_kRotate = m_kRotation;
    return true;
  }
  if (!m_kCurve.HasKeys()) return false;
  const NiPathCurve::Segment s = m_kCurve.FindSegmentFor(m_kCurve.Percentage(time));
  if (follow) m_kRotation.FromRotation(m_kCurve.ComputeFollowMatrix(s));
  m_kTranslation = m_kCurve.SegmentPosition(s);
  value.m_kTranslate = m_kTranslation;
  if (follow) value.m_kRotate = m_kRotation;
  // The time is stored only after success, so an update that found no keys leaves the cache as it
  // was.
  m_fLastTime = time;
  return true;
}

uint32_t NiPathInterpolator::GetChannelKeyCount(uint16_t channel) const {
  // Channel 0 is the path, whose key times are percentages; channel 1 is the percentages, keyed by
  // time.
  if (channel == 0) return m_kCurve.GetPathKeyCount();
  if (channel == 1 && m_kCurve.m_spPctData) return m_kCurve.m_spPctData->GetNumKeys();
  return 0;
}

NiKeyType NiPathInterpolator::GetChannelKeyType(uint16_t channel) const {
  if (channel == 0 && m_kCurve.m_spPathData) return m_kCurve.m_spPathData->GetType();
  if (channel == 1 && m_kCurve.m_spPctData) return m_kCurve.m_spPctData->GetType();
  return NiKeyType::NONE;
}

NiKeyContent NiPathInterpolator::GetChannelKeyContent(uint16_t channel) const {
  if (channel == 0) return NiKeyContent::POS;
  if (channel == 1) return NiKeyContent::FLOAT;
  // The count itself lies past the real content types and stands for an unknown channel.
  return NiKeyContent(NI_KEY_CONTENT_COUNT);
}

NiKey* NiPathInterpolator::GetChannelKeys(uint16_t channel) const {
  if (channel == 0 && m_kCurve.m_spPathData) return m_kCurve.m_spPathData->GetKeys();
  if (channel == 1 && m_kCurve.m_spPctData) return m_kCurve.m_spPctData->GetKeys();
  return nullptr;
}

uint8_t NiPathInterpolator::GetChannelKeySize(uint16_t channel) const {
  if (channel == 0 && m_kCurve.m_spPathData) return m_kCurve.m_spPathData->GetKeySize();
  if (channel == 1 && m_kCurve.m_spPctData) return m_kCurve.m_spPctData->GetKeySize();
  return 0;
}

void NiPathInterpolator::GetKeyTimeRange(float& begin, float& end) const {
  begin = end = 0.0f;
  // The range comes from the percentage keys, the only ones keyed by time. Without them it is 0 to
  // 0.
  const NiFloatData* pct = m_kCurve.m_spPctData;
  if (!pct || !pct->GetNumKeys()) return;
  begin = pct->GetKeys()->m_fTime;
  end = NiKeyAt<NiKey>(pct->GetKeys(), pct->GetNumKeys() - 1, pct->GetKeySize())->m_fTime;
}

void NiPathInterpolator::EnsureKeysAtRangeEnds(float start, float end) {
  if (m_kCurve.m_spPctData) m_kCurve.m_spPctData->EnsureKeysAtStartAndEnd(start, end);
}

NiInterpolator* NiPathInterpolator::CloneForTimeRange(float start, float end) {
  auto* clone = static_cast<NiPathInterpolator*>(NiInterpolator::CloneForTimeRange(start, end));
  if (clone && m_kCurve.m_spPctData) {
    // Only the percentages are cut to the range; the path is addressed by percentage and stays
    // whole. The clone gets a separate key object, leaving this interpolator's keys untouched.
    clone->m_kCurve.m_spPctData = m_kCurve.m_spPctData->CopyKeyRange(start, end);
    clone->m_kCurve.m_uiPctHint = 0;
  }
  return clone;
}

void NiPathInterpolator::LoadFromStream(NiStream& stream) {
  NiKeyBasedInterpolator::LoadFromStream(stream);
  m_kCurve.Load(stream);
}

void NiPathInterpolator::LinkFromStream(NiStream& stream) {
  NiKeyBasedInterpolator::LinkFromStream(stream);
  m_kCurve.Link(stream);
}

bool NiPathInterpolator::RegisterForSave(NiStream& stream) {
  if (!NiKeyBasedInterpolator::RegisterForSave(stream)) return false;
  if (m_kCurve.m_spPathData) m_kCurve.m_spPathData->RegisterForSave(stream);
  if (m_kCurve.m_spPctData) m_kCurve.m_spPctData->RegisterForSave(stream);
  return true;
}

void NiPathInterpolator::SaveToStream(NiStream& stream) {
  NiKeyBasedInterpolator::SaveToStream(stream);
  m_kCurve.Save(stream);
}

bool NiPathInterpolator::IsEqualTo(const NiObject* other) const {
  return NiKeyBasedInterpolator::IsEqualTo(other) &&
         m_kCurve.IsEqual(static_cast<const NiPathInterpolator*>(other)->m_kCurve);
}

NiObject* NiPathInterpolator::CreateClone(NiCloningContext& context) {
  auto* clone = new NiPathInterpolator;
  CopyMembers(clone, context);
  m_kCurve.CopySettingsTo(clone->m_kCurve);
  // Key data answers a clone with itself: the clone shares it.
  if (m_kCurve.m_spPathData)
    clone->m_kCurve.m_spPathData =
        static_cast<NiPosData*>(m_kCurve.m_spPathData->CreateClone(context));
  if (m_kCurve.m_spPctData)
    clone->m_kCurve.m_spPctData =
        static_cast<NiFloatData*>(m_kCurve.m_spPctData->CreateClone(context));
  // Runs last because it may measure the path keys assigned above.
  clone->m_kCurve.FinishClone();
  return clone;
}

void NiPathInterpolator::ProcessClone(NiCloningContext& context) {
  NiKeyBasedInterpolator::ProcessClone(context);
  if (m_kCurve.m_spPathData) m_kCurve.m_spPathData->ProcessClone(context);
  if (m_kCurve.m_spPctData) m_kCurve.m_spPctData->ProcessClone(context);
}

void NiPathInterpolator::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiKeyBasedInterpolator::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiPathInterpolator"));
}

void NiRegisterPathInterpolatorLoader() {
  NiStream::RegisterLoader("NiPathInterpolator", &NiPathInterpolator::CreateObject);
}

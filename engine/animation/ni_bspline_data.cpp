/*
 * Evaluates cubic B-spline channels at a normalised parameter. Evaluate and EvaluateCompact both
 * go through SpanStart, which has the basis pick the four control points that count at t and
 * checks that their values lie inside the array. The basis keeps the four weights from that call,
 * so the evaluator reads them straight afterwards and sums weight times control point for each
 * component. Compact channels differ in being expanded to floats first, just the four points
 * needed.
 */
#include "engine/animation/ni_bspline_data.h"

#include <algorithm>

#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"

NiImplementRTTI(NiBSplineBasisData, NiObject);
NiImplementRTTI(NiBSplineData, NiObject);

void NiDecompressCompactFloats(const int16_t* compact, uint32_t count, float offset,
                               float halfRange, float* out) {
  // With offset 10 and halfRange 2, a stored 0 becomes 10, 16384 about 11 and 32767 exactly 12.
  for (uint32_t i = 0; i < count; ++i) out[i] = offset + halfRange * (float(compact[i]) / 32767.0f);
}

// --- Basis ---

NiObject* NiBSplineBasisData::CreateObject() { return new NiBSplineBasisData; }

void NiBSplineBasisData::ComputeBasis(float t, int32_t& first, int32_t& last) {
  if (t == m_fLastTime) {
    first = m_iMin;
    last = m_iMax;
    return;
  }
  m_fLastTime = t;
  const int32_t n = int32_t(m_uiNumControlPoints);
  // As t goes from 0 to 1, u goes from 0 to n - 3, one unit per span. With n = 10 and t = 0.5, u
  // is 3.5 and span is 6, so points 3 to 6 are blended.
  const float u = t * float(n - 3);
  // A parameter before the curve (or not a number) would name control
  // points before the channel's first; the first span is the nearest.
  int32_t span = t >= 1.0f ? n - 1 : (t > 0.0f ? int32_t(u) + 3 : 3);
  m_iMin = first = span - 3;
  m_iMax = last = span;
  // Fewer than four points make no cubic span, so the weights stay as they were; SpanStart turns
  // such a basis away before calling here.
  if (n < 4) return;
  if (span > n - 1) span = n - 1;
  // The weights of a span depend on knots span - 2 to span + 3, which are one apart only between
  // indices 3 and n. For n = 10 that leaves spans 5 to 7; at u = 3.5, x is 0.5 and the weights are
  // about 0.021, 0.479, 0.479 and 0.021, which sum to 1.
  if (span >= 5 && span <= n - 3) {
    // Away from the clamped ends the knots are uniform: the closed form.
    const float x = u - float(span - 3);
    const float x2 = x * x;
    const float x3 = x2 * x;
    const float r = 1.0f - x;
    m_afValues[0] = r * r * r / 6.0f;
    m_afValues[1] = (3.0f * x3 - 6.0f * x2 + 4.0f) / 6.0f;
    m_afValues[2] = (-3.0f * x3 + 3.0f * x2 + 3.0f * x + 1.0f) / 6.0f;
    m_afValues[3] = x3 / 6.0f;
    return;
  }
  // Repeating the end knots makes the curve meet its end points: t = 0 gives weights 1, 0, 0, 0
  // and t = 1 gives 0, 0, 0, 1.
  auto knot = [n](int32_t j) { return float(std::clamp(j - 3, 0, n - 3)); };
  float left[4] = {0, 0, 0, 0};
  float right[4] = {0, 0, 0, 0};
  float values[4] = {1, 0, 0, 0};
  // The Cox-de Boor recurrence raises the degree from 0 to 3 in place; saved carries the share of
  // each old weight that belongs to the next slot.
  for (int j = 1; j <= 3; ++j) {
    left[j] = u - knot(span + 1 - j);
    right[j] = knot(span + j) - u;
    float saved = 0.0f;
    for (int r = 0; r < j; ++r) {
      const float denominator = right[r + 1] + left[j - r];
      const float temp = denominator != 0.0f ? values[r] / denominator : 0.0f;
      values[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    values[j] = saved;
  }
  std::copy(values, values + 4, m_afValues);
}

NiObject* NiBSplineBasisData::CreateClone(NiCloningContext& context) {
  auto* clone = new NiBSplineBasisData(m_uiNumControlPoints);
  CopyMembers(clone, context);
  // The weights and the parameter they belong to are copied together, or the clone's next
  // ComputeBasis could return a cached answer that does not fit.
  std::copy(m_afValues, m_afValues + 4, clone->m_afValues);
  clone->m_fLastTime = m_fLastTime;
  clone->m_iMin = m_iMin;
  clone->m_iMax = m_iMax;
  return clone;
}

void NiBSplineBasisData::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  stream.LoadValue(m_uiNumControlPoints);
}

void NiBSplineBasisData::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  stream.SaveValue(m_uiNumControlPoints);
}

bool NiBSplineBasisData::IsEqualTo(const NiObject* other) const {
  return NiObject::IsEqualTo(other) &&
         m_uiNumControlPoints ==
             static_cast<const NiBSplineBasisData*>(other)->m_uiNumControlPoints;
}

void NiBSplineBasisData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiBSplineBasisData"));
}

// --- Control points ---

NiObject* NiBSplineData::CreateObject() { return new NiBSplineData; }

uint32_t NiBSplineData::InsertControlPoints(const float* values, uint32_t count) {
  const uint32_t handle = GetControlPointCount();
  m_afControlPoints.insert(m_afControlPoints.end(), values, values + count);
  return handle;
}

uint32_t NiBSplineData::InsertCompactControlPoints(const int16_t* values, uint32_t count) {
  const uint32_t handle = GetCompactControlPointCount();
  m_asCompactControlPoints.insert(m_asCompactControlPoints.end(), values, values + count);
  return handle;
}

namespace {
// The four control points' values of the span, or false when the basis is
// not cubic or they are not all in the array.
bool SpanStart(float t, uint32_t dimension, NiBSplineBasisData* basis, uint32_t handle, size_t size,
               size_t& start) {
  // The limit of four dimensions matches the 16-float buffer in EvaluateCompact.
  if (!basis || dimension == 0 || dimension > 4 || basis->GetNumControlPoints() < 4) return false;
  int32_t first = 0;
  int32_t last = 0;
  basis->ComputeBasis(t, first, last);
  if (first < 0 || uint32_t(last) >= basis->GetNumControlPoints()) return false;
  // With handle 100, dimension 4 and first point 3, start is 112 and the array must hold at least
  // 128 values.
  start = size_t(handle) + size_t(first) * dimension;
  return start + size_t(4) * dimension <= size;
}
}  // namespace

bool NiBSplineData::Evaluate(float t, float* out, uint32_t dimension, NiBSplineBasisData* basis,
                             uint32_t handle) const {
  size_t start = 0;
  if (!SpanStart(t, dimension, basis, handle, m_afControlPoints.size(), start)) return false;
  const float* p = m_afControlPoints.data() + start;
  for (uint32_t j = 0; j < dimension; ++j) {
    float sum = 0.0f;
    for (uint32_t k = 0; k < 4; ++k) sum += basis->GetValue(int(k)) * p[k * dimension + j];
    out[j] = sum;
  }
  return true;
}

bool NiBSplineData::EvaluateCompact(float t, float* out, uint32_t dimension,
                                    NiBSplineBasisData* basis, uint32_t handle, float offset,
                                    float halfRange) const {
  size_t start = 0;
  if (!SpanStart(t, dimension, basis, handle, m_asCompactControlPoints.size(), start)) return false;
  float p[16];
  NiDecompressCompactFloats(m_asCompactControlPoints.data() + start, 4 * dimension, offset,
                            halfRange, p);
  for (uint32_t j = 0; j < dimension; ++j) {
    float sum = 0.0f;
    for (uint32_t k = 0; k < 4; ++k) sum += basis->GetValue(int(k)) * p[k * dimension + j];
    out[j] = sum;
  }
  return true;
}

void NiBSplineData::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  m_afControlPoints.clear();
  m_asCompactControlPoints.clear();
  uint32_t count = 0;
  stream.LoadValue(count);
  // The count comes from the file, so it is checked with its element size before the array is
  // sized by it. Returning here leaves both arrays empty; returning at the second check leaves the
  // floats loaded.
  if (stream.IsCorrupt() || !stream.CheckCount(count, 4)) return;
  m_afControlPoints.resize(count);
  stream.LoadValues(m_afControlPoints.data(), count);
  stream.LoadValue(count);
  if (stream.IsCorrupt() || !stream.CheckCount(count, 2)) return;
  m_asCompactControlPoints.resize(count);
  stream.LoadValues(m_asCompactControlPoints.data(), count);
}

void NiBSplineData::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  stream.SaveValue(GetControlPointCount());
  stream.SaveValues(m_afControlPoints.data(), GetControlPointCount());
  stream.SaveValue(GetCompactControlPointCount());
  stream.SaveValues(m_asCompactControlPoints.data(), GetCompactControlPointCount());
}

// Compares the array lengths, not the values held in them.
bool NiBSplineData::IsEqualTo(const NiObject* other) const {
  if (!NiObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiBSplineData*>(other);
  return GetControlPointCount() == o->GetControlPointCount() &&
         GetCompactControlPointCount() == o->GetCompactControlPointCount();
}

void NiBSplineData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  strings->Add(NiMakeViewerHeader("NiBSplineData"));
  strings->Add(NiMakeViewerUInt("m_uiControlPointCount", GetControlPointCount()));
  strings->Add(NiMakeViewerUInt("m_uiCompactControlPointCount", GetCompactControlPointCount()));
}

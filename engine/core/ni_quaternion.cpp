/*
 * Interpolates, converts and stores rotations held as quaternions. Slerp blends linearly with an
 * adjusted weight and rescales with FastNormalize; Squad is three such blends, using control
 * points that Intermediate derives through Log and Exp. These expect unit quaternions.
 */
#include "engine/core/ni_quaternion.h"

#include <cmath>

#include "engine/core/ni_maths_utils.h"

namespace {

// The fast normalisation is a first-order estimate of 1 / sqrt(m) about
// m = k, with corrections further from it.
constexpr float kCentre = 0.959066f;
constexpr double kCentreD = 0.959066;
constexpr double kFudge = 1.000311017036438;
const float kEstimate = static_cast<float>(kFudge / std::sqrt(kCentreD));
const float kSlope = static_cast<float>(-0.5 * kFudge / (kCentreD * std::sqrt(kCentreD)));

// acos clamped to [0, pi] for arguments outside [-1, 1].
float ClampedAcos(float w) {
  if (w <= -1.0f) return 3.14159265358979f;
  if (w >= 1.0f) return 0.0f;
  return std::acos(w);
}

// t (1 + K (2t - 1)(t - 1)) with K = 0.5854922 (1 - 0.8227969 c)^2.
float SlerpWeight(float t, float c) {
  // The correction vanishes at t = 0, 0.5 and 1, so the ends and the middle are exact for any c.
  // Between them it grows as the inputs move apart: with c = 0, t = 0.25 becomes about 0.305.
  const float a = 1.0f - 0.8227969f * c;
  const float k = 0.5854922f * a * a;
  return t * (1.0f + k * (2.0f * t - 1.0f) * (t - 1.0f));
}

}  // namespace

void NiQuaternion::Normalize() {
  const float length = std::sqrt(Dot(*this, *this));
  if (length == 0.0f) return;
  m_fW /= length;
  m_fX /= length;
  m_fY /= length;
  m_fZ /= length;
}

void NiQuaternion::FastNormalize() {
  const float m = Dot(*this, *this);
  float t = (m - kCentre) * kSlope + kEstimate;
  // Each pass estimates the scale still lacking from m * t * t, the squared length after scaling
  // by t. For m = 0.5, t goes from 1.266 to 1.399 to 1.414. Nothing corrects m well above 1, so
  // lengths should be near or below 1.
  if (m <= 0.915212f) {
    t = t * (kEstimate + kSlope * (m * t * t - kCentre));
    if (m <= 0.6521197f) t = t * (kEstimate + kSlope * (m * t * t - kCentre));
  }
  *this = *this * t;
}

NiQuaternion NiQuaternion::Log(const NiQuaternion& q) {
  const float angle = ClampedAcos(q.m_fW);
  const float s = std::sin(angle);
  // Near the identity angle / s tends to 1, and using 1 avoids dividing 0 by 0.
  const float c = std::fabs(s) < 0.001f ? 1.0f : angle / s;
  return {0.0f, q.m_fX * c, q.m_fY * c, q.m_fZ * c};
}

NiQuaternion NiQuaternion::Exp(const NiQuaternion& q) {
  // The vector part's length is half the rotation angle, matching what Log returns.
  const float angle = std::sqrt(q.m_fX * q.m_fX + q.m_fY * q.m_fY + q.m_fZ * q.m_fZ);
  const float s = std::sin(angle);
  const float c = std::fabs(s) < 0.001f ? 1.0f : s / angle;
  return {std::cos(angle), q.m_fX * c, q.m_fY * c, q.m_fZ * c};
}

void NiQuaternion::ToAngleAxis(float& angle, NiPoint3& axis) const {
  const float length = std::sqrt(m_fX * m_fX + m_fY * m_fY + m_fZ * m_fZ);
  if (length < 0.001f) {
    angle = 0.0f;
    axis = NiPoint3();
    return;
  }
  angle = 2.0f * ClampedAcos(m_fW);
  const float inverse = 1.0f / length;
  axis = NiPoint3(m_fX, m_fY, m_fZ) * inverse;
}

void NiQuaternion::FromRotation(const NiMatrix3& rotation) {
  const auto& m = rotation.m;
  const float trace = m[0][0] + m[1][1] + m[2][2];
  if (trace > 0.0f) {
    float root = std::sqrt(trace + 1.0f);
    m_fW = 0.5f * root;
    root = 0.5f / root;
    m_fX = (m[2][1] - m[1][2]) * root;
    m_fY = (m[0][2] - m[2][0]) * root;
    m_fZ = (m[1][0] - m[0][1]) * root;
    return;
  }
  // Without a positive trace w may be near 0, so the largest diagonal element picks the component
  // to root, keeping the divisor away from 0. A half turn about z, diagonal (-1, -1, 1), gives i =
  // 2, root 2, z = 1 and w = 0.
  int i = m[0][0] < m[1][1] ? 1 : 0;
  if (m[2][2] > m[i][i]) i = 2;
  const int j = (i + 1) % 3;
  const int k = (j + 1) % 3;
  float root = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
  float* const xyz[3] = {&m_fX, &m_fY, &m_fZ};
  *xyz[i] = 0.5f * root;
  root = 0.5f / root;
  m_fW = (m[k][j] - m[j][k]) * root;
  *xyz[j] = (m[j][i] + m[i][j]) * root;
  *xyz[k] = (m[k][i] + m[i][k]) * root;
}

NiQuaternion NiQuaternion::Slerp(float t, const NiQuaternion& p, const NiQuaternion& q) {
  const float c = Dot(p, q);
  // Evaluated from the nearer end so that both halves meet at t = 0.5.
  const float b = t <= 0.5f ? SlerpWeight(t, c) : 1.0f - SlerpWeight(1.0f - t, c);
  // The straight blend falls short of unit length: for p . q = 0 and t = 0.5 its squared length is
  // 0.5, which FastNormalize corrects twice.
  NiQuaternion r = p + (q - p) * b;
  r.FastNormalize();
  return r;
}

NiQuaternion NiQuaternion::Intermediate(const NiQuaternion& q0, const NiQuaternion& q1,
                                        const NiQuaternion& q2) {
  const NiQuaternion inverse = UnitInverse(q1);
  // Both neighbours are taken relative to q1; if they lie evenly on either side the logs cancel
  // and the result is q1 itself.
  const NiQuaternion s = Log(inverse * q2) + Log(inverse * q0);
  return q1 * Exp(s * -0.25f);
}

NiQuaternion NiQuaternion::Squad(float t, const NiQuaternion& p, const NiQuaternion& a,
                                 const NiQuaternion& b, const NiQuaternion& q) {
  // The outer weight is 0 at t = 0 and t = 1, so the curve passes through p and q, and peaks at
  // 0.5 halfway.
  return Slerp(2.0f * t * (1.0f - t), Slerp(t, p, q), Slerp(t, a, b));
}

void NiQuaternion::Snap() {
  for (float* c : {&m_fW, &m_fX, &m_fY, &m_fZ})
    if (*c != 0.0f && std::fabs(*c) <= 1e-8f) *c = 0.0f;
}

bool NiQuaternion::LoadBinary(const NiValueReader& reader) {
  float v[4];
  if (!reader.ReadFloats(v, 4)) return false;
  *this = NiQuaternion(v[0], v[1], v[2], v[3]);
  return true;
}

bool NiQuaternion::SaveBinary(const NiValueWriter& writer) {
  Snap();
  const float v[4] = {m_fW, m_fX, m_fY, m_fZ};
  return writer.WriteFloats(v, 4);
}

std::string NiQuaternion::Describe(const char* label) const {
  return NiFormatLine("%s: (w=%g,x=%g,y=%g,z=%g)", label ? label : "", m_fW, m_fX, m_fY, m_fZ);
}

/*
 * Builds, combines and inverts the row-vector affine matrices and carries them to and from engine
 * frame transforms. Angles are in radians, and a positive turn about Z swings right towards
 * forward. Products and point transforms share the same axis sums; only positions and points also
 * add a translation. Most functions leave the fourth words alone, and none changes which frame is
 * attached.
 */
#include "app/core/matrix.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "app/core/quaternion.h"
#include "engine/core/ni_transform.h"

namespace {

// Row-vector product of an axis row (fourth word taken as 0) with m's axes.
inline CVector RotateRow(const CVector& r, const CMatrix& m) {
  return r.x * m.right + r.y * m.forward + r.z * m.up;
}

// The sine and cosine of +0 are exactly 0 and 1, so an upright rotation (a
// heading alone) skips two of its three library calls; -0 goes to the
// library, whose sine keeps the sign.
inline void SinCos(float a, float& s, float& c) {
  if (a == 0.0f && !std::signbit(a)) {
    s = 0.0f;
    c = 1.0f;
    return;
  }
  c = std::cos(a);
  s = std::sin(a);
}

}  // namespace

// Leaves out the attached pointer; the copy constructor and assignment rely on that to keep two
// matrices from driving one frame.
void CMatrix::CopyFrom(const CMatrix& m) {
  right = m.right;
  rightW = m.rightW;
  forward = m.forward;
  forwardW = m.forwardW;
  up = m.up;
  upW = m.upW;
  position = m.position;
  positionW = m.positionW;
}

void CMatrix::SetIdentity() {
  SetIdentityAxes();
  position = CVector();
  positionW = 0.0f;
}

void CMatrix::SetIdentityAxes() {
  right = {1.0f, 0.0f, 0.0f};
  forward = {0.0f, 1.0f, 0.0f};
  up = {0.0f, 0.0f, 1.0f};
  rightW = forwardW = upW = 0.0f;
}

void CMatrix::SetTranslation(const CVector4& p) {
  SetIdentityAxes();
  position = p.Xyz();
  // The axes' fourth words were just zeroed, but this one takes the caller's w.
  positionW = p.w;
}

void CMatrix::SetAxesRotationX(float a) {
  const float c = std::cos(a), s = std::sin(a);
  right = {1.0f, 0.0f, 0.0f};
  forward = {0.0f, c, s};
  up = {0.0f, -s, c};
}

void CMatrix::SetAxesRotationY(float a) {
  const float c = std::cos(a), s = std::sin(a);
  right = {c, 0.0f, -s};
  forward = {0.0f, 1.0f, 0.0f};
  up = {s, 0.0f, c};
}

void CMatrix::SetAxesRotationZ(float a) {
  // Exact identity axes for a zero heading, the common case.
  float c = 1.0f, s = 0.0f;
  // Either signed zero takes the shortcut here, unlike in SinCos.
  if (a != 0.0f) {
    c = std::cos(a);
    s = std::sin(a);
  }
  right = {c, s, 0.0f};
  forward = {-s, c, 0.0f};
  up = {0.0f, 0.0f, 1.0f};
}

void CMatrix::SetRotationX(float a) {
  SetAxesRotationX(a);
  position = CVector();
}

void CMatrix::SetRotationY(float a) {
  SetAxesRotationY(a);
  position = CVector();
}

void CMatrix::SetRotationZ(float a) {
  SetAxesRotationZ(a);
  position = CVector();
}

// Equals turning about Y first, then X, then Z: the right row (cy, 0, -sy) becomes (cy, sy*sx,
// -sy*cx) after X, and Z then mixes its first two words.
void CMatrix::SetEulerRotation(float ax, float ay, float az) {
  float cx, sx, cy, sy, cz, sz;
  SinCos(ax, sx, cx);
  SinCos(ay, sy, cy);
  SinCos(az, sz, cz);
  right = {cy * cz - sy * sx * sz, sy * sx * cz + cy * sz, -sy * cx};
  forward = {-cx * sz, cx * cz, sx};
  up = {sy * cz + cy * sx * sz, sy * sz - cy * sx * cz, cx * cy};
  position = CVector();
}

void CMatrix::RotateX(float a) {
  const float c = std::cos(a), s = std::sin(a);
  for (CVector* r : {&right, &forward, &up, &position}) {
    // Both old values are read first, since each new one needs the pair.
    const float y = r->y, z = r->z;
    r->y = c * y - s * z;
    r->z = s * y + c * z;
  }
}

void CMatrix::RotateY(float a) {
  const float c = std::cos(a), s = std::sin(a);
  for (CVector* r : {&right, &forward, &up, &position}) {
    const float x = r->x, z = r->z;
    r->x = c * x + s * z;
    r->z = c * z - s * x;
  }
}

void CMatrix::RotateZ(float a) {
  const float c = std::cos(a), s = std::sin(a);
  for (CVector* r : {&right, &forward, &up, &position}) {
    const float x = r->x, y = r->y;
    r->x = c * x - s * y;
    r->y = s * x + c * y;
  }
}

// The temporary has a zero position, so this matrix's own position swings about the origin. Unlike
// *=, the fourth words survive.
void CMatrix::RotateEuler(const CVector& angles) {
  CMatrix rotation;
  rotation.SetEulerRotation(angles);
  right = RotateRow(right, rotation);
  forward = RotateRow(forward, rotation);
  up = RotateRow(up, rotation);
  position = RotateRow(position, rotation);
}

// Holds for a unit quaternion only. With z = w = 0.7071 the right row comes out as about (0, 1,
// 0), the same quarter turn as SetAxesRotationZ gives.
void CMatrix::SetRotationFromQuaternion(const CQuaternion& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  right = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y)};
  forward = {2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x)};
  up = {2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y)};
}

// The old forward only hints at the heading; right must be rebuilt before forward, which is
// derived from it. Lengths multiply: from identity, u = (0, 0, 2) gives right (2, 0, 0) and
// forward (0, 4, 0). A u parallel to forward collapses both to zero.
void CMatrix::SetUpVector(const CVector& u) {
  up = u;
  right = CrossProduct(forward, up);
  forward = CrossProduct(up, right);
}

void CMatrix::SetUpVectorKeepRight(const CVector& u) {
  up = u;
  forward = CrossProduct(up, right);
  right = CrossProduct(forward, up);
}

// Forward keeps its direction, right is bent square to it, and the old up is discarded, so a
// mirrored set comes out right-handed.
void CMatrix::Orthonormalise() {
  up = CrossProduct(right, forward);
  up.Normalise();
  right = CrossProduct(forward, up);
  right.Normalise();
  // Needs no normalising: up and right are already unit length and perpendicular.
  forward = CrossProduct(up, right);
}

void CMatrix::ScaleAxes(float factor) {
  right *= factor;
  forward *= factor;
  up *= factor;
}

CMatrix& CMatrix::operator*=(const CMatrix& m) {
  // Through a copy: m may be this matrix.
  const CMatrix product = *this * m;
  // The product's fourth words are 0, so this clears ours too.
  CopyFrom(product);
  return *this;
}

// Each point is computed before its output is stored, so out may equal in.
void CMatrix::TransformPoints(CVector4* out, size_t count, const CVector4* in) const {
  for (size_t i = 0; i < count; ++i) out[i] = CVector4(TransformPoint(*this, in[i].Xyz()), 0.0f);
}

CMatrix operator*(const CMatrix& a, const CMatrix& b) {
  CMatrix r;
  r.right = RotateRow(a.right, b);
  r.forward = RotateRow(a.forward, b);
  r.up = RotateRow(a.up, b);
  // The position goes through b as a point, picking up b's translation; the axes above are only
  // rotated.
  r.position = TransformPoint(b, a.position);
  return r;
}

CMatrix& InvertOrthonormal(const CMatrix& src, CMatrix& dst) {
  // Copied first because dst may be src. The transpose undoes the rotation only for unit,
  // perpendicular axes; after ScaleAxes the result is not an inverse.
  const CVector r = src.right, f = src.forward, u = src.up, p = src.position;
  dst.right = {r.x, f.x, u.x};
  dst.forward = {r.y, f.y, u.y};
  dst.up = {r.z, f.z, u.z};
  // Example: a quarter turn about Z with position (5, 0, 0) has forward (-1, 0, 0), giving (0, 5,
  // 0), which carries (5, 0, 0) back to the origin.
  dst.position = {-DotProduct(r, p), -DotProduct(f, p), -DotProduct(u, p)};
  return dst;
}

void TransformPointArray(CVector* out, size_t count, const CMatrix& m, const void* in,
                         size_t stride) {
  const auto* bytes = static_cast<const unsigned char*>(in);
  for (size_t i = 0; i < count; ++i) {
    float p[3];
    // The byte copy allows any stride and alignment; with a stride of 32, point 2 is read from
    // byte 64.
    std::memcpy(p, bytes + i * stride, sizeof p);
    out[i] = TransformPoint(m, CVector(p[0], p[1], p[2]));
  }
}

void TransformPointArray16(CVector* out, size_t count, const CMatrix& m, const CVector4* in) {
  for (size_t i = 0; i < count; ++i) out[i] = TransformPoint(m, in[i].Xyz());
}

void CMatrix::SetFromFrameTransform(const NiTransform& t) {
  const NiMatrix3& r = t.m_Rotate;
  // The second index picks the column, so each engine column becomes one of our rows.
  right = {r.m[0][0], r.m[1][0], r.m[2][0]};
  forward = {r.m[0][1], r.m[1][1], r.m[2][1]};
  up = {r.m[0][2], r.m[1][2], r.m[2][2]};
  position = {t.m_Translate.x, t.m_Translate.y, t.m_Translate.z};
}

void CMatrix::CopyToFrameTransform(NiTransform& t) const {
  t.m_Rotate.SetColumns({right.x, right.y, right.z}, {forward.x, forward.y, forward.z},
                        {up.x, up.y, up.z});
  t.m_Translate = {position.x, position.y, position.z};
}

NiTransform* CMatrix::UpdateAttachedTransform() const {
  if (attached) CopyToFrameTransform(*attached);
  return attached;
}

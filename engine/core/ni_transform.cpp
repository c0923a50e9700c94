/*
 * Combines, inverts, compares, streams and applies placements made of a rotation, a translation
 * and one scale. The compose path works on raw floats, so it depends on the member order that the
 * assertions here fix. Batches of points go through replaceable function pointers: the transform's
 * own starts on the plain loop, and NiInstallBatchTransforms moves to the unrolled form on
 * processors that report a level.
 */
#include "engine/core/ni_transform.h"
#include "engine/core/ni_transform_compose.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "engine/core/ni_maths_utils.h"

void NiTransform::MakeIdentity() { *this = NiTransform(); }

static_assert(std::is_trivially_copyable_v<NiTransform>);
// Rotation fills floats 0 to 8, translation 9 to 11 and scale 12, which is what lets the lanes
// read and write a transform by float offset.
static_assert(offsetof(NiTransform, m_Translate) == 9 * sizeof(float) &&
              offsetof(NiTransform, m_fScale) == 12 * sizeof(float));

// out must be neither input, since a and t still refer to the inputs after the rotation has been
// written.
void NiComposeTransformInto(const NiTransform& parent, const NiTransform& child,
                            NiTransform& __restrict out) {
  // Every node's world placement passes through here: a row of the product
  // is three rows of the child's rotation, each scaled by one number.
  const float(&a)[3][3] = parent.m_Rotate.m;
  const NiPoint3& t = child.m_Translate;
  const float s = parent.m_fScale;
  NiComposeRotationLanes(a, reinterpret_cast<const unsigned char*>(&child),
                         reinterpret_cast<unsigned char*>(&out));
  // Has to follow the rotation, whose last spare lane has just overwritten out.m_Translate.x.
  // Without rotation, a parent at x = 10 with scale 2 puts a child at x = 3 at 10 + 3 * 2 = 16.
  out.m_Translate = {parent.m_Translate.x + (a[0][0] * t.x + a[0][1] * t.y + a[0][2] * t.z) * s,
                     parent.m_Translate.y + (a[1][0] * t.x + a[1][1] * t.y + a[1][2] * t.z) * s,
                     parent.m_Translate.z + (a[2][0] * t.x + a[2][1] * t.y + a[2][2] * t.z) * s};
  out.m_fScale = s * child.m_fScale;
}

NiTransform NiTransform::Compose(const NiTransform& parent, const NiTransform& child) {
  NiTransform r;
  NiComposeTransformInto(parent, child, r);
  return r;
}

// The transpose serves as the inverse, which holds for a pure rotation. Scale 2 and translation
// (4, 0, 0) without rotation give scale 0.5 and translation (-2, 0, 0): x = 1 maps to 6, and 6
// maps back to 1.
void NiTransform::Invert(NiTransform& out) const {
  NiTransform r;
  r.m_Rotate = m_Rotate.Transpose();
  r.m_fScale = 1.0f / m_fScale;
  const NiPoint3 t = r.m_Rotate * m_Translate;
  r.m_Translate = {-t.x / m_fScale, -t.y / m_fScale, -t.z / m_fScale};
  out = r;
}

bool NiTransform::Differs(const NiTransform& other) const {
  return m_Rotate != other.m_Rotate || m_Translate != other.m_Translate ||
         m_fScale != other.m_fScale;
}

bool NiTransform::LoadBinary(const NiValueReader& reader) {
  NiTransform read;
  float rest[4];
  if (!read.m_Rotate.LoadBinary(reader) || !reader.ReadFloats(rest, 4)) return false;
  read.m_Translate = {rest[0], rest[1], rest[2]};
  read.m_fScale = rest[3];
  *this = read;
  return true;
}

bool NiTransform::SaveBinary(const NiValueWriter& writer) {
  const float rest[4] = {m_Translate.x, m_Translate.y, m_Translate.z, m_fScale};
  return m_Rotate.SaveBinary(writer) && writer.WriteFloats(rest, 4);
}

void NiTransform::TransformPointsPlain(uint16_t count, const NiPoint3* in, NiPoint3* out,
                                       const NiTransform& xform) {
  for (uint16_t i = 0; i < count; ++i) out[i] = xform * in[i];
}

void NiTransform::TransformPointsUnrolled(uint16_t count, const NiPoint3* in, NiPoint3* out,
                                          const NiTransform& xform) {
  float a[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) a[r][c] = xform.m_Rotate.m[r][c] * xform.m_fScale;
  const NiPoint3 t = xform.m_Translate;
  auto one = [&](uint32_t k) {
    // Copied before out[k] is written, so in and out may be the same array.
    const NiPoint3 p = in[k];
    out[k] = {a[0][0] * p.x + a[0][1] * p.y + a[0][2] * p.z + t.x,
              a[1][0] * p.x + a[1][1] * p.y + a[1][2] * p.z + t.y,
              a[2][0] * p.x + a[2][1] * p.y + a[2][2] * p.z + t.z};
  };
  uint32_t i = 0;
  // Ten points take two rounds of four, and the loop after this one does points 8 and 9.
  for (; i + 4 <= count; i += 4) {
    one(i);
    one(i + 1);
    one(i + 2);
    one(i + 3);
  }
  for (; i < count; ++i) one(i);
}

NiTransformPointsFunction NiTransform::ms_pfnTransformPoints = &NiTransform::TransformPointsPlain;

void NiSetMatrixTransformPoints(NiMatrixTransformPointsFunction function) {
  if (function) NiMatrix3::ms_pfnTransformPoints = function;
}

void NiSetTransformPoints(NiTransformPointsFunction function) {
  if (function) NiTransform::ms_pfnTransformPoints = function;
}

uint32_t NiProcessorLevel() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  // Asked from the newest feature down, so the first hit is the highest level.
  if (__builtin_cpu_supports("sse4.1")) return 6;
  if (__builtin_cpu_supports("ssse3")) return 5;
  if (__builtin_cpu_supports("sse3")) return 4;
  if (__builtin_cpu_supports("sse2")) return 3;
  if (__builtin_cpu_supports("sse")) return 2;
  if (__builtin_cpu_supports("mmx")) return 1;
  return 0;
#else
  return 0;
#endif
}

void NiInstallBatchTransforms() {
  NiSetMatrixTransformPoints(&NiMatrix3::TransformPointsPlain);
  NiSetTransformPoints(&NiTransform::TransformPointsPlain);
  const uint32_t level = NiProcessorLevel();
  if (level >= 1 && level <= 6) {
    NiSetMatrixTransformPoints(&NiMatrix3::TransformPointsUnrolled);
    NiSetTransformPoints(&NiTransform::TransformPointsUnrolled);
  }
}

/*
 * Stores the optional arrays that run parallel to the vertices of a particle system, and draws the
 * particles as points. Slots below the active count are live; the slots after them stay allocated,
 * so removal only moves data and lowers the count. Each array is owned, and replacing it goes
 * through ReplaceOwned. Loading and saving walk the same fields in the same order, and rotations
 * in old files are turned from quaternions into angle and axis arrays on the way in.
 */
#include "engine/core/ni_particles.h"

#include <cstring>

#include "engine/core/ni_renderer.h"
#include "engine/core/ni_stream.h"

NiImplementRTTI(NiParticlesData, NiGeometryData);
NiImplementRTTI(NiParticles, NiGeometry);
// SameArrays reads a quaternion as four consecutive floats and the loader counts 16 bytes for
// each, so padding or wider components would break both.
static_assert(sizeof(NiQuaternion) == 16, "a rotation is four floats");

namespace {
// Files up to this one keep rotations as quaternions.
constexpr uint32_t kQuaternionRotationsLast = NiStream::GetVersion(10, 3, 0, 4);

template <typename T>
T* NewArray(uint32_t count) {
  // The memory is raw: no constructor runs, so the caller has to fill every element. A zero count
  // gives null, which the rest of the code treats as an absent array.
  return count ? static_cast<T*>(NiMemAlloc(sizeof(T) * size_t(count))) : nullptr;
}

template <typename T>
void ReplaceOwned(T*& slot, T* array) {
  // Setting the array that is already held must not free it while the slot still points to it.
  if (slot != array) NiMemFree(slot);
  slot = array;
}

// Present on both sides or on neither; when present, the first n equal.
// Floats compare as floats, so a NaN is never equal.
template <typename T, int N>
bool SameArrays(const T* a, const T* b, uint32_t n, bool presenceOnly = false) {
  // Two nulls match and a single null does not, because both sides are reduced to a bool first.
  if (!a || !b) return !a == !b;
  if (presenceOnly) return true;
  const auto* fa = reinterpret_cast<const float*>(a);
  const auto* fb = reinterpret_cast<const float*>(b);
  for (uint32_t i = 0; i < n * N; ++i)
    if (!(fa[i] == fb[i])) return false;
  return true;
}
}  // namespace

// Marks the data as changing from the start, matching what NiParticles::SetDataConsistency forces
// later.
NiParticlesData::NiParticlesData() { SetConsistency(VOLATILE); }

NiParticlesData::~NiParticlesData() {
  NiMemFree(m_pfRadii);
  NiMemFree(m_pfSizes);
  NiMemFree(m_pkRotations);
  NiMemFree(m_pfRotationAngles);
  NiMemFree(m_pkRotationAxes);
}

void NiParticlesData::SetRadii(float* radii) { ReplaceOwned(m_pfRadii, radii); }
void NiParticlesData::SetSizes(float* sizes) { ReplaceOwned(m_pfSizes, sizes); }
void NiParticlesData::SetRotations(NiQuaternion* rotations) {
  ReplaceOwned(m_pkRotations, rotations);
}
void NiParticlesData::SetRotationAngles(float* angles) { ReplaceOwned(m_pfRotationAngles, angles); }
void NiParticlesData::SetRotationAxes(NiPoint3* axes) { ReplaceOwned(m_pkRotationAxes, axes); }

void NiParticlesData::SetActiveVertexCount(uint16_t count) {
  // Keeps the active count within the arrays: with 10 vertices, a request for 12 gives 10.
  m_usActiveVertices = count < m_usVertices ? count : m_usVertices;
}

void NiParticlesData::RemoveParticle(uint16_t i) {
  const uint16_t active = m_usActiveVertices;
  // Outside the active particles there is nothing to remove.
  if (i >= active) return;
  // With 5 active particles, removing slot 1 copies slot 4 into it and leaves 4 active. Order is
  // not kept, and a forward loop must visit slot i again because it now holds a different
  // particle.
  const uint16_t last = uint16_t(active - 1);
  if (i != last) {
    // Arrays may be absent, and their element types differ, so one generic lambda tests and copies
    // each. An array left out here would keep the removed particle's value in slot i.
    auto move = [&](auto* array) {
      if (array) array[i] = array[last];
    };
    move(m_pkVertex);
    move(m_pkColor);
    move(m_pkNormal);
    move(m_pfRadii);
    move(m_pfSizes);
    move(m_pkRotations);
    move(m_pfRotationAngles);
    move(m_pkRotationAxes);
  }
  m_usActiveVertices = last;
}

// The reads must follow the order of SaveToStream exactly, since the stream holds only presence
// flags and values. A failed count check returns early and leaves the later fields as they were.
void NiParticlesData::LoadFromStream(NiStream& stream) {
  NiGeometryData::LoadFromStream(stream);
  const uint16_t n = m_usVertices;
  auto floats = [&](float*& slot, bool present, float fill) {
    ReplaceOwned(slot, NewArray<float>(n));
    if (!slot) return;
    if (present)
      stream.LoadValues(slot, n);
    else
      for (uint16_t k = 0; k < n; ++k) slot[k] = fill;
  };
  // Radii and sizes are always kept, 1 when the file has none.
  const bool hasRadii = stream.LoadBool();
  if (hasRadii && !stream.CheckCount(n, 4)) return;
  floats(m_pfRadii, hasRadii, 1.0f);
  stream.LoadValue(m_usActiveVertices);
  // The file's count is not taken on trust: above n it would let later loops over the active
  // particles run past the arrays.
  if (m_usActiveVertices > n) m_usActiveVertices = n;
  const bool hasSizes = stream.LoadBool();
  if (hasSizes && !stream.CheckCount(n, 4)) return;
  floats(m_pfSizes, hasSizes, 1.0f);
  if (stream.LoadBool()) {
    if (!stream.CheckCount(n, 16)) return;
    ReplaceOwned(m_pkRotations, NewArray<NiQuaternion>(n));
    for (uint16_t k = 0; m_pkRotations && k < n; ++k) {
      float q[4];
      stream.LoadValues(q, 4);
      // The order is w, x, y, z, the same as SaveToStream writes.
      m_pkRotations[k] = NiQuaternion(q[0], q[1], q[2], q[3]);
    }
  }
  if (stream.GetFileVersion() > kQuaternionRotationsLast) {
    if (stream.LoadBool()) {
      if (!stream.CheckCount(n, 4)) return;
      floats(m_pfRotationAngles, true, 0.0f);
    }
    if (stream.LoadBool()) {
      if (!stream.CheckCount(n, 12)) return;
      ReplaceOwned(m_pkRotationAxes, NewArray<NiPoint3>(n));
      if (m_pkRotationAxes) stream.LoadValues(&m_pkRotationAxes->x, 3u * n);
    }
  } else if (m_pkRotations) {
    // Old quaternions become an angle and a unit axis each.
    ReplaceOwned(m_pfRotationAngles, NewArray<float>(n));
    ReplaceOwned(m_pkRotationAxes, NewArray<NiPoint3>(n));
    for (uint16_t k = 0; k < n && m_pfRotationAngles && m_pkRotationAxes; ++k)
      m_pkRotations[k].ToAngleAxis(m_pfRotationAngles[k], m_pkRotationAxes[k]);
    // Freed only after the loop has read them. From here on the rotations of an old file exist in
    // angle and axis form alone.
    ReplaceOwned(m_pkRotations, static_cast<NiQuaternion*>(nullptr));
  }
}

void NiParticlesData::SaveToStream(NiStream& stream) {
  NiGeometryData::SaveToStream(stream);
  // Whole arrays are written, inactive slots included, because the loader reads one value for each
  // vertex. The angle and axis flags are written for any version.
  const uint16_t n = m_usVertices;
  stream.SaveBool(m_pfRadii != nullptr);
  if (m_pfRadii) stream.SaveValues(m_pfRadii, n);
  stream.SaveValue(m_usActiveVertices);
  stream.SaveBool(m_pfSizes != nullptr);
  if (m_pfSizes) stream.SaveValues(m_pfSizes, n);
  stream.SaveBool(m_pkRotations != nullptr);
  for (uint16_t k = 0; m_pkRotations && k < n; ++k) {
    const NiQuaternion& q = m_pkRotations[k];
    const float v[4] = {q.m_fW, q.m_fX, q.m_fY, q.m_fZ};
    stream.SaveValues(v, 4);
  }
  stream.SaveBool(m_pfRotationAngles != nullptr);
  if (m_pfRotationAngles) stream.SaveValues(m_pfRotationAngles, n);
  stream.SaveBool(m_pkRotationAxes != nullptr);
  if (m_pkRotationAxes) stream.SaveValues(&m_pkRotationAxes->x, 3u * n);
}

bool NiParticlesData::IsEqualTo(const NiObject* other) const {
  if (!NiGeometryData::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiParticlesData*>(other);
  const uint32_t active = m_usActiveVertices;
  // Radii are compared over every vertex, the other arrays only over the active ones. With 10
  // vertices and 4 active, a difference in slot 7 matters for radii but not for sizes.
  if (!SameArrays<float, 1>(m_pfRadii, o->m_pfRadii, m_usVertices)) return false;
  if (!SameArrays<float, 1>(m_pfSizes, o->m_pfSizes, active)) return false;
  if (!SameArrays<NiQuaternion, 4>(m_pkRotations, o->m_pkRotations, active)) return false;
  // Angles and axes count only when this object has them.
  if (m_pfRotationAngles &&
      !SameArrays<float, 1>(m_pfRotationAngles, o->m_pfRotationAngles, active))
    return false;
  if (m_pkRotationAxes && !SameArrays<NiPoint3, 3>(m_pkRotationAxes, o->m_pkRotationAxes, active))
    return false;
  return true;
}

void NiParticlesData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiGeometryData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiParticlesData"));
  strings->Add(NiMakeViewerPointer("m_pfRadii", m_pfRadii));
  strings->Add(NiMakeViewerPointer("m_pfSizes", m_pfSizes));
  strings->Add(NiMakeViewerPointer("m_pkRotations", m_pkRotations));
  strings->Add(NiMakeViewerPointer("m_pfRotationAngles", m_pfRotationAngles));
  strings->Add(NiMakeViewerPointer("m_pkRotationAxes", m_pkRotationAxes));
}

void NiParticles::SetDataConsistency(uint16_t) {
  NiGeometry::SetDataConsistency(NiGeometryData::VOLATILE);
}

void NiParticles::RenderImmediate(NiRenderer* renderer) {
  NiGeometry::RenderImmediate(renderer);
  // The base class runs first and receives even a null renderer; only the point drawing is skipped
  // then.
  if (renderer) renderer->RenderPoints(this);
}

NiObject* NiParticles::CreateClone(NiCloningContext& context) {
  auto* clone = new NiParticles;
  CopyMembers(clone, context);
  return clone;
}

void NiParticles::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiGeometry::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiParticles"));
}

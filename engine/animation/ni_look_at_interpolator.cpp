/*
 * Turns one axis of an object along the line to a target object, with translation, roll and scale
 * taken from optional sub-interpolators. UpdateTransform settles the position first, since the
 * direction depends on it, then gets the rotation from NiComputeLookAtRotation, applies roll and
 * scale, and keeps the result in m_kValue. The target is a plain pointer while bound and a name
 * while detached; BindTargets and UnbindTargets switch between the two. ForgetUncountedLink clears
 * that pointer when the target goes, and ProcessClone redirects a clone's pointer to the cloned
 * target.
 */
#include "engine/animation/ni_look_at_interpolator.h"

#include <cfloat>
#include <cmath>

#include "engine/core/ni_av_object.h"
#include "engine/core/ni_av_object_palette.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"
#include "platform/log.h"

NiImplementRTTI(NiLookAtInterpolator, NiInterpolator);

namespace {

constexpr uint32_t kFixedNameVersion = NiStream::GetVersion(20, 1, 0, 1);

NiPoint3 Normalised(const NiPoint3& v) {
  const float length = v.Length();
  return length > 1e-6f ? v * (1.0f / length) : NiPoint3(0, 0, 0);
}

template <class T>
T* LinkedAs(NiStream& stream, const char* what) {
  NiObject* object = stream.ReadLinkedObject();
  if (object && !object->IsKindOf(&T::ms_RTTI)) {
    plat::Log("scene files: a look-at interpolator's %s is a %s; none used", what,
              object->GetClassRecord()->GetName());
    return nullptr;
  }
  return static_cast<T*>(object);
}

bool SameObject(const NiObject* a, const NiObject* b) {
  if (!a || !b) return !a && !b;
  return a->IsEqualTo(b);
}

}  // namespace

// Needs a non-null `lookAt`. With a null `object`, or one without a parent, `position` counts as a
// world position.
NiLookAtResult NiComputeLookAtRotation(const NiAVObject* object, const NiPoint3& position,
                                       const NiAVObject* lookAt, uint16_t flags, bool upFromBelow,
                                       NiMatrix3& rotation) {
  const uint16_t axis = (flags >> 1) & 3;
  if (axis > 2) return NiLookAtResult::NO_AXIS;
  const NiAVObject* parent = object ? object->GetParent() : nullptr;
  NiPoint3 world = position;
  NiMatrix3 parentRotation;  // identity
  if (parent) {
    parentRotation = parent->GetWorldRotate();
    world = parent->GetWorldTranslate() + (parentRotation * position) * parent->GetWorldScale();
  }
  NiPoint3 d = lookAt->GetWorldTranslate() - world;
  const float sqr = d.SqrLength();
  if (sqr < 0.001f) {
    rotation = NiMatrix3();
    return NiLookAtResult::TOO_CLOSE;
  }
  d = d * (1.0f / std::sqrt(sqr));
  // Looking straight up (or down) the Z axis needs another up reference.
  const bool alongZ =
      (d.z > 0.999f && d.z < 1.001f) || (upFromBelow && d.z > -1.001f && d.z < -0.999f);
  const NiPoint3 up = alongZ ? NiPoint3(0, 1, 0) : NiPoint3(0, 0, 1);
  // Taking from `up` its part along d leaves the component at right angles to the line of sight.
  // With d = (0.6, 0, 0.8) the dot product is 0.8, the difference is (-0.48, 0, 0.36), and
  // dividing by its length of 0.6 gives u = (-0.8, 0, 0.6).
  const NiPoint3 u = Normalised(up - d * up.Dot(d));
  // Without FLIP the look axis runs from the target back to the object, with FLIP from the object
  // to the target. s is computed after the sign is settled, so the three columns stay right-handed
  // either way.
  if (!(flags & NiLookAtInterpolator::FLIP)) d = -d;
  const NiPoint3 s = u.Cross(d);
  NiMatrix3 c;
  if (axis == NiLookAtInterpolator::X)
    c.SetColumns(d, u, d.Cross(u));
  else if (axis == NiLookAtInterpolator::Y)
    c.SetColumns(s, d, -u);
  else
    c.SetColumns(s, u, d);
  // The columns are world directions; multiplying by the transposed parent rotation, which is its
  // inverse, brings them into the parent's space.
  rotation = parentRotation.TransposeTimes(c);
  return NiLookAtResult::TURNED;
}

NiLookAtInterpolator::NiLookAtInterpolator(NiAVObject* target, Axis axis, bool flip)
    : m_usFlags(uint16_t((flip ? FLIP : 0) | (uint16_t(axis) << AXIS_SHIFT))), m_pkLookAt(target) {}

NiLookAtInterpolator::~NiLookAtInterpolator() = default;

NiObject* NiLookAtInterpolator::CreateObject() { return new NiLookAtInterpolator; }

void NiLookAtInterpolator::SetTarget(NiAVObject* target) {
  m_pkLookAt = target;
  m_kLookAtName = nullptr;
}

// A failing sub-interpolator resets m_kValue and returns false without writing `value`, so callers
// can use `value` only when this returns true.
bool NiLookAtInterpolator::UpdateTransform(float time, NiObjectNET* target,
                                           NiQuatTransform& value) {
  if (!m_pkLookAt) {
    value = m_kValue = NiQuatTransform();
    return false;
  }
  auto* object = NiDynamicCast<NiAVObject>(target);
  NiPoint3 position = object ? object->GetTranslate() : NiPoint3(0, 0, 0);
  if (NiInterpolator* source = m_aspInterpolators[0]) {
    NiPoint3 p;
    if (!source->UpdatePoint3(time, target, p)) {
      m_kValue = NiQuatTransform();
      return false;
    }
    position = m_kValue.m_kTranslate = p;
  }
  NiMatrix3 c;
  const NiLookAtResult result =
      NiComputeLookAtRotation(object, position, m_pkLookAt, m_usFlags, true, c);
  // Too close to look anywhere: no roll either.
  if (result == NiLookAtResult::TURNED && m_aspInterpolators[1]) {
    float roll = 0.0f;
    if (!m_aspInterpolators[1]->UpdateFloat(time, target, roll)) {
      m_kValue = NiQuatTransform();
      return false;
    }
    // About the object's own Z, whichever axis looks.
    const float cs = std::cos(roll), sn = std::sin(roll);
    // r starts as the identity, so only its upper left 2x2 block is set. Multiplying on the right
    // turns about the already aimed Z: a roll of pi/2 gives cs = 0 and sn = 1, and the new X
    // column is c's old Y column.
    NiMatrix3 r;
    r.m[0][0] = cs;
    r.m[0][1] = -sn;
    r.m[1][0] = sn;
    r.m[1][1] = cs;
    c = c * r;
  }
  // With axis value 3 nothing was computed, so the rotation m_kValue already had is kept. When too
  // close, the identity is stored.
  if (result != NiLookAtResult::NO_AXIS) m_kValue.m_kRotate.FromRotation(c);
  if (NiInterpolator* source = m_aspInterpolators[2]) {
    float scale = 0.0f;
    if (!source->UpdateFloat(time, target, scale)) {
      m_kValue = NiQuatTransform();
      return false;
    }
    m_kValue.m_fScale = scale;
  }
  if (m_kValue.IsFullyInvalid()) {
    value = NiQuatTransform();
    return false;
  }
  value = m_kValue;
  m_fLastTime = time;
  return true;
}

bool NiLookAtInterpolator::BindTargets(NiAVObjectPalette* palette) {
  if (m_pkLookAt) return true;
  if (!palette || !m_kLookAtName.Exists()) return false;
  m_pkLookAt = palette->GetAVObject(m_kLookAtName);
  return m_pkLookAt != nullptr;
}

bool NiLookAtInterpolator::UnbindTargets() {
  if (!m_pkLookAt) return false;
  // A target without a name could not be found again, so it stays bound and the call returns
  // false. For a named one, the name is taken before the pointer is dropped.
  if (!m_pkLookAt->GetName().Exists()) {
    m_kLookAtName = nullptr;
    return false;
  }
  m_kLookAtName = m_pkLookAt->GetName();
  m_pkLookAt = nullptr;
  return true;
}

void NiLookAtInterpolator::FoldConstantKeys() {
  for (NiPointer<NiInterpolator>& i : m_aspInterpolators)
    if (i) i->FoldConstantKeys();
}

void NiLookAtInterpolator::EnsureKeysAtRangeEnds(float start, float end) {
  for (NiPointer<NiInterpolator>& i : m_aspInterpolators)
    if (i) i->EnsureKeysAtRangeEnds(start, end);
}

void NiLookAtInterpolator::GetKeyTimeRange(float& begin, float& end) const {
  // The bounds start inverted so that the first real range replaces both. Ranges with equal ends
  // are skipped: 0 to 2, 0 to 0 and 1 to 5 combine to 0 to 5. If none counts, the result is 0 to
  // 0.
  begin = FLT_MAX;
  end = -FLT_MAX;
  for (const NiPointer<NiInterpolator>& i : m_aspInterpolators) {
    if (!i) continue;
    float b = 0.0f, e = 0.0f;
    i->GetKeyTimeRange(b, e);
    if (b == e) continue;
    if (b < begin) begin = b;
    if (e > end) end = e;
  }
  if (begin == FLT_MAX && end == -FLT_MAX) begin = end = 0.0f;
}

NiInterpolator* NiLookAtInterpolator::CloneForTimeRange(float start, float end) {
  auto* clone = static_cast<NiLookAtInterpolator*>(NiInterpolator::CloneForTimeRange(start, end));
  if (!clone) return nullptr;
  for (int k = 0; k < 3; ++k)
    if (m_aspInterpolators[k])
      clone->m_aspInterpolators[k] = m_aspInterpolators[k]->CloneForTimeRange(start, end);
  return clone;
}

void NiLookAtInterpolator::LoadFromStream(NiStream& stream) {
  NiInterpolator::LoadFromStream(stream);
  stream.LoadValue(m_usFlags);
  m_pkLookAt = LinkedAs<NiAVObject>(stream, "target");
  stream.NoteUncountedLink(this, m_pkLookAt);
  if (stream.GetFileVersion() >= kFixedNameVersion) {
    stream.LoadFixedString(m_kLookAtName);
  } else {
    char* name = stream.LoadCString();
    m_kLookAtName = name;
    NiMemFree(name);
  }
  m_kValue.LoadFromStream(stream);
  for (NiPointer<NiInterpolator>& i : m_aspInterpolators)
    i = LinkedAs<NiInterpolator>(stream, "sub-interpolator");
}

void NiLookAtInterpolator::ForgetUncountedLink(const NiObject* gone) {
  NiInterpolator::ForgetUncountedLink(gone);
  if (m_pkLookAt == gone) m_pkLookAt = nullptr;
}

bool NiLookAtInterpolator::RegisterForSave(NiStream& stream) {
  if (!NiInterpolator::RegisterForSave(stream)) return false;
  for (NiPointer<NiInterpolator>& i : m_aspInterpolators)
    if (i && !i->RegisterForSave(stream)) return false;
  stream.RegisterFixedString(m_kLookAtName);
  return true;
}

void NiLookAtInterpolator::SaveToStream(NiStream& stream) {
  NiInterpolator::SaveToStream(stream);
  stream.SaveValue(m_usFlags);
  stream.SaveLinkID(m_pkLookAt);
  stream.SaveFixedString(m_kLookAtName);
  m_kValue.SaveToStream(stream);
  for (NiPointer<NiInterpolator>& i : m_aspInterpolators) stream.SaveLinkID(i);
}

bool NiLookAtInterpolator::IsEqualTo(const NiObject* other) const {
  if (m_bComparing) return true;
  if (!NiInterpolator::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiLookAtInterpolator*>(other);
  if (m_usFlags != o->m_usFlags || !m_kValue.IsEqual(o->m_kValue)) return false;
  // The flag must be cleared on the way out; an early return between setting and clearing it would
  // make every later comparison on this object answer true.
  m_bComparing = true;
  bool same = SameObject(m_pkLookAt, o->m_pkLookAt);
  for (int k = 0; same && k < 3; ++k)
    same = SameObject(m_aspInterpolators[k], o->m_aspInterpolators[k]);
  m_bComparing = false;
  return same;
}

NiObject* NiLookAtInterpolator::CreateClone(NiCloningContext& context) {
  auto* clone = new NiLookAtInterpolator;
  CopyMembers(clone, context);
  clone->m_usFlags = m_usFlags;
  // The clone first shares the original's target; ProcessClone redirects it if the target was
  // cloned too.
  clone->SetTarget(m_pkLookAt);
  clone->m_kValue = m_kValue;
  // Each sub-interpolator is cloned on its own, outside this cloning.
  for (int k = 0; k < 3; ++k)
    if (m_aspInterpolators[k])
      clone->m_aspInterpolators[k] = static_cast<NiInterpolator*>(m_aspInterpolators[k]->Clone());
  return clone;
}

// Runs on the original and looks up its clone in the map. A target that is not in the map was not
// cloned, so the clone goes on looking at the original target.
void NiLookAtInterpolator::ProcessClone(NiCloningContext& context) {
  NiInterpolator::ProcessClone(context);
  NiObject* found = nullptr;
  if (!context.m_cloneMap.GetAt(this, found) || !found || found == this) return;
  NiObject* target = nullptr;
  if (m_pkLookAt && context.m_cloneMap.GetAt(m_pkLookAt, target) && target)
    static_cast<NiLookAtInterpolator*>(found)->m_pkLookAt = static_cast<NiAVObject*>(target);
}

void NiLookAtInterpolator::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiInterpolator::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiLookAtInterpolator"));
  strings->Add(NiMakeViewerPointer("m_pkLookAt", m_pkLookAt));
  m_kValue.AddDescriptionStrings(strings);
  for (const NiPointer<NiInterpolator>& i : m_aspInterpolators)
    if (i) i->AddDescriptionStrings(strings);
}

void NiRegisterLookAtInterpolatorLoader() {
  NiStream::RegisterLoader("NiLookAtInterpolator", &NiLookAtInterpolator::CreateObject);
}

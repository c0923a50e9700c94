/*
 * Chooses which child of a switch node is shown, from the camera's view of it. Each world update
 * lets the node's LOD data refresh its world-space values; when the node is visited for drawing,
 * the data turns those values and the camera into a level, which becomes the switch index. One
 * kind of data compares depth with near and far ranges, the other compares the bound's size on
 * screen with a list of proportions. World updates must come before visits, because the level
 * tests read only the stored world values.
 */
#include "engine/core/ni_lod_node.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/ni_camera.h"
#include "engine/core/ni_culling_process.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiImplementRTTI(NiLODData, NiObject);
NiImplementRTTI(NiRangeLODData, NiLODData);
NiImplementRTTI(NiScreenLODData, NiLODData);
NiImplementRTTI(NiLODNode, NiSwitchNode);

// Negative means no override. From zero up it replaces the camera's choice on every LOD node with
// data that is active and has a camera.
int32_t NiLODNode::ms_iGlobalLOD = -1;

// --- NiRangeLODData ---------------------------------------------------------------

void NiRangeLODData::SetNumRanges(uint32_t count) { m_kRanges.resize(count); }

// An index past the end is ignored. The world distances keep their old values until the next
// UpdateWorldData.
void NiRangeLODData::SetRange(uint32_t i, float nearValue, float farValue) {
  if (i >= m_kRanges.size()) return;
  m_kRanges[i].m_fNear = nearValue;
  m_kRanges[i].m_fFar = farValue;
}

void NiRangeLODData::UpdateWorldData(NiLODNode* node) {
  const NiTransform& w = node->GetWorldTransform();
  // Scale, then rotation, then translation. With scale 2, no rotation and a translation of
  // (10,0,0), a centre of (1,0,0) lands at (12,0,0), and a near distance of 15 becomes 30.
  m_kWorldCenter = w.m_Translate + w.m_Rotate * (w.m_fScale * m_kCenter);
  for (Range& r : m_kRanges) {
    r.m_fWorldNear = r.m_fNear * w.m_fScale;
    r.m_fWorldFar = r.m_fFar * w.m_fScale;
  }
}

int32_t NiRangeLODData::GetLODLevel(const NiCamera* camera, const NiLODNode*) const {
  if (m_kRanges.empty()) return -1;
  // A depth along the view direction, not a straight-line distance.
  const float d =
      std::fabs(camera->GetWorldDirection().Dot(m_kWorldCenter - camera->GetWorldTranslate()) *
                camera->GetLODAdjust());
  // Near is included and far is not, so with ranges 0 to 50 and 50 to 200 a depth of exactly 50
  // picks the second. The first match wins where ranges overlap, and a depth in no range gives -1.
  // An adjust factor of 2 makes an object at depth 30 count as 60.
  for (size_t i = 0; i < m_kRanges.size(); ++i)
    if (m_kRanges[i].m_fWorldNear <= d && d < m_kRanges[i].m_fWorldFar) return int32_t(i);
  return -1;
}

int32_t NiRangeLODData::GetLODIndex(int32_t forced) const {
  if (m_kRanges.empty()) return -1;
  // With three ranges a forced level of 7 becomes 2. The empty check above has to come first, as
  // the upper limit would otherwise be -1, below the lower one.
  const int32_t f = std::clamp(forced, 0, int32_t(m_kRanges.size()) - 1);
  float lower = -FLT_MAX;
  int32_t result = -1;
  for (int32_t pass = 0; pass <= f; ++pass) {
    float upper = FLT_MAX;
    for (size_t i = 0; i < m_kRanges.size(); ++i) {
      const float n = m_kRanges[i].m_fNear;
      if (n > lower && n <= upper) {
        result = int32_t(i);
        lower = upper = n;
      }
    }
  }
  return result;
}

// The world centre is not carried over, so a duplicate needs an UpdateWorldData before its level
// can be asked for. CreateClone adds it by hand.
NiLODData* NiRangeLODData::Duplicate() const {
  auto* copy = new NiRangeLODData;
  copy->m_kCenter = m_kCenter;
  copy->m_kRanges = m_kRanges;
  return copy;
}

NiObject* NiRangeLODData::CreateClone(NiCloningContext& context) {
  auto* clone = static_cast<NiRangeLODData*>(Duplicate());
  NiObject::CopyMembers(clone, context);
  clone->m_kWorldCenter = m_kWorldCenter;
  return clone;
}

void NiRangeLODData::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  stream.LoadValues(&m_kCenter.x, 3);
  uint32_t count = 0;
  stream.LoadValue(count);
  // Each range takes 8 bytes in the file, two floats. The count is checked before it sizes the
  // array, and a refused count leaves the ranges as they were.
  if (!stream.CheckCount(count, 8)) return;
  m_kRanges.assign(count, Range{});
  for (Range& r : m_kRanges) {
    stream.LoadValue(r.m_fNear);
    stream.LoadValue(r.m_fFar);
  }
}

void NiRangeLODData::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  stream.SaveValues(&m_kCenter.x, 3);
  stream.SaveValue(uint32_t(m_kRanges.size()));
  for (const Range& r : m_kRanges) {
    stream.SaveValue(r.m_fNear);
    stream.SaveValue(r.m_fFar);
  }
}

bool NiRangeLODData::IsEqualTo(const NiObject* other) const {
  if (!NiObject::IsEqualTo(other)) return false;
  // The cast needs an object of this same class; NiLODNode compares the class records before it
  // calls here.
  const auto* o = static_cast<const NiRangeLODData*>(other);
  if (m_kRanges.size() != o->m_kRanges.size()) return false;
  for (size_t i = 0; i < m_kRanges.size(); ++i)
    if (m_kRanges[i].m_fNear != o->m_kRanges[i].m_fNear ||
        m_kRanges[i].m_fFar != o->m_kRanges[i].m_fFar)
      return false;
  return true;
}

void NiRangeLODData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  strings->Add(NiMakeViewerHeader("NiRangeLODData"));
  strings->Add(NiMakeViewerFormatted("%s = (%g,%g,%g)", "m_kCenter", double(m_kCenter.x),
                                     double(m_kCenter.y), double(m_kCenter.z)));
  strings->Add(NiMakeViewerFormatted("%s = (%g,%g,%g)", "m_kWorldCenter", double(m_kWorldCenter.x),
                                     double(m_kWorldCenter.y), double(m_kWorldCenter.z)));
  for (size_t i = 0; i < m_kRanges.size(); ++i)
    strings->Add(NiMakeViewerFormatted("range[%d] = %g   %g", int(i), double(m_kRanges[i].m_fNear),
                                       double(m_kRanges[i].m_fFar)));
}

// --- NiScreenLODData --------------------------------------------------------------

void NiScreenLODData::SetNumProportions(uint32_t count) { m_kProportions.resize(count); }

void NiScreenLODData::SetProportion(uint32_t i, float value) {
  if (i < m_kProportions.size()) m_kProportions[i] = value;
}

void NiScreenLODData::UpdateWorldData(NiLODNode* node) {
  // A zero radius marks a bound that was never given. Once one is known, each update only moves it
  // into world space.
  if (m_kBound.m_fRadius != 0.0f) {
    m_kWorldBound.Update(m_kBound, node->GetWorldTransform());
    return;
  }
  // No bound of its own: the children's, taken once and kept from then on.
  NiBound merged;
  for (uint32_t i = 0; i < node->GetArrayCount(); ++i) {
    NiAVObject* child = node->GetAt(i);
    if (!child) continue;
    // The child is refreshed before its bound is read, since the result is kept and a stale bound
    // would stay in it.
    node->BringChildUpToDate(i);
    const NiBound& b = child->GetWorldBound();
    // Children without extent are skipped, or their centres would stretch the merged bound.
    if (b.m_fRadius == 0.0f) continue;
    if (merged.m_fRadius == 0.0f)
      merged = b;
    else
      merged.Merge(b);
  }
  m_kWorldBound = merged;
  NiTransform inverse;
  node->GetWorldTransform().Invert(inverse);
  // Stored back in the node's own space, so the next update takes the short way above and the
  // bound follows the node.
  m_kBound.Update(m_kWorldBound, inverse);
}

int32_t NiScreenLODData::GetLODLevel(const NiCamera* camera, const NiLODNode*) const {
  const float d = (m_kWorldBound.m_kCenter - camera->GetWorldTranslate()).Length();
  // A camera inside the bound gets the most detailed level. The tiny limit also keeps the division
  // below away from zero.
  if (m_kWorldBound.m_fRadius > d || d <= 0.000001f) return 0;
  const NiFrustum& f = camera->GetViewFrustum();
  const float r = f.m_bOrtho ? m_kWorldBound.m_fRadius : m_kWorldBound.m_fRadius / d;
  // The size relative to the view, by its narrower side. With a frustum from -0.5 to 0.5 both
  // ways, radius 5 at distance 50 and adjust 1, this is 2 * 0.1 = 0.2. Proportions of 0.5 and 0.1
  // then give level 1. In an orthographic view distance does not shrink the size.
  const float s = std::max(2.0f / (f.m_fRight - f.m_fLeft), 2.0f / (f.m_fTop - f.m_fBottom)) * r *
                  camera->GetLODAdjust();
  // The first proportion not above the size wins, so the list is meant to run from large to small.
  // When none matches, the result is one past the end: two proportions describe three levels.
  for (size_t i = 0; i < m_kProportions.size(); ++i)
    if (m_kProportions[i] <= s) return int32_t(i);
  return int32_t(m_kProportions.size());
}

int32_t NiScreenLODData::GetLODIndex(int32_t forced) const {
  if (forced < 0) return 0;
  // The size itself is a valid level here, so two proportions allow 0 to 2 and a forced 5 becomes
  // 2.
  return std::min(forced, int32_t(m_kProportions.size()));
}

// The world bound is left out; the new owner's next UpdateWorldData derives it from the copied
// bound.
NiLODData* NiScreenLODData::Duplicate() const {
  auto* copy = new NiScreenLODData;
  copy->m_kBound = m_kBound;
  copy->m_kProportions = m_kProportions;
  return copy;
}

NiObject* NiScreenLODData::CreateClone(NiCloningContext& context) {
  auto* clone = static_cast<NiScreenLODData*>(Duplicate());
  NiObject::CopyMembers(clone, context);
  return clone;
}

void NiScreenLODData::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  m_kBound.LoadFromStream(stream);
  m_kWorldBound.LoadFromStream(stream);
  uint32_t count = 0;
  stream.LoadValue(count);
  // Four bytes for each proportion, checked before the array is sized.
  if (!stream.CheckCount(count, 4)) return;
  m_kProportions.assign(count, 0.0f);
  stream.LoadValues(m_kProportions.data(), count);
}

void NiScreenLODData::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  m_kBound.SaveToStream(stream);
  m_kWorldBound.SaveToStream(stream);
  stream.SaveValue(uint32_t(m_kProportions.size()));
  stream.SaveValues(m_kProportions.data(), uint32_t(m_kProportions.size()));
}

bool NiScreenLODData::IsEqualTo(const NiObject* other) const {
  if (!NiObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiScreenLODData*>(other);
  return NiBound::IsEqual(m_kBound, o->m_kBound) &&
         NiBound::IsEqual(m_kWorldBound, o->m_kWorldBound) && m_kProportions == o->m_kProportions;
}

void NiScreenLODData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  strings->Add(NiMakeViewerHeader("NiScreenLODData"));
  strings->Add(m_kBound.MakeDescriptionString("Bound"));
  strings->Add(m_kWorldBound.MakeDescriptionString("World Bound"));
  for (size_t i = 0; i < m_kProportions.size(); ++i)
    strings->Add(NiMakeViewerFormatted("Proportion[%d] = %g", int(i), double(m_kProportions[i])));
}

// --- NiLODNode --------------------------------------------------------------------

NiLODNode::NiLODNode() { m_iIndex = 0; }

void NiLODNode::UpdateWorldData() {
  // The base comes first, because the data reads the world transform that it computes.
  NiAVObject::UpdateWorldData();
  if (m_spLODData) m_spLODData->UpdateWorldData(this);
}

void NiLODNode::OnVisible(NiCullingProcess& process) {
  const NiCamera* camera = process.GetCamera();
  // Without active LOD, data or a camera the index stays as it was last set, and the node acts as
  // a plain switch.
  if (m_bLODActive && m_spLODData && camera) {
    int32_t index = m_spLODData->GetLODLevel(camera, this);
    if (ms_iGlobalLOD >= 0) index = m_spLODData->GetLODIndex(ms_iGlobalLOD);
    // A level with no child falls back to the nearest lower one there is.
    while (index >= 0 && !GetAt(uint32_t(index))) --index;
    m_iIndex = index;
  }
  NiSwitchNode::OnVisible(process);
}

NiObject* NiLODNode::CreateClone(NiCloningContext& context) {
  auto* clone = new NiLODNode;
  NiSwitchNode::CopyMembers(clone, context);
  clone->m_bLODActive = m_bLODActive;
  // Each clone gets its own data, because the data holds world values for one node; sharing it
  // would let the last updated node decide for both.
  if (m_spLODData) clone->m_spLODData = m_spLODData->Duplicate();
  return clone;
}

void NiLODNode::LoadFromStream(NiStream& stream) {
  NiSwitchNode::LoadFromStream(stream);
  // The id is read after the base's own, and LinkFromStream must resolve them in the same order.
  stream.ReadLinkID();
}

void NiLODNode::LinkFromStream(NiStream& stream) {
  NiSwitchNode::LinkFromStream(stream);
  NiObject* linked = stream.GetObjectFromLinkID();
  m_spLODData = NiDynamicCast<NiLODData>(linked);
  if (linked && !m_spLODData)
    plat::Log("scene files: a LOD node links a %s as its data; none kept",
              linked->GetClassRecord()->GetName());
}

bool NiLODNode::RegisterForSave(NiStream& stream) {
  if (!NiSwitchNode::RegisterForSave(stream)) return false;
  // Registered along with the node, so that the link written by SaveToStream has an object in the
  // file to point to.
  if (m_spLODData) m_spLODData->RegisterForSave(stream);
  return true;
}

void NiLODNode::SaveToStream(NiStream& stream) {
  NiSwitchNode::SaveToStream(stream);
  stream.SaveLinkID(m_spLODData);
}

bool NiLODNode::IsEqualTo(const NiObject* other) const {
  if (!NiSwitchNode::IsEqualTo(other)) return false;
  const NiLODData* a = m_spLODData;
  const NiLODData* b = static_cast<const NiLODNode*>(other)->m_spLODData;
  // Two nodes without data are equal; one with and one without are not.
  if (!a || !b) return a == b;
  // Data of different kinds is not compared further.
  if (a->GetClassRecord() != b->GetClassRecord()) return true;
  return a->IsEqualTo(b);
}

void NiLODNode::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiSwitchNode::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiLODNode"));
  if (m_spLODData)
    m_spLODData->AddDescriptionStrings(strings);
  else
    strings->Add(NiMakeViewerFormatted("NULL LOD Data"));
}

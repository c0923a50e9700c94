/*
 * Morphs a geometry's vertices as a weighted sum of the targets in its morph data, with one
 * interpolator and weight per target. Update only works out the time and marks the blend as due;
 * BeforeDraw then samples the weights, rewrites the vertices in place and clears the mark, so
 * several updates between draws cost one blend. Loading handles three record layouts by file
 * version, and saving writes the newest. An update task can run BeforeDraw elsewhere, and a
 * growing, locked pool hands out and takes back those tasks.
 */
#include "engine/animation/ni_geom_morpher_controller.h"

#include <cmath>
#include <strings.h>

#include <memory>

#include "engine/core/ni_bound.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiImplementRTTI(NiGeomMorpherController, NiInterpController);
NiImplementRTTI(NiTask, NiObject);
NiImplementRTTI(NiGeomMorpherUpdateTask, NiTask);

namespace {
// File versions pack one number per byte, highest first: 0x0A, 0x01, 0x00, 0x68 reads 10.1.0.104.
// Plain integer comparison therefore orders them correctly.
constexpr uint32_t kInterpolatorVersion = 0x0A010068;  // 10.1.0.104
constexpr uint32_t kWeightsVersion = 0x14010003;       // 20.1.0.3
constexpr uint16_t kPositionsChanged = 0x0001;

// Checks the type before the cast, since a file may link any object here. A null link passes
// through silently, while an object of the wrong kind is logged and dropped.
NiInterpolator* AsInterpolator(NiObject* object) {
  if (object && !object->IsKindOf(&NiInterpolator::ms_RTTI)) {
    plat::Log("scene files: a morpher's interpolator is a %s; none used",
              object->GetClassRecord()->GetName());
    return nullptr;
  }
  return static_cast<NiInterpolator*>(object);
}
}  // namespace

NiObject* NiGeomMorpherController::CreateObject() { return new NiGeomMorpherController; }

NiGeomMorpherController::~NiGeomMorpherController() = default;

NiGeometry* NiGeomMorpherController::GetGeometry() const {
  return NiDynamicCast<NiGeometry>(m_pkTarget);
}

// Makes one empty slot per target. Clearing first discards all earlier interpolators and weights,
// so none of them ends up attached to a target of the new data.
void NiGeomMorpherController::AllocateInterpolatorItems() {
  m_akItems.clear();
  if (m_spMorphData && m_spMorphData->GetNumTargets())
    m_akItems.resize(m_spMorphData->GetNumTargets());
}

void NiGeomMorpherController::SetMorphData(NiMorphData* data, bool refreshBound) {
  m_spMorphData = data;
  // The slots are rebuilt on every call, even for the same data, so interpolators have to be set
  // after this method and not before.
  AllocateInterpolatorItems();
  if (refreshBound) UpdateTargetBound();
}

NiPoint3* NiGeomMorpherController::GetTargetVertices() const {
  NiGeometry* geometry = GetGeometry();
  NiGeometryData* data = geometry ? geometry->GetModelData() : nullptr;
  return data ? data->GetVertices() : nullptr;
}

// Gives the geometry a bound that encloses the vertices of all targets, so it need not be
// recomputed at each blend. With no targets or no vertices it becomes a zero sphere at the origin.
void NiGeomMorpherController::UpdateTargetBound() {
  NiGeometry* geometry = GetGeometry();
  NiGeometryData* data = geometry ? geometry->GetModelData() : nullptr;
  if (!data || !m_spMorphData) return;
  NiBound bound;
  bound = NiBound(NiPoint3(0, 0, 0), 0.0f);
  const uint32_t targets = m_spMorphData->GetNumTargets();
  const uint32_t verts = m_spMorphData->GetNumVertsPerTarget();
  if (targets && verts) {
    // The first target fills the bound directly and only later ones are merged, which keeps the
    // zero sphere at the origin from widening the result.
    bound.ComputeFromData(int(verts), m_spMorphData->GetTargetVerts(0));
    for (uint32_t i = 1; i < targets; ++i) {
      NiBound more;
      more.ComputeFromData(int(verts), m_spMorphData->GetTargetVerts(i));
      bound.Merge(more);
    }
  }
  data->SetBound(bound);
}

bool NiGeomMorpherController::TargetIsRequiredType() const {
  return m_pkTarget && m_pkTarget->IsKindOf(&NiGeometry::ms_RTTI);
}

void NiGeomMorpherController::SetTarget(NiObjectNET* target) {
  // Anything but a geometry detaches the controller, so a non-null target set through here can be
  // relied on to be one.
  if (!target || !target->IsKindOf(&NiGeometry::ms_RTTI)) {
    NiTimeController::SetTarget(nullptr);
    return;
  }
  NiTimeController::SetTarget(target);
  // Target and data may arrive in either order; this covers the data being there first, and
  // SetMorphData the other case.
  if (m_spMorphData) UpdateTargetBound();
}

void NiGeomMorpherController::Update(float time) {
  if (!m_spMorphData) return;
  // Under a manager no local time is worked out, and the blend hands -FLT_MAX to the
  // interpolators. Otherwise DontDoUpdate is called even when m_bAlwaysUpdate is set, as it stands
  // first in the condition.
  if (GetManagerControlled()) {
    m_bNeedsBlend = true;
    m_fScaledTime = -FLT_MAX;
  } else if (!DontDoUpdate(time) || m_bAlwaysUpdate) {
    m_bNeedsBlend = true;
  }
  // No task manager exists, so the blend always waits for the draw.
}

// Works in two passes: the first settles every weight, the second adds up the vertices. With
// relative targets, a base vertex (1, 0, 0) and an offset (0, 2, 0) at weight 0.5 give (1, 1, 0).
void NiGeomMorpherController::BlendTargets() {
  NiGeometry* geometry = GetGeometry();
  NiGeometryData* data = geometry ? geometry->GetModelData() : nullptr;
  NiPoint3* v = data ? data->GetVertices() : nullptr;
  if (!v || !m_spMorphData) return;
  const uint32_t targets = m_spMorphData->GetNumTargets();
  // Geometry and targets of different lengths blend only what both have.
  const uint32_t n =
      std::min<uint32_t>(data->GetVertexCount(), m_spMorphData->GetNumVertsPerTarget());
  // Both limits are needed because the slot count can come from the file and need not equal the
  // number of targets.
  for (uint32_t i = 0; i < targets && i < m_akItems.size(); ++i) {
    InterpItem& item = m_akItems[i];
    // With relative targets the first is the base shape and the others are offsets from it, so it
    // stays at full weight and its interpolator is not sampled.
    if (i == 0 && m_spMorphData->GetRelativeTargets()) {
      item.m_fWeight = 1.0f;
      continue;
    }
    float w = 0.0f;
    // Without an interpolator, or when sampling fails, the slot keeps its last weight, such as the
    // one loaded from the file.
    if (item.m_spInterpolator && item.m_spInterpolator->UpdateFloat(m_fScaledTime, m_pkTarget, w))
      item.m_fWeight = w;
  }
  // The vertices hold the previous blend, so they must be zeroed before the sums below are added
  // to them.
  for (uint32_t k = 0; k < data->GetVertexCount(); ++k) v[k] = NiPoint3(0, 0, 0);
  for (uint32_t i = 0; i < targets && i < m_akItems.size(); ++i) {
    const float w = m_akItems[i].m_fWeight;
    // Skips a whole pass over the vertices for a target that would hardly move them. The absolute
    // value keeps negative weights in play.
    if (std::fabs(w) < WEIGHT_EPSILON) continue;
    const NiPoint3* t = m_spMorphData->GetTargetVerts(i);
    for (uint32_t k = 0; k < n; ++k) {
      v[k].x += w * t[k].x;
      v[k].y += w * t[k].y;
      v[k].z += w * t[k].z;
    }
  }
  ++m_uiBlendCount;
}

void NiGeomMorpherController::BeforeDraw() {
  // Without a target the mark stays set, so the blend is still due once one is attached.
  if (!m_pkTarget || !m_bNeedsBlend) return;
  BlendTargets();
  if (NiGeometry* geometry = GetGeometry()) {
    if (NiGeometryData* data = geometry->GetModelData()) {
      data->MarkAsChanged(kPositionsChanged);
      // Normals follow from the positions and so have to be computed after the blend. It happens
      // only on request and only if the geometry has normals.
      if ((m_uMorpherFlags & UPDATE_NORMALS_MASK) && data->GetNormals()) data->CalculateNormals();
    }
  }
  m_bNeedsBlend = false;
}

uint16_t NiGeomMorpherController::GetInterpolatorCount() const {
  return m_spMorphData ? uint16_t(m_spMorphData->GetNumTargets()) : 0;
}

// Targets are identified by name, so this and GetInterpolatorIndex convert between slot and name.
const char* NiGeomMorpherController::GetInterpolatorID(uint16_t index) const {
  const NiMorphData::MorphTarget* t = m_spMorphData ? m_spMorphData->GetTarget(index) : nullptr;
  return t ? t->m_kName.c_str() : nullptr;
}

uint16_t NiGeomMorpherController::GetInterpolatorIndex(const char* id) const {
  if (!id || !m_spMorphData) return INVALID_INDEX;
  const uint16_t count = GetInterpolatorCount();
  for (uint16_t i = 0; i < count; ++i) {
    const char* name = m_spMorphData->GetTarget(i)->m_kName.c_str();
    // Case is ignored, and if two targets share a name the lower index wins.
    if (name && strcasecmp(name, id) == 0) return i;
  }
  return INVALID_INDEX;
}

NiInterpolator* NiGeomMorpherController::GetInterpolator(uint16_t index) const {
  return index < m_akItems.size() ? m_akItems[index].m_spInterpolator.Get() : nullptr;
}

void NiGeomMorpherController::SetInterpolator(NiInterpolator* interpolator, uint16_t index) {
  // An index beyond the slots is ignored, not grown to, so the morph data must be set first.
  if (index < m_akItems.size()) m_akItems[index].m_spInterpolator = interpolator;
}

void NiGeomMorpherController::RecomputeKeyTimeRange() {
  // Under a manager the range is left as it is.
  if (GetManagerControlled()) return;
  // Starts from an inverted range that any real one replaces: interpolators covering 0 to 2 and 1
  // to 5 give 0 to 5. With no interpolators the range stays inverted.
  m_fLoKeyTime = FLT_MAX;
  m_fHiKeyTime = -FLT_MAX;
  for (const InterpItem& item : m_akItems) {
    if (!item.m_spInterpolator) continue;
    float lo = FLT_MAX;
    float hi = -FLT_MAX;
    item.m_spInterpolator->GetKeyTimeRange(lo, hi);
    if (lo < m_fLoKeyTime) m_fLoKeyTime = lo;
    if (hi > m_fHiKeyTime) m_fHiKeyTime = hi;
  }
}

NiInterpolator* NiGeomMorpherController::MakePoseInterpolator(uint16_t index) {
  // The pose of a slot is its current weight, not a vertex position.
  return new NiFloatInterpolator(GetWeight(index));
}

void NiGeomMorpherController::CopyTargetValueToPose(NiInterpolator* interpolator, uint16_t index) {
  if (auto* pose = NiDynamicCast<NiFloatInterpolator>(interpolator))
    pose->SetConstantValue(GetWeight(index));
}

NiBlendInterpolator* NiGeomMorpherController::MakeBlendInterpolator(uint16_t,
                                                                    bool managerControlled, bool,
                                                                    float weightThreshold,
                                                                    uint8_t arraySize) {
  return new NiBlendFloatInterpolator(managerControlled, weightThreshold, arraySize);
}

void NiGeomMorpherController::EnsureKeysAtRangeEnds(float start, float end) {
  for (InterpItem& item : m_akItems)
    if (item.m_spInterpolator) item.m_spInterpolator->EnsureKeysAtRangeEnds(start, end);
}

bool NiGeomMorpherController::AcceptsInterpolator(const NiInterpolator* interpolator,
                                                  uint16_t) const {
  return interpolator && interpolator->ProducesFloat();
}

NiObject* NiGeomMorpherController::CreateClone(NiCloningContext& context) {
  auto* clone = new NiGeomMorpherController;
  CopyMembers(clone, context);
  // The clone uses the same morph data object, while its interpolators are cloned below. This call
  // must come before the loop, because it creates the slots the loop fills; the bound is refreshed
  // only if the clone already has a target.
  clone->SetMorphData(m_spMorphData, clone->m_pkTarget != nullptr);
  clone->m_uMorpherFlags = m_uMorpherFlags;
  for (size_t i = 0; i < m_akItems.size() && i < clone->m_akItems.size(); ++i) {
    if (m_akItems[i].m_spInterpolator)
      clone->m_akItems[i].m_spInterpolator =
          static_cast<NiInterpolator*>(m_akItems[i].m_spInterpolator->GetOrCreateClone(context));
    clone->m_akItems[i].m_fWeight = m_akItems[i].m_fWeight;
  }
  return clone;
}

void NiGeomMorpherController::ProcessClone(NiCloningContext& context) {
  NiInterpController::ProcessClone(context);
  // Passes the second cloning step on to the interpolators, which only this class knows about.
  for (InterpItem& item : m_akItems)
    if (item.m_spInterpolator) item.m_spInterpolator->ProcessClone(context);
}

// Reads the fields common to all layouts, then branches. The oldest files stop there, the middle
// ones add a list of interpolator links, and the newest store a link and a weight for each slot.
void NiGeomMorpherController::LoadFromStream(NiStream& stream) {
  NiInterpController::LoadFromStream(stream);
  stream.LoadValue(m_uMorpherFlags);
  stream.ReadLinkID();
  uint8_t always = 0;
  stream.LoadValue(always);
  m_bAlwaysUpdate = always != 0;
  m_akItems.clear();
  m_afLoadedWeights.clear();
  const uint32_t v = stream.GetFileVersion();
  if (v < kInterpolatorVersion) return;
  if (v < kWeightsVersion) {
    // Slots cannot be made yet, as their number comes from morph data that is only resolved in
    // LinkFromStream. The ids wait in the stream until then.
    stream.ReadLinkIDList();
    return;
  }
  uint32_t count = 0;
  stream.LoadValue(count);
  // The count comes from the file, so it is checked before it sets the size of an allocation. On
  // failure the controller is left without slots.
  if (stream.IsCorrupt() || !stream.CheckCount(count, 8)) return;
  m_akItems.resize(count);
  for (InterpItem& item : m_akItems) {
    item.m_spInterpolator = AsInterpolator(stream.ReadLinkedObject());
    stream.LoadValue(item.m_fWeight);
  }
}

void NiGeomMorpherController::LinkFromStream(NiStream& stream) {
  NiInterpController::LinkFromStream(stream);
  // The morph data id was read before the interpolator list, so it has to be fetched first here as
  // well.
  NiObject* data = stream.GetObjectFromLinkID();
  m_spMorphData = NiDynamicCast<NiMorphData>(data);
  if (data && !m_spMorphData)
    plat::Log("scene files: a morpher's data is not morph data; none used");
  if (m_pkTarget) UpdateTargetBound();
  const uint32_t v = stream.GetFileVersion();
  // The newest layout filled its slots while loading, and allocating them again would wipe those
  // interpolators and weights.
  if (v >= kWeightsVersion) return;
  // Without morph data this leaves no slots, so the loops below never reach the null pointer.
  AllocateInterpolatorItems();
  // Older records carry no weights of their own, so they are taken from the morph targets.
  for (uint32_t i = 0; i < m_akItems.size(); ++i)
    m_akItems[i].m_fWeight = m_spMorphData->GetTarget(i)->m_fLegacyWeight;
  if (v < kInterpolatorVersion) {
    // In the oldest layout the interpolators, too, belong to the morph targets.
    for (uint32_t i = 0; i < m_akItems.size(); ++i)
      m_akItems[i].m_spInterpolator = m_spMorphData->GetTarget(i)->m_spLegacyInterpolator;
    return;
  }
  const uint32_t links = stream.GetLinkIDCount();
  for (uint32_t i = 0; i < links; ++i) {
    NiInterpolator* interpolator = AsInterpolator(stream.GetObjectFromLinkID());
    // SetInterpolator drops links beyond the last slot, yet the loop still fetches every one of
    // them.
    SetInterpolator(interpolator, uint16_t(i));
  }
}

bool NiGeomMorpherController::RegisterForSave(NiStream& stream) {
  // A false result from the base ends the registration here, before the morph data or any
  // interpolator is added.
  if (!NiInterpController::RegisterForSave(stream)) return false;
  if (!m_spMorphData) return true;
  m_spMorphData->RegisterForSave(stream);
  // Only the slots the record writes (one per target) may bring their
  // interpolators along; others would be saved with nothing linking them.
  const uint32_t count = m_spMorphData->GetNumTargets();
  for (uint32_t i = 0; i < count; ++i)
    if (NiInterpolator* interpolator = GetInterpolator(uint16_t(i)))
      interpolator->RegisterForSave(stream);
  return true;
}

void NiGeomMorpherController::SaveToStream(NiStream& stream) {
  NiInterpController::SaveToStream(stream);
  stream.SaveValue(m_uMorpherFlags);
  stream.SaveLinkID(m_spMorphData);
  stream.SaveBool(m_bAlwaysUpdate);
  // The count follows the targets and not the slots, in step with RegisterForSave. Without morph
  // data it is 0 and the record ends there.
  const uint32_t count = m_spMorphData ? m_spMorphData->GetNumTargets() : 0;
  stream.SaveValue(count);
  for (uint32_t i = 0; i < count; ++i) {
    stream.SaveLinkID(GetInterpolator(uint16_t(i)));
    stream.SaveValue(GetWeight(uint16_t(i)));
  }
}

bool NiGeomMorpherController::IsEqualTo(const NiObject* other) const {
  if (!NiInterpController::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiGeomMorpherController*>(other);
  // Negation turns both pointers into booleans, so this asks whether just one side has data. If
  // both do, the contents are compared, not the addresses.
  if (!m_spMorphData != !o->m_spMorphData) return false;
  if (m_spMorphData && !m_spMorphData->IsEqualTo(o->m_spMorphData)) return false;
  if (m_akItems.size() != o->m_akItems.size()) return false;
  for (size_t i = 0; i < m_akItems.size(); ++i) {
    const NiInterpolator* a = m_akItems[i].m_spInterpolator;
    const NiInterpolator* b = o->m_akItems[i].m_spInterpolator;
    if (!a != !b || (a && !a->IsEqualTo(b))) return false;
    // Weights must match exactly, with no tolerance.
    if (m_akItems[i].m_fWeight != o->m_akItems[i].m_fWeight) return false;
  }
  return true;
}

// --- Tasks ---

void NiGeomMorpherUpdateTask::SetController(NiGeomMorpherController* controller) {
  m_spController = controller;
  // The task holds the target as well as the controller, so the geometry cannot be destroyed while
  // the task waits.
  m_spTarget = controller ? controller->GetTarget() : nullptr;
}

void NiGeomMorpherUpdateTask::Execute() {
  // The task's own reference counts as one, so a count of 1 means nobody else holds the target any
  // more and blending it would be wasted.
  if (m_spController && m_spTarget && m_spTarget->GetRefCount() > 1) m_spController->BeforeDraw();
  Finish();
}

bool NiGeomMorpherUpdateTask::Finish() {
  // Both references must go before Release: once the task is back in the pool, another thread may
  // acquire it and set its own controller.
  m_spController = nullptr;
  m_spTarget = nullptr;
  NiGeomMorpherTaskPool::Release(this);
  return true;
}

namespace {
// Null until Create and again after Destroy; the static pool methods test it and do nothing or
// return an empty result without a pool.
std::unique_ptr<NiGeomMorpherTaskPool> g_taskPool;
}  // namespace

void NiGeomMorpherTaskPool::Create() {
  if (!g_taskPool) g_taskPool.reset(new NiGeomMorpherTaskPool);
}

void NiGeomMorpherTaskPool::Destroy() { g_taskPool.reset(); }

bool NiGeomMorpherTaskPool::Exists() { return g_taskPool != nullptr; }

// The block owns the tasks through its smart pointers, and storing it in m_kBlocks keeps them
// alive while they move in and out of the free list.
void NiGeomMorpherTaskPool::AddBlock(uint32_t count) {
  std::vector<NiPointer<NiGeomMorpherUpdateTask>> block;
  block.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    block.push_back(new NiGeomMorpherUpdateTask);
    m_kFree.push_back(block.back());
  }
  m_kBlocks.push_back(std::move(block));
}

NiGeomMorpherUpdateTask* NiGeomMorpherTaskPool::Acquire() {
  if (!g_taskPool) return nullptr;
  NiGeomMorpherTaskPool& pool = *g_taskPool;
  std::lock_guard<std::recursive_mutex> lock(pool.m_kLock);
  if (pool.m_kFree.empty()) {
    // Each new block is twice the size of the one before, so a growth of 16 is followed by 32 and
    // then 64, and allocations soon become rare.
    pool.AddBlock(pool.m_uiGrowSize);
    pool.m_uiGrowSize *= 2;
  }
  // Takes the first task and moves the last into its place, which avoids shifting the rest: from
  // A, B, C it returns A and leaves C, B. The order of the free list therefore means nothing.
  NiGeomMorpherUpdateTask* task = pool.m_kFree.front();
  pool.m_kFree.front() = pool.m_kFree.back();
  pool.m_kFree.pop_back();
  return task;
}

// Called from Finish, so users of a task need not return it themselves. A second release would
// list the same task twice and hand it to two users.
void NiGeomMorpherTaskPool::Release(NiGeomMorpherUpdateTask* task) {
  if (!g_taskPool || !task) return;
  std::lock_guard<std::recursive_mutex> lock(g_taskPool->m_kLock);
  g_taskPool->m_kFree.push_back(task);
}

uint32_t NiGeomMorpherTaskPool::GetFreeCount() {
  return g_taskPool ? uint32_t(g_taskPool->m_kFree.size()) : 0;
}

uint32_t NiGeomMorpherTaskPool::GetGrowSize() { return g_taskPool ? g_taskPool->m_uiGrowSize : 0; }

// Morph data is registered along with the controller because the controller's records link to it.
void NiRegisterMorphLoaders() {
  NiStream::RegisterLoader("NiMorphData", &NiMorphData::CreateObject);
  NiStream::RegisterLoader("NiGeomMorpherController", &NiGeomMorpherController::CreateObject);
}

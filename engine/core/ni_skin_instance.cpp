/*
 * Deforms a skinned mesh on the CPU from its bones' world transforms, and carries the links to
 * skin data, partition, root parent and bones through loading, cloning, saving and comparison.
 * Bone slots follow the skin data's order, so an unusable bone leaves a null slot instead of
 * closing the gap. Loading has three steps in fixed order: link IDs are read, then resolved in the
 * same sequence, and finally older files have their partition moved over from the skin data.
 */
#include "engine/core/ni_skin_instance.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiImplementRTTI(NiSkinInstance, NiObject);

namespace {
constexpr uint32_t kInstancePartitionFirst = NiStream::GetVersion(10, 1, 0, 101);

NiPoint3& At(void* base, uint32_t i, uint32_t stride) {
  return *reinterpret_cast<NiPoint3*>(static_cast<uint8_t*>(base) + size_t(i) * stride);
}
}  // namespace

NiSkinInstance::NiSkinInstance(NiSkinData* data, NiAVObject* rootParent)
    : m_spSkinData(data),
      m_pkRootParent(rootParent),
      m_kBones(data ? data->GetBoneCount() : 0, nullptr) {}

// The renderer keeps no skinning buffers of its own here, so there is
// nothing of the instance to purge from it.
NiSkinInstance::~NiSkinInstance() = default;

namespace {
NiSkinInstance::RendererDataQuery g_rendererDataQuery = nullptr;
}

void NiSkinInstance::SetRendererDataQuery(RendererDataQuery query) { g_rendererDataQuery = query; }

// Kind 1 needs just a partition object, even one without records. Kind 2 looks at the first
// record's palette: built by MakePartitions with both limits at 4 it has 4 bones and the answer is
// no, while 18 bones answer yes.
bool NiSkinInstance::ContainsVertexData(uint32_t kind) const {
  if (kind == 1) return m_spSkinPartition != nullptr;
  const bool records = m_spSkinPartition && m_spSkinPartition->GetPartitionCount() > 0;
  if (kind == 2) return records && m_spSkinPartition->GetPartitions()[0].m_usBones > 4;
  // Any other kind: the first record's renderer data answers.
  const void* data = records ? m_spSkinPartition->GetPartitions()[0].m_pkBuffData : nullptr;
  return data && g_rendererDataQuery && g_rendererDataQuery(data, kind);
}

void NiSkinInstance::SkinVertices(const NiPoint3* positions, const NiPoint3* normals,
                                  uint32_t count, void* dstPositions, void* dstNormals,
                                  void* dstBinormals, void* dstTangents, uint32_t stride) const {
  // One 12-byte point is written per vertex, so a smaller stride would make neighbours overlap.
  // The destinations must not be the source arrays, because they are zeroed before the sources are
  // read.
  if (!m_spSkinData || !m_pkRootParent || !positions || !dstPositions || stride < 12) return;
  const bool doNormals = normals && dstNormals;
  // Tangent space is skinned only along with normals, since its sources lie behind them in one
  // array: with 100 vertices, binormals start at normals[100] and tangents at normals[200].
  const bool doTangents = doNormals && dstBinormals && dstTangents;
  auto clear = [&](void* dst) {
    if (stride == sizeof(NiPoint3)) {
      std::memset(dst, 0, size_t(count) * stride);
      return;
    }
    for (uint32_t i = 0; i < count; ++i) At(dst, i, stride) = NiPoint3(0, 0, 0);
  };
  clear(dstPositions);
  if (doNormals) clear(dstNormals);
  if (doTangents) {
    clear(dstBinormals);
    clear(dstTangents);
  }
  NiTransform rootInverse;
  m_pkRootParent->GetWorldTransform().Invert(rootInverse);
  // The part of the chain shared by the bones, from world space back through the root parent into
  // the skin's space. The loop appends the bone's world transform and its skin-to-bone transform,
  // so m takes a bind position to a deformed one.
  const NiTransform p = NiTransform::Compose(m_spSkinData->GetRootParentToSkin(), rootInverse);
  const NiPoint3* binormals = doTangents ? normals + count : nullptr;
  const NiPoint3* tangents = doTangents ? normals + 2 * size_t(count) : nullptr;
  const uint32_t boneCount = std::min<uint32_t>(m_spSkinData->GetBoneCount(), GetBoneCount());
  for (uint32_t b = 0; b < boneCount; ++b) {
    const NiAVObject* bone = m_kBones[b];
    // A null bone's weight is not shared out among the others: a vertex weighted 0.75 and 0.25
    // keeps just the 0.75 part when the second bone is null.
    if (!bone) continue;
    const NiSkinData::BoneData& data = m_spSkinData->GetBone(b);
    const NiTransform m = NiTransform::Compose(NiTransform::Compose(p, bone->GetWorldTransform()),
                                               data.m_kSkinToBone);
    const NiMatrix3& r = m.m_Rotate;
    const NiMatrix3 s = r * m.m_fScale;
    for (const NiSkinData::BoneVertData& w : data.m_kWeights) {
      const uint32_t v = w.m_usVert;
      if (v >= count) continue;
      // Results add up per bone, which is why the destinations start at zero: an x of 4 at weight
      // 0.75 and 8 at 0.25 gives 3 + 2 = 5. Directions take the rotation without scale or
      // translation.
      At(dstPositions, v, stride) += (s * positions[v] + m.m_Translate) * w.m_fWeight;
      if (!doNormals) continue;
      At(dstNormals, v, stride) += (r * normals[v]) * w.m_fWeight;
      if (!doTangents) continue;
      At(dstBinormals, v, stride) += (r * binormals[v]) * w.m_fWeight;
      At(dstTangents, v, stride) += (r * tangents[v]) * w.m_fWeight;
    }
  }
  // Blending rotated directions changes their length, so it is restored once the sums are
  // complete.
  if (doNormals) NiPoint3::UnitizeVectorsFast(dstNormals, count, stride);
  if (doTangents) {
    NiPoint3::UnitizeVectorsFast(dstBinormals, count, stride);
    NiPoint3::UnitizeVectorsFast(dstTangents, count, stride);
  }
}

NiObject* NiSkinInstance::CreateClone(NiCloningContext& context) {
  auto* clone = new NiSkinInstance;
  CopyMembers(clone, context);
  clone->m_spSkinData = m_spSkinData;
  clone->m_spSkinPartition = m_spSkinPartition;
  // Swaps an object for its clone if the map already holds one; otherwise the new instance points
  // at the same object as the source.
  auto cloned = [&context](NiAVObject* o) -> NiAVObject* {
    NiObject* found = nullptr;
    if (o && context.m_cloneMap.GetAt(o, found) && found) return static_cast<NiAVObject*>(found);
    return o;
  };
  clone->m_pkRootParent = cloned(m_pkRootParent);
  clone->m_kBones.resize(m_kBones.size());
  for (size_t i = 0; i < m_kBones.size(); ++i) clone->m_kBones[i] = cloned(m_kBones[i]);
  return clone;
}

void NiSkinInstance::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  // Skin data, partition, root parent, then bones: LinkFromStream takes the IDs back in this
  // sequence and under the same version test, so the two must change together.
  stream.ReadLinkID();
  if (stream.GetFileVersion() >= kInstancePartitionFirst) stream.ReadLinkID();
  stream.ReadLinkID();
  stream.ReadLinkIDList();
}

void NiSkinInstance::LinkFromStream(NiStream& stream) {
  NiObject::LinkFromStream(stream);
  NiObject* linked = stream.GetObjectFromLinkID();
  m_spSkinData = NiDynamicCast<NiSkinData>(linked);
  if (linked && !m_spSkinData)
    plat::Log("scene files: a skin instance links a %s as its skin data; none kept",
              linked->GetClassRecord()->GetName());
  if (stream.GetFileVersion() >= kInstancePartitionFirst) {
    linked = stream.GetObjectFromLinkID();
    m_spSkinPartition = NiDynamicCast<NiSkinPartition>(linked);
    if (linked && !m_spSkinPartition)
      plat::Log("scene files: a skin instance links a %s as its partition; none kept",
                linked->GetClassRecord()->GetName());
  }
  m_pkRootParent = NiDynamicCast<NiAVObject>(stream.GetObjectFromLinkID());
  stream.NoteUncountedLink(this, m_pkRootParent);
  const uint32_t n = stream.GetLinkIDCount();
  m_kBones.assign(n, nullptr);
  for (uint32_t i = 0; i < n; ++i) {
    // A link that is no NiAVObject leaves null in its slot, which keeps later bones at the indices
    // the skin data uses.
    m_kBones[i] = NiDynamicCast<NiAVObject>(stream.GetObjectFromLinkID());
    stream.NoteUncountedLink(this, m_kBones[i]);
  }
}

void NiSkinInstance::ForgetUncountedLink(const NiObject* gone) {
  NiObject::ForgetUncountedLink(gone);
  if (m_pkRootParent == gone) m_pkRootParent = nullptr;
  for (NiAVObject*& bone : m_kBones)
    if (bone == gone) bone = nullptr;
}

void NiSkinInstance::PostLinkFromStream(NiStream& stream) {
  NiObject::PostLinkFromStream(stream);
  if (stream.GetFileVersion() >= kInstancePartitionFirst || !m_spSkinData) return;
  // Older files hang the partition on the skin data; from now on only the
  // instance holds it.
  m_spSkinPartition = m_spSkinData->GetSkinPartition();
  // Cleared after the fetch above, because the instance's own counted reference keeps the
  // partition alive once the skin data lets go.
  m_spSkinData->SetSkinPartition(nullptr);
}

bool NiSkinInstance::RegisterForSave(NiStream& stream) {
  if (!NiObject::RegisterForSave(stream)) return false;
  if (m_spSkinData) m_spSkinData->RegisterForSave(stream);
  if (m_spSkinPartition) m_spSkinPartition->RegisterForSave(stream);
  if (m_pkRootParent) m_pkRootParent->RegisterForSave(stream);
  for (NiAVObject* bone : m_kBones)
    if (bone) bone->RegisterForSave(stream);
  return true;
}

void NiSkinInstance::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  stream.SaveLinkID(m_spSkinData);
  stream.SaveLinkID(m_spSkinPartition);
  stream.SaveLinkID(m_pkRootParent);
  // The skin data sizes the list; bones past what the instance holds are null.
  const uint32_t n = m_spSkinData ? m_spSkinData->GetBoneCount() : 0;
  stream.SaveValue(n);
  // With 5 bones in the skin data and 3 slots here, 5 links are written and the last two are null.
  // Slots beyond the skin data's count are not written.
  for (uint32_t i = 0; i < n; ++i) stream.SaveLinkID(GetBone(i));
}

bool NiSkinInstance::IsEqualTo(const NiObject* other) const {
  if (!NiObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiSkinInstance*>(other);
  // Negating both sides compares presence alone, so contents are compared only when both exist.
  // Root parent and bones take no part.
  if (!m_spSkinData != !o->m_spSkinData) return false;
  if (m_spSkinData && !m_spSkinData->IsEqualTo(o->m_spSkinData)) return false;
  if (!m_spSkinPartition != !o->m_spSkinPartition) return false;
  return !m_spSkinPartition || m_spSkinPartition->IsEqualTo(o->m_spSkinPartition);
}

void NiSkinInstance::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiSkinInstance"));
  if (m_pkRootParent) strings->Add(NiMakeViewerText("Root Parent", m_pkRootParent->GetName()));
  if (!m_spSkinData) return;
  strings->Add(NiMakeViewerUInt("Hardware partitions",
                                m_spSkinPartition ? m_spSkinPartition->GetPartitionCount() : 0));
  const uint32_t n = m_spSkinData->GetBoneCount();
  strings->Add(NiMakeViewerUInt("Bone Count", n));
  std::vector<const char*> names;
  for (uint32_t i = 0; i < n; ++i) {
    const NiAVObject* bone = GetBone(i);
    names.push_back(bone ? bone->GetName().c_str() : nullptr);
  }
  // Ascending by byte value, nameless bones last.
  std::stable_sort(names.begin(), names.end(), [](const char* a, const char* b) {
    // Two null names must compare as equivalent, or the sort's strict ordering would be broken.
    if (!a || !b) return a && !b;
    return std::strcmp(a, b) < 0;
  });
  char label[16];
  for (size_t i = 0; i < names.size(); ++i) {
    std::snprintf(label, sizeof label, "  %3d", int(i));
    strings->Add(NiMakeViewerText(label, names[i] ? names[i] : "<noname>"));
  }
}

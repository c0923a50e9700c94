/*
 * Stores, streams and compares the bones of a skinned mesh. Loading runs in two steps:
 * LoadFromStream reads the values and, for older files, a partition link, which LinkFromStream
 * later turns into a pointer. Weights are optional for the whole set in a file, and they can be
 * freed in memory while each bone keeps its vertex count. The load and save routines must keep the
 * same field order, as the format has no tags to recover by.
 */
#include "engine/core/ni_skin_data.h"

#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiImplementRTTI(NiSkinData, NiObject);

namespace {
void LoadTransform(NiStream& stream, NiTransform& t) {
  stream.LoadValues(&t.m_Rotate.m[0][0], 9);
  stream.LoadValues(&t.m_Translate.x, 3);
  stream.LoadValue(t.m_fScale);
}
// Takes the transform by plain reference because SnapToZero works on it in place: saving also
// changes the object's own rotation.
void SaveTransform(NiStream& stream, NiTransform& t) {
  t.m_Rotate.SnapToZero();
  stream.SaveValues(&t.m_Rotate.m[0][0], 9);
  stream.SaveValues(&t.m_Translate.x, 3);
  stream.SaveValue(t.m_fScale);
}
// The last file version in which skin data carries a partition link; loading and linking must both
// test against it.
constexpr uint32_t kOwnPartitionLast = NiStream::GetVersion(10, 1, 0, 100);
// A bone's smallest record: two transforms' worth of floats is one, the
// bound and the weight count.
constexpr uint32_t kBoneBytes = 13 * 4 + 16 + 2;
}  // namespace

// Defined here because the header only forward-declares NiSkinPartition, and releasing a held
// partition needs the full class.
NiSkinData::NiSkinData() = default;
NiSkinData::~NiSkinData() = default;

NiSkinPartition* NiSkinData::GetSkinPartition() const { return m_spSkinPartition; }
void NiSkinData::SetSkinPartition(NiSkinPartition* partition) { m_spSkinPartition = partition; }

void NiSkinData::SetBoneCount(uint32_t count) { m_kBones.assign(count, BoneData{}); }

void NiSkinData::SetBoneWeights(uint32_t bone, const std::vector<BoneVertData>& weights) {
  // The count is kept in 16 bits, so 65535 weights are the most a bone can take. A longer list or
  // an unknown bone changes nothing.
  if (bone >= m_kBones.size() || weights.size() > 0xFFFF) return;
  m_kBones[bone].m_kWeights = weights;
  m_kBones[bone].m_bHasWeights = true;
  m_kBones[bone].m_usVerts = uint16_t(weights.size());
}

void NiSkinData::FreeBoneVertexData() {
  for (BoneData& b : m_kBones) {
    b.m_kWeights.clear();
    // Clearing alone would keep the memory. The count m_usVerts is left as it is, and SaveToStream
    // still uses it.
    b.m_kWeights.shrink_to_fit();
    b.m_bHasWeights = false;
  }
}

void NiSkinData::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  LoadTransform(stream, m_kRootParentToSkin);
  uint32_t count = 0;
  stream.LoadValue(count);
  // A bone takes at least 13 * 4 + 16 + 2 = 70 bytes, so an impossible count is refused before any
  // memory is set aside for it.
  if (!stream.CheckCount(count, kBoneBytes)) {
    stream.MarkCorrupt("skin data lists more bones than the data holds");
    count = 0;
  }
  m_kBones.assign(count, BoneData{});
  // The link has to be consumed here to keep the stream in step; LinkFromStream collects its
  // object under the same version test.
  if (stream.GetFileVersion() <= kOwnPartitionLast) stream.ReadLinkID();
  const bool hasWeights = stream.LoadBool();
  for (BoneData& b : m_kBones) {
    LoadTransform(stream, b.m_kSkinToBone);
    stream.LoadValues(&b.m_kBound.m_kCenter.x, 3);
    stream.LoadValue(b.m_kBound.m_fRadius);
    stream.LoadValue(b.m_usVerts);
    if (!hasWeights) continue;
    b.m_bHasWeights = true;
    // A weight takes 6 bytes in the file, a 16-bit index and a float. The struct is usually padded
    // beyond that, so the fields are read one at a time.
    if (!stream.CheckCount(b.m_usVerts, 6)) {
      stream.MarkCorrupt("a bone lists more weights than the data holds");
      b.m_usVerts = 0;
      // The position in the data can no longer be relied on, so the remaining bones keep their
      // default values.
      return;
    }
    b.m_kWeights.resize(b.m_usVerts);
    for (BoneVertData& w : b.m_kWeights) {
      stream.LoadValue(w.m_usVert);
      stream.LoadValue(w.m_fWeight);
    }
  }
}

void NiSkinData::LinkFromStream(NiStream& stream) {
  NiObject::LinkFromStream(stream);
  if (stream.GetFileVersion() > kOwnPartitionLast) return;
  NiObject* linked = stream.GetObjectFromLinkID();
  m_spSkinPartition = NiDynamicCast<NiSkinPartition>(linked);
  if (linked && !m_spSkinPartition)
    plat::Log("scene files: skin data links a %s as its partition; none kept",
              linked->GetClassRecord()->GetName());
}

void NiSkinData::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  SaveTransform(stream, m_kRootParentToSkin);
  stream.SaveValue(uint32_t(m_kBones.size()));
  // One flag stands for every bone: the first bone's.
  const bool hasWeights = !m_kBones.empty() && m_kBones[0].m_bHasWeights;
  stream.SaveBool(hasWeights);
  for (BoneData& b : m_kBones) {
    SaveTransform(stream, b.m_kSkinToBone);
    stream.SaveValues(&b.m_kBound.m_kCenter.x, 3);
    stream.SaveValue(b.m_kBound.m_fRadius);
    // A bone whose weights were freed while the first kept its own writes
    // none, so the count says none too and the file stays readable.
    const bool writes = hasWeights && b.m_bHasWeights;
    // If the first bone has weights and another with 40 vertices was freed, that one writes 0. If
    // the first was freed, the flag is false and every bone writes its full count with no weights
    // after it.
    stream.SaveValue(uint16_t(writes || !hasWeights ? b.m_usVerts : 0));
    if (!writes) continue;
    for (const BoneVertData& w : b.m_kWeights) {
      stream.SaveValue(w.m_usVert);
      stream.SaveValue(w.m_fWeight);
    }
  }
}

bool NiSkinData::IsEqualTo(const NiObject* other) const {
  // The cast below relies on the base comparison having turned away null and objects of another
  // class.
  if (!NiObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiSkinData*>(other);
  if (m_kRootParentToSkin.Differs(o->m_kRootParentToSkin)) return false;
  if (m_kBones.size() != o->m_kBones.size()) return false;
  for (size_t i = 0; i < m_kBones.size(); ++i) {
    const BoneData &a = m_kBones[i], &b = o->m_kBones[i];
    if (a.m_kSkinToBone.Differs(b.m_kSkinToBone) || !(a.m_kBound == b.m_kBound) ||
        a.m_usVerts != b.m_usVerts || a.m_kWeights.size() != b.m_kWeights.size())
      return false;
    // Weights must match exactly and in the same order; the partition is not part of the
    // comparison.
    for (size_t k = 0; k < a.m_kWeights.size(); ++k)
      if (a.m_kWeights[k].m_usVert != b.m_kWeights[k].m_usVert ||
          a.m_kWeights[k].m_fWeight != b.m_kWeights[k].m_fWeight)
        return false;
  }
  return true;
}

#pragma once
// What a skinned mesh keeps apart from its instance: per bone the transform
// from skin space into the bone's space, a bound and the vertices it moves
// with their weights, and the transform from the root parent into skin space.
#include <cstdint>
#include <vector>

#include "engine/core/ni_bound.h"
#include "engine/core/ni_object.h"
#include "engine/core/ni_transform.h"

class NiSkinPartition;

class NiSkinData : public NiObject {
  NiDeclareRTTI;

 public:
  struct BoneVertData {
    uint16_t m_usVert = 0;
    float m_fWeight = 0.0f;
  };
  struct BoneData {
    NiTransform m_kSkinToBone;
    NiBound m_kBound;
    std::vector<BoneVertData> m_kWeights;
    bool m_bHasWeights = false;  // the weights may be freed once a renderer holds them
    uint16_t m_usVerts = 0;
  };

  NiSkinData();
  ~NiSkinData() override;
  static NiObject* CreateObject() { return new NiSkinData; }

  uint32_t GetBoneCount() const { return uint32_t(m_kBones.size()); }
  const BoneData& GetBone(uint32_t i) const { return m_kBones[i]; }
  BoneData& GetBone(uint32_t i) { return m_kBones[i]; }
  // Makes `count` bones with no weights.
  void SetBoneCount(uint32_t count);
  void SetBoneWeights(uint32_t bone, const std::vector<BoneVertData>& weights);
  const NiTransform& GetRootParentToSkin() const { return m_kRootParentToSkin; }
  void SetRootParentToSkin(const NiTransform& t) { m_kRootParentToSkin = t; }
  // The partition older files carry here; the instance takes it over.
  NiSkinPartition* GetSkinPartition() const;
  void SetSkinPartition(NiSkinPartition* partition);
  void FreeBoneVertexData();

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;

 private:
  NiPointer<NiSkinPartition> m_spSkinPartition;
  NiTransform m_kRootParentToSkin;
  std::vector<BoneData> m_kBones;
};
using NiSkinDataPtr = NiPointer<NiSkinData>;

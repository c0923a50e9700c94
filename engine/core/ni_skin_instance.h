#pragma once
// Binds a skinned geometry to its bones: the skin data (bind poses and
// weights), the partition for the vertex shader, the skeleton's root and the
// bone objects in the skin data's order. Also the software skinning routine.
#include <cstdint>
#include <vector>

#include "engine/core/ni_av_object.h"
#include "engine/core/ni_object.h"
#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_skin_partition.h"

class NiSkinInstance : public NiObject {
  NiDeclareRTTI;
  friend class NiCloneRestore;

 public:
  NiSkinInstance() = default;
  // The bones are the skin data's count, all unset until given.
  NiSkinInstance(NiSkinData* data, NiAVObject* rootParent);
  ~NiSkinInstance() override;
  static NiObject* CreateObject() { return new NiSkinInstance; }

  NiSkinData* GetSkinData() const { return m_spSkinData; }
  NiSkinPartition* GetSkinPartition() const { return m_spSkinPartition; }
  void SetSkinPartition(NiSkinPartition* partition) { m_spSkinPartition = partition; }
  NiAVObject* GetRootParent() const { return m_pkRootParent; }
  uint32_t GetBoneCount() const { return uint32_t(m_kBones.size()); }
  NiAVObject* GetBone(uint32_t i) const { return i < m_kBones.size() ? m_kBones[i] : nullptr; }
  void SetBone(uint32_t i, NiAVObject* bone) {
    if (i < m_kBones.size()) m_kBones[i] = bone;
  }
  int32_t GetSkinningFrame() const { return m_iSkinningFrame; }

  // Kept by the renderer and freed with the instance: the frame its packer
  // last refreshed the skinned positions, and the bone palette it computed
  // (with the frame, bone count, rows per bone, transposition and whether the
  // skin's own matrix was held apart, and that matrix when it was).
  struct RendererPalette {
    uint32_t m_uiPackFrame = 0xFFFFFFFFu;
    uint32_t m_uiFrame = 0;
    uint32_t m_uiBones = 0;
    uint32_t m_uiRows = 0;
    bool m_bTransposed = false;
    bool m_bWorldApart = false;
    uint32_t m_uiCapacity = 0;  // bytes
    std::vector<float> m_kPalette;
    std::vector<float> m_kSkinWorld;
  };
  RendererPalette& GetRendererPalette() const { return m_kRendererPalette; }

  // Whether the instance feeds the vertex data of that kind (blend weights
  // 1, blend indices 2; other kinds are the renderer's to answer).
  bool ContainsVertexData(uint32_t kind) const;
  // How the renderer answers for the renderer data it hangs on a partition.
  using RendererDataQuery = bool (*)(const void* rendererData, uint32_t kind);
  static void SetRendererDataQuery(RendererDataQuery query);

  // Deformed positions (and normals, binormals and tangents when all their
  // arrays are given) into `stride`-spaced destinations. Binormals and
  // tangents follow the source normals (n .. 2n-1, 2n .. 3n-1).
  void SkinVertices(const NiPoint3* positions, const NiPoint3* normals, uint32_t count,
                    void* dstPositions, void* dstNormals, void* dstBinormals, void* dstTangents,
                    uint32_t stride) const;

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  void PostLinkFromStream(NiStream& stream) override;
  void ForgetUncountedLink(const NiObject* gone) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  NiSkinDataPtr m_spSkinData;
  NiSkinPartitionPtr m_spSkinPartition;
  NiAVObject* m_pkRootParent = nullptr;
  std::vector<NiAVObject*> m_kBones;
  int32_t m_iSkinningFrame = -1;
  mutable RendererPalette m_kRendererPalette;
};
using NiSkinInstancePtr = NiPointer<NiSkinInstance>;

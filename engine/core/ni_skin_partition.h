#pragma once
// A skinned triangle mesh split into pieces small enough for the vertex
// shader: each partition has its own bone palette, vertex subset, triangle
// list and per-vertex weights (and palette indices). Read from scene files
// or built from the mesh and its skin data.
#include <cstdint>
#include <vector>

#include "engine/core/ni_object.h"

class NiSkinData;
class NiTriBasedGeomData;

class NiSkinPartition : public NiObject {
  NiDeclareRTTI;

 public:
  // An array a partition may lack altogether (absent is not the same as empty).
  template <typename T>
  struct Array {
    bool present = false;
    std::vector<T> values;
    void Set(std::vector<T> v) {
      present = true;
      values = std::move(v);
    }
    bool operator==(const Array& o) const {
      return present == o.present && (!present || values == o.values);
    }
  };
  struct Partition {
    uint16_t m_usVertices = 0;
    uint16_t m_usTriangles = 0;
    uint16_t m_usBones = 0;
    uint16_t m_usStrips = 0;
    uint16_t m_usBonesPerVertex = 0;
    std::vector<uint16_t> m_pusBones;
    Array<float> m_pfWeights;
    Array<uint16_t> m_pusVertexMap;
    Array<uint8_t> m_pucBonePalette;
    Array<uint16_t> m_pusTriList;
    std::vector<uint16_t> m_pusStripLengths;
    void* m_pkBuffData = nullptr;  // the renderer's
  };

  NiSkinPartition() = default;
  ~NiSkinPartition() override;
  static NiObject* CreateObject() { return new NiSkinPartition; }

  uint32_t GetPartitionCount() const { return uint32_t(m_kPartitions.size()); }
  const Partition* GetPartitions() const { return m_kPartitions.data(); }
  Partition* GetPartitions() { return m_kPartitions.data(); }

  // Builds the partitions of a triangle mesh: at most `maxBonesPerPartition`
  // bones per partition and `maxBonesPerVertex` per vertex. False (and no
  // partitions kept) when a vertex would lose its last bone.
  bool MakePartitions(const NiTriBasedGeomData& mesh, const NiSkinData& skin,
                      uint32_t maxBonesPerPartition, uint32_t maxBonesPerVertex,
                      bool identityBoneIndices);

  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;

 private:
  std::vector<Partition> m_kPartitions;
};
using NiSkinPartitionPtr = NiPointer<NiSkinPartition>;

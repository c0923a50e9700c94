#pragma once
// Per-vertex arrays (positions, normals, colours, texture sets), their
// bound and the flags that tell the renderer how the data may change.
#include <cstdint>

#include "engine/core/ni_bound.h"
#include "engine/core/ni_object.h"

struct NiColorF {
  float r = 0, g = 0, b = 0, a = 0;
};
struct NiPoint2 {
  float x = 0, y = 0;
};

class NiGeometryData : public NiObject {
  NiDeclareRTTI;

 public:
  enum : uint16_t { TEXTURE_SET_MASK = 0x003F, KEEP_MASK = 0x0FC0, NBT_MASK = 0xF000 };
  enum : uint16_t {
    CONSISTENCY_MASK = 0xF000,
    MUTABLE = 0x0000,
    STATIC = 0x4000,
    VOLATILE = 0x8000
  };

  NiGeometryData();
  // Takes ownership of the arrays (engine-allocated; any may be null).
  NiGeometryData(uint16_t count, NiPoint3* positions, NiPoint3* normals, NiColorF* colors,
                 NiPoint2* textures, uint16_t textureSets, uint16_t nbtMethod);
  ~NiGeometryData() override;

  uint16_t GetVertexCount() const { return m_usVertices; }
  // Never more than the arrays hold, whatever count was stored.
  uint16_t GetActiveVertexCount() const {
    return m_usActiveVertices < m_usVertices ? m_usActiveVertices : m_usVertices;
  }
  virtual void SetVertexCount(uint16_t count) { m_usVertices = m_usActiveVertices = count; }
  virtual void SetActiveVertexCount(uint16_t count) {
    m_usActiveVertices = count < m_usVertices ? count : m_usVertices;
  }
  uint16_t GetDataID() const { return m_usDataID; }
  const NiBound& GetBound() const { return m_kBound; }
  void SetBound(const NiBound& b) { m_kBound = b; }
  NiPoint3* GetVertices() const { return m_pkVertex; }
  NiPoint3* GetNormals() const { return m_pkNormal; }
  NiColorF* GetColors() const { return m_pkColor; }
  NiPoint2* GetTextures() const { return m_pkTexture; }
  uint16_t GetTextureSets() const { return m_usDataFlags & TEXTURE_SET_MASK; }
  uint16_t GetNormalBinormalTangentMethod() const { return m_usDataFlags & NBT_MASK; }
  NiPoint2* GetTextureSet(uint16_t set) const;
  uint16_t GetConsistency() const { return m_usDirtyFlags & CONSISTENCY_MASK; }
  void SetConsistency(uint16_t c) {
    m_usDirtyFlags = uint16_t((m_usDirtyFlags & ~CONSISTENCY_MASK) | (c & CONSISTENCY_MASK));
  }
  uint16_t GetDirtyFlags() const { return m_usDirtyFlags; }
  void MarkAsChanged(uint16_t bits) { m_usDirtyFlags |= uint16_t(bits & 0x0FFF); }
  // What changed is forgotten once a renderer holds it; the consistency stays.
  void ClearRevisionBits() { m_usDirtyFlags &= CONSISTENCY_MASK; }
  // Which arrays survive a renderer's precache: bit 0 positions, 1 normals,
  // 2 colours, 3 texture coordinates, 4 triangle indices, 5 skin weights.
  uint8_t GetKeepFlags() const { return m_ucKeepFlags; }
  void SetKeepFlags(uint8_t flags) { m_ucKeepFlags = flags; }
  // Kept and saved with the data; no renderer here packs by them.
  uint8_t GetCompressFlags() const { return m_ucCompressFlags; }
  void SetCompressFlags(uint8_t flags) { m_ucCompressFlags = flags; }

  void CreateNormals(bool zero);
  void Replace(uint16_t count, NiPoint3* positions, NiPoint3* normals, NiColorF* colors,
               NiPoint2* textures, uint16_t textureSets, uint16_t nbtMethod);
  void ReplaceAndFree(uint16_t count, NiPoint3* positions, NiPoint3* normals, NiColorF* colors,
                      NiPoint2* textures, uint16_t textureSets, uint16_t nbtMethod);
  virtual bool ContainsVertexData(uint32_t kind) const;
  virtual void CalculateNormals() {}
  int CompareVertices(uint16_t a, uint16_t b, uint32_t mask) const;

  NiObject* GetAdditionalGeometryData() const { return m_spAdditionalGeomData; }
  void SetAdditionalGeometryData(NiObject* data) { m_spAdditionalGeomData = data; }

  uint32_t GetDataSize() const override;
  // The group whose block holds the arrays read from a file, or null.
  NiObjectGroup* GetGroup() const override { return m_pkGroup; }
  void SetGroup(NiObjectGroup* group) override;
  void LinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 protected:
  // From the group's block when the data has a group with room, else allocated.
  template <typename T>
  T* AllocArray(uint32_t count);
  // Back to the group that holds it, else freed.
  void ReleaseArray(void* array);
  uint32_t NormalCount() const {
    return uint32_t(m_usVertices) * (GetNormalBinormalTangentMethod() ? 3u : 1u);
  }

  NiObjectGroup* m_pkGroup = nullptr;
  uint16_t m_usVertices = 0;
  uint16_t m_usDataID = 0;
  NiBound m_kBound;
  NiPoint3* m_pkVertex = nullptr;
  NiPoint3* m_pkNormal = nullptr;
  NiColorF* m_pkColor = nullptr;
  NiPoint2* m_pkTexture = nullptr;
  uint16_t m_usActiveVertices = 0;
  uint16_t m_usDataFlags = 0;
  uint16_t m_usDirtyFlags = 0;
  uint8_t m_ucKeepFlags = 0;
  uint8_t m_ucCompressFlags = 0;
  // Extra vertex streams (an NiAdditionalGeometryData, or none).
  NiObjectPtr m_spAdditionalGeomData;
};
using NiGeometryDataPtr = NiPointer<NiGeometryData>;

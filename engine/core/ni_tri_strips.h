#pragma once
// Triangle strips: every three consecutive indices of a strip make one
// triangle, the winding alternating along the strip.
#include "engine/core/ni_tri_shape.h"

class NiTriStripsData : public NiTriBasedGeomData {
  NiDeclareRTTI;

 public:
  NiTriStripsData() = default;
  static NiObject* CreateObject() { return new NiTriStripsData; }
  // Takes the vertex arrays as the geometry data does, and the two
  // engine-allocated strip arrays (lengths, then all strips' indices).
  NiTriStripsData(uint16_t vertices, NiPoint3* positions, NiPoint3* normals, NiColorF* colors,
                  NiPoint2* textures, uint16_t textureSets, uint16_t nbtMethod, uint16_t triangles,
                  uint16_t strips, uint16_t* lengths, uint16_t* list);
  ~NiTriStripsData() override;

  uint16_t GetStripCount() const { return m_usStrips; }
  const uint16_t* GetStripLengths() const { return m_pusStripLengths; }
  const uint16_t* GetStripLists() const { return m_pusStripLists; }
  // 2 x strips + triangles, in 16 bits as the index buffers count it.
  uint16_t GetStripLengthSum() const { return uint16_t(2u * m_usStrips + m_usTriangles); }
  // Frees each old array the new ones do not reuse; triangle counts stay.
  void ReplaceStrips(uint16_t strips, uint16_t* lengths, uint16_t* list);
  void GetTriangleIndices(uint16_t i, uint16_t& a, uint16_t& b, uint16_t& c) const override;
  // Smooth vertex normals: each face adds its unit normal to its corners,
  // so large and small triangles weigh the same.
  void CalculateNormals() override;
  uint16_t GetIndexLists(uint16_t& strips, const uint16_t*& lengths,
                         const uint16_t*& list) const override;

  uint32_t GetDataSize() const override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  uint16_t m_usStrips = 0;
  uint16_t* m_pusStripLengths = nullptr;
  uint16_t* m_pusStripLists = nullptr;
};

class NiTriStrips : public NiTriBasedGeom {
  NiDeclareRTTI;

 public:
  NiTriStrips() = default;
  explicit NiTriStrips(NiTriStripsData* data) : NiTriBasedGeom(data) {}
  static NiObject* CreateObject() { return new NiTriStrips; }
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

  void GetTrianglePositions(uint16_t i, NiPoint3*& a, NiPoint3*& b, NiPoint3*& c) const override;
  void RenderImmediate(NiRenderer* renderer) override;
};
using NiTriStripsPtr = NiPointer<NiTriStrips>;

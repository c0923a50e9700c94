// The geometry behind screen elements: a triangle list organised as a
// growable set of screen-space polygons, each a run of consecutive vertices
// and triangles. Polygons are inserted, placed, coloured and textured, and
// cleared all at once; handles equal their polygon slots.
#pragma once
#include <cstdint>

#include "engine/core/ni_tri_shape.h"

class NiScreenElementsData : public NiTriShapeData {
  NiDeclareRTTI;

 public:
  // The stream loader's: every own field zero until loaded.
  NiScreenElementsData() = default;
  NiScreenElementsData(bool wantNormals, bool wantColors, uint16_t textureSets,
                       uint16_t maxPolygons, uint16_t polygonGrowBy, uint16_t maxVertices,
                       uint16_t vertexGrowBy, uint16_t maxTriangles, uint16_t triangleGrowBy);
  ~NiScreenElementsData() override;
  static NiObject* CreateObject();

  // A polygon of n vertices and t triangles (0: a fan); -1 when refused.
  int32_t Insert(uint16_t vertices, uint16_t triangles = 0, const uint16_t* indices = nullptr);
  void RemoveAll();
  bool SetRectangle(int32_t polygon, float x, float y, float width, float height);
  bool SetColors(int32_t polygon, const NiColorF& color);
  bool SetTexture(int32_t polygon, uint16_t vertex, uint16_t textureSet,
                  const NiPoint2& coordinate);
  // One coordinate per vertex of the polygon.
  bool SetTextures(int32_t polygon, uint16_t textureSet, const NiPoint2* coordinates);
  // Left, top, right, bottom texture coordinates of a four-vertex polygon.
  bool SetTextures(int32_t polygon, uint16_t textureSet, float left, float top, float right,
                   float bottom);
  void UpdateBound();
  bool BoundNeedsUpdate() const { return m_bBoundNeedsUpdate; }

  uint16_t GetPolygonCount() const { return m_usPQuantity; }
  uint16_t GetPolygonCapacity() const { return m_usMaxPQuantity; }
  uint16_t GetVertexCapacity() const { return m_usMaxVQuantity; }
  uint16_t GetIndexCapacity() const { return m_usMaxIQuantity; }
  // The polygon's first vertex, or null for a bad handle.
  const NiPoint3* GetPolygonVertices(int32_t polygon) const;
  const NiPoint2* GetPolygonTextures(int32_t polygon, uint16_t textureSet) const;
  const NiColorF* GetPolygonColors(int32_t polygon) const;

  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  struct Polygon {
    uint16_t m_usNumVertices = 0, m_usVOffset = 0, m_usNumTriangles = 0, m_usIOffset = 0;
  };
  const Polygon* Find(int32_t polygon) const;
  void GrowVertices(uint16_t needed);
  void GrowIndices(uint32_t needed);
  // A loaded record whose polygons lie outside its arrays is refused.
  bool LoadedRecordIsSound() const;

  Polygon* m_akPolygon = nullptr;
  uint16_t* m_ausPIndexer = nullptr;
  uint16_t m_usMaxPQuantity = 0, m_usPGrowBy = 0, m_usPQuantity = 0;
  uint16_t m_usMaxVQuantity = 0, m_usVGrowBy = 0;
  uint16_t m_usMaxIQuantity = 0, m_usIGrowBy = 0;
  uint16_t* m_pusIndices = nullptr;  // capacity m_usMaxIQuantity, handed to the list
  bool m_bBoundNeedsUpdate = false;
};
using NiScreenElementsDataPtr = NiPointer<NiScreenElementsData>;

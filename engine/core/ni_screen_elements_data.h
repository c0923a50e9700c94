// Stands in for the screen elements' data until the material system is
// built: polygons are inserted, placed and textured; colours, bounds and the
// stream record come with it. Handles equal their polygon slots.
#pragma once
#include <cstdint>

#include "engine/core/ni_tri_shape.h"

class NiScreenElementsData : public NiTriShapeData {
  NiDeclareRTTI;

 public:
  NiScreenElementsData(bool wantNormals, bool wantColors, uint16_t textureSets,
                       uint16_t maxPolygons, uint16_t polygonGrowBy, uint16_t maxVertices,
                       uint16_t vertexGrowBy, uint16_t maxTriangles, uint16_t triangleGrowBy);
  ~NiScreenElementsData() override;

  // A polygon of n vertices and t triangles (0: a fan); -1 when refused.
  int32_t Insert(uint16_t vertices, uint16_t triangles = 0, const uint16_t* indices = nullptr);
  bool SetRectangle(int32_t polygon, float x, float y, float width, float height);
  // Left, top, right, bottom texture coordinates of a four-vertex polygon.
  bool SetTextures(int32_t polygon, uint16_t textureSet, float left, float top, float right,
                   float bottom);
  uint16_t GetPolygonCount() const { return m_usPQuantity; }
  uint16_t GetVertexCapacity() const { return m_usMaxVQuantity; }
  // The polygon's first vertex, or null for a bad handle.
  const NiPoint3* GetPolygonVertices(int32_t polygon) const;
  const NiPoint2* GetPolygonTextures(int32_t polygon, uint16_t textureSet) const;

 private:
  struct Polygon {
    uint16_t m_usNumVertices = 0, m_usVOffset = 0, m_usNumTriangles = 0, m_usIOffset = 0;
  };
  const Polygon* Find(int32_t polygon) const;
  void GrowVertices(uint16_t needed);
  void GrowIndices(uint32_t needed);

  Polygon* m_akPolygon = nullptr;
  uint16_t* m_ausPIndexer = nullptr;
  uint16_t m_usMaxPQuantity = 1, m_usPGrowBy = 1, m_usPQuantity = 0;
  uint16_t m_usMaxVQuantity = 1, m_usVGrowBy = 1;
  uint16_t m_usMaxIQuantity = 3, m_usIGrowBy = 3;
  uint16_t* m_pusIndices = nullptr;  // capacity m_usMaxIQuantity, handed to the list
  bool m_bBoundNeedsUpdate = false;
};
using NiScreenElementsDataPtr = NiPointer<NiScreenElementsData>;

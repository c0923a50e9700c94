#pragma once
// Triangle lists and line sets: the drawable leaves scene files hold most,
// with their data classes.
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_geometry_data.h"

class NiTriBasedGeomData : public NiGeometryData {
  NiDeclareRTTI;

 public:
  NiTriBasedGeomData() = default;
  uint16_t GetTriangleCount() const { return m_usTriangles; }
  // Never more than the triangle list holds, whatever count was stored.
  uint16_t GetActiveTriangleCount() const {
    return m_usActiveTriangles < m_usTriangles ? m_usActiveTriangles : m_usTriangles;
  }
  virtual void SetActiveTriangleCount(uint16_t n) { m_usActiveTriangles = n; }
  virtual void GetTriangleIndices(uint16_t, uint16_t&, uint16_t&, uint16_t&) const {}
  virtual void SetTriangleCount(uint16_t n) { m_usTriangles = m_usActiveTriangles = n; }
  // What the renderer builds index buffers from: the strip count (the
  // triangle count for a list), the strip lengths (none for a list) and the
  // index list; returns the index count.
  virtual uint16_t GetIndexLists(uint16_t& strips, const uint16_t*& lengths,
                                 const uint16_t*& list) const {
    strips = 0;
    lengths = list = nullptr;
    return 0;
  }

  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 protected:
  uint16_t m_usTriangles = 0;
  uint16_t m_usActiveTriangles = 0;
};

class NiTriShapeData : public NiTriBasedGeomData {
  NiDeclareRTTI;

 public:
  struct SharedNormalArray {
    uint16_t m_usCount = 0;
    uint16_t* m_pusArray = nullptr;
  };

  NiTriShapeData() = default;
  ~NiTriShapeData() override;
  static NiObject* CreateObject() { return new NiTriShapeData; }

  uint32_t GetTriListLength() const { return m_uiTriListLength; }
  const uint16_t* GetTriList() const { return m_pusTriList; }
  // Takes an engine-allocated list of 3 x count indices; the old one is kept.
  void ReplaceTriangles(uint16_t count, uint16_t* list);
  void ReplaceTrianglesAndFree(uint16_t count, uint16_t* list);
  void GetTriangleIndices(uint16_t i, uint16_t& a, uint16_t& b, uint16_t& c) const override;
  uint16_t GetIndexLists(uint16_t& strips, const uint16_t*& lengths,
                         const uint16_t*& list) const override;
  uint16_t GetSharedNormalListCount() const { return m_usSharedNormalsArraySize; }
  const SharedNormalArray* GetSharedNormalList(uint16_t i) const {
    return i < m_usSharedNormalsArraySize ? &m_pkSharedNormals[i] : nullptr;
  }
  uint32_t GetStorageChunkCount() const { return m_kChunks.size(); }
  void CalculateNormals() override;

  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  struct Chunk {
    uint16_t* data = nullptr;
    uint32_t capacity = 0;
    uint32_t used = 0;
  };
  uint16_t* TakeStorage(uint32_t n);

  uint32_t m_uiTriListLength = 0;
  uint16_t* m_pusTriList = nullptr;
  SharedNormalArray* m_pkSharedNormals = nullptr;
  uint16_t m_usSharedNormalsArraySize = 0;
  NiVector<Chunk> m_kChunks;  // newest last
};

// A triangle list sized once for the most it will hold, with the vertices
// and triangles in use set from frame to frame.
class NiTriShapeDynamicData : public NiTriShapeData {
  NiDeclareRTTI;

 public:
  NiTriShapeDynamicData();
  static NiObject* CreateObject() { return new NiTriShapeDynamicData; }

  // Each stores its one count; total and active are independent here.
  void SetVertexCount(uint16_t count) override { m_usVertices = count; }
  void SetActiveVertexCount(uint16_t count) override { m_usActiveVertices = count; }
  void SetTriangleCount(uint16_t n) override { m_usTriangles = n; }
  void SetActiveTriangleCount(uint16_t n) override { m_usActiveTriangles = n; }
  // The counts as stored, which may exceed the totals.
  uint16_t GetStoredActiveVertexCount() const { return m_usActiveVertices; }
  uint16_t GetStoredActiveTriangleCount() const { return m_usActiveTriangles; }
  uint16_t GetIndexLists(uint16_t& strips, const uint16_t*& lengths,
                         const uint16_t*& list) const override;

  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
};

class NiTriBasedGeom : public NiGeometry {
  NiDeclareRTTI;

 public:
  NiTriBasedGeom() = default;
  explicit NiTriBasedGeom(NiTriBasedGeomData* data) : NiGeometry(data) {}
  virtual void GetTrianglePositions(uint16_t i, NiPoint3*& a, NiPoint3*& b, NiPoint3*& c) const = 0;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 protected:
  // Triangle i of the data as positions; all null when the data lacks it.
  void FindTrianglePositions(uint16_t i, NiPoint3*& a, NiPoint3*& b, NiPoint3*& c) const;
};

class NiTriShape : public NiTriBasedGeom {
  NiDeclareRTTI;

 public:
  NiTriShape() = default;
  explicit NiTriShape(NiTriShapeData* data) : NiTriBasedGeom(data) {}
  static NiObject* CreateObject() { return new NiTriShape; }

  void GetTrianglePositions(uint16_t i, NiPoint3*& a, NiPoint3*& b, NiPoint3*& c) const override;
  void RenderImmediate(NiRenderer* renderer) override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
};
using NiTriShapePtr = NiPointer<NiTriShape>;

class NiLinesData : public NiGeometryData {
  NiDeclareRTTI;

 public:
  NiLinesData() = default;
  // Without flags, even vertices start a segment (1) and odd ones end it (0).
  NiLinesData(uint16_t count, NiPoint3* positions, NiColorF* colors, NiPoint2* textures,
              uint16_t sets, uint16_t nbtMethod, uint8_t* flags);
  ~NiLinesData() override;
  static NiObject* CreateObject() { return new NiLinesData; }
  const uint8_t* GetFlags() const { return m_pkFlags; }
  void SetFlags(uint8_t* flags) { m_pkFlags = flags; }

  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  uint8_t* m_pkFlags = nullptr;
};

class NiLines : public NiGeometry {
  NiDeclareRTTI;

 public:
  NiLines() = default;
  explicit NiLines(NiLinesData* data) : NiGeometry(data) {}
  // A line data object over the arrays (owned, any may be null; no normals).
  NiLines(uint16_t count, NiPoint3* positions, NiColorF* colors, NiPoint2* textures, uint16_t sets,
          uint16_t nbtMethod, uint8_t* flags)
      : NiGeometry(new NiLinesData(count, positions, colors, textures, sets, nbtMethod, flags)) {}
  static NiObject* CreateObject() { return new NiLines; }
  void RenderImmediate(NiRenderer* renderer) override;
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
};

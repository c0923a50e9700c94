#pragma once
// Geometry placed straight in screen space, as scene files carry it: a
// triangle shape of its own class whose data adds a pixel-accurate flag and
// a list of screen polygons (positions, colours and texture coordinates a
// vertex). Made only by loading or cloning; nothing draws them.
#include <cstdint>
#include <vector>

#include "engine/core/ni_tri_shape.h"

struct NiScreenGeometryElement {
  uint16_t m_usVertices = 0;
  uint16_t m_usTextureSets = 0;
  float* m_pfPositions = nullptr;  // x, y a vertex
  NiColorF* m_pkColors = nullptr;
  float* m_pfTextures = nullptr;  // u, v a set, all sets of a vertex together
  virtual ~NiScreenGeometryElement() { FreeArrays(); }
  void FreeArrays();
};

// The process-wide pool elements come from; blocks of 8, 16, 32 ... made
// as needed and freed only when the pool goes.
class NiScreenGeometryElementPool {
 public:
  static void Create();
  static void Destroy();
  // Null when the pool does not exist.
  static NiScreenGeometryElement* Take();
  static void Give(NiScreenGeometryElement* element);
  static uint32_t BlockCount();
  static uint32_t BlockSize(uint32_t i);
  static uint32_t FreeCount();
};

class NiScreenGeometryData : public NiTriShapeData {
  NiDeclareRTTI;

 public:
  NiScreenGeometryData();
  ~NiScreenGeometryData() override;
  static NiObject* CreateObject() { return new NiScreenGeometryData; }

  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

  bool IsPixelAccurate() const { return m_bPixelAccurate; }
  void SetPixelAccurate(bool on) { m_bPixelAccurate = on; }
  // Slots used (empty ones included) and slots filled.
  uint32_t GetElementSize() const { return uint32_t(m_kElements.size()); }
  uint32_t GetElementCount() const { return m_uiNonNull; }
  uint32_t GetElementCapacity() const { return m_uiAllocated; }
  const NiScreenGeometryElement* GetElement(uint32_t i) const {
    return i < m_kElements.size() ? m_kElements[i] : nullptr;
  }
  // Stores an element (null empties the slot), growing the list to reach i.
  void SetElement(uint32_t i, NiScreenGeometryElement* element);

 private:
  void RemoveAllElements();

  bool m_bPixelAccurate = false;
  std::vector<NiScreenGeometryElement*> m_kElements;
  uint32_t m_uiAllocated = 4;
  uint32_t m_uiGrowBy = 4;
  uint32_t m_uiNonNull = 0;
};
using NiScreenGeometryDataPtr = NiPointer<NiScreenGeometryData>;

class NiScreenGeometry : public NiTriShape {
  NiDeclareRTTI;

 public:
  NiScreenGeometry() = default;
  explicit NiScreenGeometry(NiScreenGeometryData* data) : NiTriShape(data) {}
  static NiObject* CreateObject() { return new NiScreenGeometry; }
  NiObject* CreateClone(NiCloningContext& context) override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
};
using NiScreenGeometryPtr = NiPointer<NiScreenGeometry>;

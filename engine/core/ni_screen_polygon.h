#pragma once
// One screen polygon as scene files carry it: its vertices, optional texture
// coordinates and colours, and the properties it is drawn with. Made only by
// loading or cloning; nothing draws it.
#include <cstdint>

#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_point3.h"
#include "engine/core/ni_property_state.h"

class NiScreenPolygon : public NiObject {
  NiDeclareRTTI;

 public:
  // Its property state starts with every slot empty: a file fills the slots
  // it links and the others save as no link.
  NiScreenPolygon();
  ~NiScreenPolygon() override;
  static NiObject* CreateObject() { return new NiScreenPolygon; }

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

  uint16_t GetVertexCount() const { return m_usVertices; }
  const NiPoint3* GetVertices() const { return m_pkVertex; }
  const NiPoint2* GetTextures() const { return m_pkTexture; }
  const NiColorF* GetColors() const { return m_pkColor; }
  NiPropertyState* GetPropertyState() const { return m_spPropertyState; }
  // Replaces the arrays (the polygon takes them; new[] allocations).
  void SetArrays(uint16_t vertices, NiPoint3* positions, NiPoint2* textures, NiColorF* colors);

 private:
  void FreeArrays();

  NiPropertyStatePtr m_spPropertyState;
  uint16_t m_usVertices = 0;
  NiPoint3* m_pkVertex = nullptr;
  NiPoint2* m_pkTexture = nullptr;
  NiColorF* m_pkColor = nullptr;
};
using NiScreenPolygonPtr = NiPointer<NiScreenPolygon>;

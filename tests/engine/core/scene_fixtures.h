#pragma once
// Small scene-graph pieces for the engine tests: a property kind of a chosen
// type code, triangle shapes of a given box, and a save/load round trip.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/ni_material.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_tri_shape.h"

class TestProperty : public NiProperty {
  NiDeclareRTTI;

 public:
  static NiObject* CreateObject() { return new TestProperty; }
  static void Register() { NiStream::RegisterLoader("TestProperty", &CreateObject); }
  int32_t Type() const override { return type; }
  void LoadFromStream(NiStream& s) override {
    NiProperty::LoadFromStream(s);
    s.LoadValue(type);
  }
  void SaveToStream(NiStream& s) override {
    NiProperty::SaveToStream(s);
    s.SaveValue(type);
  }
  int32_t type = NiProperty::TEXTURING;
};

// A unit triangle shape whose vertices lie at +-half around centre.
inline NiTriShape* MakeBoxShape(const NiPoint3& centre, float half) {
  auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 4));
  v[0] = centre + NiPoint3(-half, -half, -half);
  v[1] = centre + NiPoint3(half, -half, -half);
  v[2] = centre + NiPoint3(-half, half, half);
  v[3] = centre + NiPoint3(half, half, half);
  auto* data = new NiTriShapeData;
  data->Replace(4, v, nullptr, nullptr, nullptr, 0, 0);
  auto* list = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * 6));
  const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
  for (int i = 0; i < 6; ++i) list[i] = idx[i];
  data->ReplaceTriangles(2, list);
  return new NiTriShape(data);
}

inline std::vector<uint8_t> SaveScene(NiObject* top) {
  NiStream s;
  s.InsertObject(top);
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  EXPECT_TRUE(s.SaveToBuffer(buffer, size));
  std::vector<uint8_t> bytes(buffer, buffer + size);
  NiMemFree(buffer);
  return bytes;
}

inline NiObjectPtr LoadScene(const std::vector<uint8_t>& bytes) {
  NiStream s;
  if (!s.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())) || !s.GetObjectCount())
    return nullptr;
  return s.GetObjectAt(0);
}

// A material that keeps no shader and always answers that it is current.
class NamedMaterial : public NiMaterial {
 public:
  using NiMaterial::NiMaterial;
  bool IsShaderCurrent(NiShader*, const NiGeometry*, const NiSkinInstance*, const NiPropertyState*,
                       const NiDynamicEffectState*, uint32_t) override {
    return true;
  }
  NiShader* GetCurrentShader(const NiGeometry*, const NiSkinInstance*, const NiPropertyState*,
                             const NiDynamicEffectState*, uint32_t) override {
    return nullptr;
  }
  void UnloadShaders() override {}
};

#pragma once
// What a geometry needs from its shader, as a material name and four 32-bit
// words from which shader programs are generated and looked up. These are
// the parts that record lights, shadow maps, projected maps and texture
// slots; the lights are numbered point lights first, then directional, then
// spot lights.
#include <cstdint>

#include "engine/core/ni_fixed_string.h"

class NiDynamicEffect;
class NiGeometry;

class NiMaterialDescriptor {
 public:
  // Light type codes the generated shaders test.
  enum LightType : uint32_t { LIGHT_DIR = 0, LIGHT_POINT = 1, LIGHT_SPOT = 2 };
  static constexpr uint32_t kMaxLights = 8;

  NiMaterialDescriptor() { Clear(); }
  void Clear();

  // Counts a spot, point or directional light at `index` (below 8); false
  // for any other effect or index. A counted light whose active shadow has a
  // map and reaches the geometry sets its shadow-map bit and raises the
  // largest shadow technique number.
  bool AddLight(const NiDynamicEffect* light, uint32_t index, const NiGeometry* geometry);
  // Position counted from 1; false past the last light.
  bool GetLightType(uint32_t position, uint32_t& type) const;
  bool GetShadowMapForLight(uint32_t index, bool& on) const;
  void SetShadowMapForLight(uint32_t index, bool on);
  // Index 0-2; mode 1 clears the index's bit of the other field, any other sets it.
  void SetProjectedLightMap(uint32_t index, bool flag, uint32_t mode);
  void SetProjectedShadowMap(uint32_t index, bool flag, uint32_t mode);
  // Slot 0-11, value 0-7; other slots do nothing.
  void SetTextureSlot(uint32_t slot, uint32_t value, bool flag);
  uint32_t CountFeatureBits() const;

  uint32_t GetPointLightCount() const { return Field(1, 4, 4); }
  uint32_t GetSpotLightCount() const { return Field(1, 8, 4); }
  uint32_t GetDirectionalLightCount() const { return Field(1, 12, 4); }
  uint32_t GetShadowTechnique() const { return Field(3, 28, 2); }

  NiFixedString m_kName;
  uint32_t m_aulWords[4];

 private:
  uint32_t Field(int word, int shift, int bits) const {
    return (m_aulWords[word] >> shift) & ((1u << bits) - 1u);
  }
  void SetField(int word, int shift, int bits, uint32_t value) {
    const uint32_t mask = ((1u << bits) - 1u) << shift;
    m_aulWords[word] = (m_aulWords[word] & ~mask) | ((value << shift) & mask);
  }
  void SetBit(int word, int bit, bool on) { SetField(word, bit, 1, on ? 1u : 0u); }
};

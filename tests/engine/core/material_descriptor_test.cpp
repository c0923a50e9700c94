/*
 * Checks how a material descriptor packs lights, texture slots and shadow settings into four
 * 32-bit words. Tests change it through its setters, then compare either the raw words or the
 * values read back. Comparing whole words also catches a setter that disturbs a neighbouring
 * field.
 */
#include <gtest/gtest.h>

#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_material_descriptor.h"
#include "engine/core/ni_texture_effect.h"
#include "tests/support/engine_scope.h"

namespace {

class MaterialDescriptorTest : public EngineTest {};

TEST_F(MaterialDescriptorTest, LightsAreNumberedPointThenDirectionalThenSpot) {
  NiMaterialDescriptor d;
  NiDynamicEffectPtr spot = new NiSpotLight, point = new NiPointLight, dir = new NiDirectionalLight,
                     ambient = new NiAmbientLight, tex = new NiTextureEffect;
  // Lights go in as spot, directional, point, the reverse of the numbering expected below, so
  // insertion order cannot produce the right answer by accident.
  EXPECT_TRUE(d.AddLight(spot, 0, nullptr));
  EXPECT_TRUE(d.AddLight(dir, 1, nullptr));
  EXPECT_TRUE(d.AddLight(point, 2, nullptr));
  EXPECT_FALSE(d.AddLight(ambient, 3, nullptr));
  EXPECT_FALSE(d.AddLight(tex, 3, nullptr));
  // An index of 8 is refused, and word 1 must stay as it was: a refused light leaves no partial
  // bits.
  const uint32_t before = d.m_aulWords[1];
  EXPECT_FALSE(d.AddLight(point, 8, nullptr));
  EXPECT_EQ(d.m_aulWords[1], before);
  EXPECT_EQ(d.GetSpotLightCount(), 1u);
  EXPECT_EQ(d.GetPointLightCount(), 1u);
  EXPECT_EQ(d.GetDirectionalLightCount(), 1u);
  struct Case {
    uint32_t position;
    bool ok;
    uint32_t type;
  };
  const Case cases[] = {{1, true, NiMaterialDescriptor::LIGHT_POINT},
                        {2, true, NiMaterialDescriptor::LIGHT_DIR},
                        {3, true, NiMaterialDescriptor::LIGHT_SPOT},
                        {4, false, 99}};
  for (const Case& c : cases) {
    // 99 is a marker no light type is expected to use. Position 4 lies past the three lights, so
    // the call returns false and must leave the marker untouched.
    uint32_t type = 99;
    EXPECT_EQ(d.GetLightType(c.position, type), c.ok) << c.position;
    EXPECT_EQ(type, c.type) << c.position;
  }
}

TEST_F(MaterialDescriptorTest, BitFieldsByTable) {
  struct Case {
    const char* what;
    void (*apply)(NiMaterialDescriptor&);
    uint32_t words[4];
  };
  // Slot 7 with value 5 and the flag set gives 5 << 4 = 0x50 plus 0x80, hence 0xD0 in word 3. Slot
  // 0 with value 3 and no flag gives 3 << 8 = 0x300 in word 2.
  const Case cases[] = {
      {"texture slot 7",
       [](NiMaterialDescriptor& d) { d.SetTextureSlot(7, 5, true); },
       {0, 0, 0, 0xD0}},
      {"texture slot 0",
       [](NiMaterialDescriptor& d) { d.SetTextureSlot(0, 3, false); },
       {0, 0, 0x300, 0}},
      {"texture slot 12 does nothing",
       [](NiMaterialDescriptor& d) { d.SetTextureSlot(12, 7, true); },
       {0, 0, 0, 0}},
      {"shadow map light 2",
       [](NiMaterialDescriptor& d) { d.SetShadowMapForLight(2, true); },
       {0, 1u << 18, 0, 0}},
      {"projected light 1 mode 0",
       [](NiMaterialDescriptor& d) { d.SetProjectedLightMap(1, true, 0); },
       {0, (1u << 30) | (1u << 27), 0, 0}},
      {"projected shadow 2 mode 1",
       [](NiMaterialDescriptor& d) {
         d.SetProjectedShadowMap(2, false, 0);
         d.SetProjectedShadowMap(2, true, 1);
       },
       {0, 0, 1u << 7, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NiMaterialDescriptor d;
    c.apply(d);
    for (int w = 0; w < 4; ++w) EXPECT_EQ(d.m_aulWords[w], c.words[w]) << w;
  }
}

TEST_F(MaterialDescriptorTest, FeatureBitsCountOnlyTheirFields) {
  NiMaterialDescriptor d;
  d.m_aulWords[0] = 0xFFFFFFFF;
  d.m_aulWords[1] = 0x7;  // bit 0 and a two-bit count of 3
  // The last two terms come from word 1: one for bit 0, and 3 for the count field, which adds its
  // value and not its two set bits.
  EXPECT_EQ(d.CountFeatureBits(), 3u + 5u + 4u + 1u + 3u);
  d.Clear();
  // These three bits of word 0 are set yet add nothing to the count.
  d.m_aulWords[0] = (1u << 14) | (1u << 18) | (1u << 25);
  EXPECT_EQ(d.CountFeatureBits(), 0u);
}

}  // namespace

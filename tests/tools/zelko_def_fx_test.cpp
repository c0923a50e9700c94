// The demo's world effect names its techniques as the game material asks for
// them, one technique per shader name; the sky's effect serves the dome.
#include "tools/lib/zelko_def_fx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ZelkoDefEffect, TheShaderNamesAreTheMaterialsLookUps) {
  const std::vector<std::string> expected = {
      "ZelkoDef",
      "ZelkoDef_skin",
      "ZelkoDef_depth",
      "ZelkoDef_skin_depth",
      "ZelkoDef_Exxxxx_xxxx_xxxx",
      "ZelkoDef_xxxxxx_xxxx_Sxxx",
      "ZelkoDef_xxxxxx_xxxx_Wxxx",
  };
  EXPECT_EQ(tools::ZelkoDefShaderNames(), expected);
}

TEST(ZelkoDefEffect, EveryNameHasOneTechniqueServingIt) {
  const std::string text = tools::ZelkoDefEffectText();
  for (const std::string& name : tools::ZelkoDefShaderNames()) {
    const std::string head = "technique " + name + " <string shadername = \"" + name + "\";";
    const size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_EQ(text.find(head, at + 1), std::string::npos) << name;
  }
}

// The sky's two shaders colour by the layer's attribute and leave blending,
// depth and culling to the dome's own properties.
TEST(ZelkoSkyEffect, BothSkyShadersReadTheLayerColourAndSetNoStates) {
  const std::string text = tools::ZelkoSkyEffectText();
  for (const char* name : {"ZelkoSky", "ZelkoSkyNoTex"}) {
    const std::string head =
        std::string("technique ") + name + " <string shadername = \"" + name + "\";";
    EXPECT_NE(text.find(head), std::string::npos) << name;
  }
  EXPECT_NE(text.find("float4 cMaterial : ATTRIBUTE"), std::string::npos);
  for (const char* state :
       {"AlphaBlendEnable", "SrcBlend", "DestBlend", "ZEnable", "ZWriteEnable", "CullMode"})
    EXPECT_EQ(text.find(state), std::string::npos) << state;
}

}  // namespace

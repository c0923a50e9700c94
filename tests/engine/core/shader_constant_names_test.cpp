/*
 * Checks the tables that tie shader constant names to numbers and value types, from name to number
 * and back, for predefined and for object constants. The tables are filled by the library's start
 * and emptied by its shutdown, so the tests run on the engine fixture. Further tests pick a light
 * or effect out of a dynamic effect state by type and index, and try each kind of entry on the
 * base constant map.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_shader_constant_names.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/core/ni_texture_effect.h"
#include "tests/support/engine_scope.h"

namespace {

using namespace NiShaderConstantNames;

class ShaderConstantNamesTest : public EngineTest {};

// When found is false the id is not compared, but the type still is: an unknown name must give
// type 0.
struct NameCase {
  const char* name;
  bool found;
  uint32_t id;
  uint32_t type;
};
// GoogleTest calls this to print a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

// Takes the parameter interface alone, because TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class PredefinedNames : public EngineTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(PredefinedNames, LookUpAndValueType) {
  const NameCase& c = GetParam();
  // Starts at 999, which no row expects, so a lookup that reports success without writing the id
  // is caught.
  uint32_t id = 999, registers = 0;
  EXPECT_EQ(LookUpPredefinedMapping(c.name, id, registers), c.found);
  if (c.found) {
    EXPECT_EQ(id, c.id);
  }
  EXPECT_EQ(GetPredefinedMappingTypeByName(c.name), c.type);
}

// Case does not matter, and a suffix such as _3 keeps the id but changes the type from 9 to 8.
// Only one digit is taken, so WorldViewProj_34 is unknown. Invalid is a real entry with id 0 and
// type 0, so the return value alone tells it from a name that is not in the table.
INSTANTIATE_TEST_SUITE_P(Table, PredefinedNames,
                         ::testing::Values(NameCase{"WorldViewProj", true, 11, 9},
                                           NameCase{"WorldViewProjection", true, 11, 9},
                                           NameCase{"WorldViewProj_3", true, 11, 8},
                                           NameCase{"bOnEmAtRiX3", true, 33, 8},
                                           NameCase{"sin_time", true, 83, 7},
                                           NameCase{"WorldViewProj_34", false, 0, 0},
                                           NameCase{"TexTransformParallax", true, 92, 9},
                                           NameCase{"TexTransformNormal_3", true, 88, 8},
                                           NameCase{"AlphaTestFunction", true, 116, 6},
                                           NameCase{"Invalid", true, 0, 0},
                                           NameCase{"Nothing", false, 0, 0}),
                         [](const ::testing::TestParamInfo<NameCase>& info) {
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

TEST_F(ShaderConstantNamesTest, NamesByIdAndTheRegisterSuffix) {
  NiFixedString name;
  ASSERT_TRUE(GetPredefinedMappingName(11, name));
  EXPECT_TRUE(name.Equals("WorldViewProj"));
  EXPECT_FALSE(GetPredefinedMappingName(118, name));
  ASSERT_TRUE(GetObjectMappingName(28, name));
  EXPECT_TRUE(name.Equals("ShadowBias"));
  uint32_t id = 0;
  EXPECT_TRUE(LookUpObjectMapping("worldtransform", id));
  EXPECT_EQ(id, 12u);
  EXPECT_EQ(NiShaderConstantMap::GetPredefinedMappingType(118, 3), 0u);
  char small[10];
  uint32_t registers = 7;
  // World with its terminator would fit in 10 bytes, yet the call is refused: the parser asks for
  // a minimum buffer whatever the name's length.
  EXPECT_FALSE(ParseMappingName("World", small, sizeof small, registers));
  char buffer[kParseBufferMinimum];
  // An underscore followed by letters is not a register suffix, so the name stays whole and
  // registers keeps the 7 it had.
  EXPECT_TRUE(ParseMappingName("sin_time", buffer, sizeof buffer, registers));
  EXPECT_STREQ(buffer, "sin_time");
  EXPECT_EQ(registers, 7u);
}

TEST_F(ShaderConstantNamesTest, TablesAreEmptyOutsideTheLibrarysLife) {
  EXPECT_EQ(GetPredefinedRecordCount(), kPredefinedCount);
  NiShutdown();
  EXPECT_EQ(GetPredefinedRecordCount(), 0u);
  uint32_t id = 0, registers = 0;
  EXPECT_FALSE(LookUpPredefinedMapping("World", id, registers));
  // Starts the library again, which refills the tables and leaves the engine running as the
  // fixture had it.
  NiInit(nullptr);
  EXPECT_TRUE(LookUpPredefinedMapping("World", id, registers));
}

TEST_F(ShaderConstantNamesTest, ObjectMappingsByType) {
  // The first number is an object mapping and the second an object type; whether a mapping is
  // allowed depends on the pair, as mapping 1 shows, refused for type 9 and taken for type 7.
  EXPECT_TRUE(IsObjectMappingValidForType(12, 9));
  EXPECT_FALSE(IsObjectMappingValidForType(1, 9));
  EXPECT_TRUE(IsObjectMappingValidForType(1, 7));
  EXPECT_FALSE(IsObjectMappingValidForType(26, 1));
  EXPECT_FALSE(IsObjectMappingValidForType(30, 1));
  EXPECT_TRUE(IsObjectMappingValidForType(20, 11));
  EXPECT_STREQ(GetObjectTypeName(3), "DirectionalLight");
  // A type number without a name gives null, so callers must check before using the text.
  EXPECT_EQ(GetObjectTypeName(5), nullptr);
  const ObjectMappingSize m = GetObjectMappingSize(16);
  EXPECT_EQ(m.floats, 12u);
  EXPECT_EQ(m.valueType, 13u);
  EXPECT_EQ(GetObjectMappingSize(6).valueType, 7u);
}

TEST_F(ShaderConstantNamesTest, DynamicEffectByTypeAndIndex) {
  NiPointer<NiDynamicEffectState> state = new NiDynamicEffectState;
  NiPointer<NiPointLight> p0 = new NiPointLight, off = new NiPointLight;
  NiPointer<NiPointLight> s0 = new NiPointLight, s1 = new NiPointLight;
  // This light is added first, so a lookup that counted lights that are switched off would return
  // the wrong one in the checks below.
  off->SetSwitch(false);
  NiPointer<NiShadowGenerator> gen = new NiShadowGenerator;
  // Having a shadow generator is what moves a light from the plain to the shadow-casting ones;
  // both lights share this one.
  s0->SetShadowGenerator(gen);
  s1->SetShadowGenerator(gen);
  NiPointer<NiTextureEffect> fog = new NiTextureEffect;
  fog->SetTextureType(NiTextureEffect::FOG_MAP);
  // The order of adding decides the index within a type. The casts give the braced list a single
  // element type.
  for (NiDynamicEffect* e : {static_cast<NiDynamicEffect*>(off), static_cast<NiDynamicEffect*>(p0),
                             static_cast<NiDynamicEffect*>(s0), static_cast<NiDynamicEffect*>(s1),
                             static_cast<NiDynamicEffect*>(fog)})
    state->AddEffect(e);
  EXPECT_EQ(GetDynamicEffect(state, 2, 0), p0.Get());
  // Only one plain point light is on: index 1 is the second shadow-casting one.
  EXPECT_EQ(GetDynamicEffect(state, 2, 1), s1.Get());
  EXPECT_EQ(GetDynamicEffect(state, 5, 0), s0.Get());
  // Type 1 counts plain and shadow-casting point lights together: p0, s0, s1, with the one that is
  // off left out.
  EXPECT_EQ(GetDynamicEffect(state, 1, 2), s1.Get());
  EXPECT_EQ(GetDynamicEffect(state, 11, 0), fog.Get());
  fog->SetSwitch(false);
  // Texture effects follow the same switch rule as lights, and with no other fog map in the state
  // the answer is null.
  EXPECT_EQ(GetDynamicEffect(state, 11, 0), nullptr);
  EXPECT_EQ(GetDynamicEffect(state, 12, 0), nullptr);
  EXPECT_EQ(GetDynamicEffect(nullptr, 2, 0), nullptr);
  // Detaches the shared generator from both lights before the local pointers go out of scope.
  s0->SetShadowGenerator(nullptr);
  s1->SetShadowGenerator(nullptr);
}

// The base map keeps no entries: every kind of entry is refused.
TEST_F(ShaderConstantNamesTest, TheBaseMapRefusesEveryEntry) {
  NiPointer<NiShaderConstantMap> map = new NiShaderConstantMap(0);
  const float value[4] = {1, 2, 3, 4};
  const uint32_t results[] = {
      map->AddEntry("World", 0, 0, 0, 4, "World", 16, 16, value, true),
      map->AddPredefinedEntry("World", 0, 0, "World"),
      map->AddAttributeEntry("Tint", 0, 0, 4, 1, "Tint", 16, 16, value, false),
      map->AddConstantEntry("One", 0, 0, 5, 1, "One", 16, 16, value, true),
      map->AddGlobalEntry("Wind", 0, 0, 6, 1, "Wind", 16, 16, value, false),
      map->AddOperatorEntry("Sum", 0, 0, 7, 1, "Sum"),
      map->AddObjectEntry("Diffuse", 8, "Diffuse", 0, 2),
  };
  // A refusal is a return code of its own, so callers of the base class must compare the result
  // and cannot expect the entry to exist.
  for (uint32_t r : results) EXPECT_EQ(r, uint32_t(NiShaderConstantMap::ENTRY_REFUSED));
}

}  // namespace

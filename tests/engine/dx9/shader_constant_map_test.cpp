/*
 * Exercises a map of named shader constants, from adding, finding and removing entries to
 * evaluating them for one geometry. Set() walks the fixture's map with the shared args_ and hands
 * the values to program_, which records them in writes; it returns 0 when no entry failed and 1
 * when some did. Writes pile up in entry order until a test clears them, so the indices used below
 * follow the order of the Add calls. Operator entries take their operands from other entries by
 * slot number, which makes the order of adding part of those tests. Small checks of path and
 * string helpers close the tests.
 */
#include <cmath>
#include <cstring>

#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_shader_factory.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_texture_effect.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_value_extra_data.h"
#include "engine/dx9/ni_d3d_shader_library.h"
#include "engine/dx9/ni_d3d_texture_effect_coords.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "tests/engine/dx9/constant_map_fixture.h"
#include "tests/support/case_names.h"

namespace dx9_test {
namespace {

// The checks are non-fatal and allow for rounding, so one call can report several wrong
// components. A failure is reported at the lines of this helper, so look at the printed values to
// find the caller.
void Expect4(const float* got, float a, float b, float c, float d) {
  EXPECT_FLOAT_EQ(got[0], a);
  EXPECT_FLOAT_EQ(got[1], b);
  EXPECT_FLOAT_EQ(got[2], c);
  EXPECT_FLOAT_EQ(got[3], d);
}

// ---- Building -------------------------------------------------------------

TEST_F(ConstantMapTest, DuplicatesAreRefusedOnlyForTheSameKeyFlagsAndExtra) {
  const float v[4] = {1, 2, 3, 4};
  EXPECT_EQ(map_->AddEntry("Tint", 0x30000007, 0, 0, 1, nullptr, 16, 4, v, true), 0u);
  // Names compare without regard to case, so TINT is the same key as Tint. The call returns 32,
  // and the count stays at 1.
  EXPECT_EQ(map_->AddEntry("TINT", 0x30000007, 0, 0, 1, nullptr, 16, 4, v, true), 32u);
  EXPECT_EQ(map_->GetLastResult(), 32u);
  EXPECT_EQ(map_->GetEntryCount(), 1u);
  // Extra 1 in place of 0 makes this a separate entry under the same name, which is why the lookup
  // by name below has two candidates.
  EXPECT_EQ(map_->AddEntry("Tint", 0x30000007, 1, 2, 1, nullptr, 16, 4, v, true), 0u);
  EXPECT_EQ(map_->GetEntryCount(), 2u);
  EXPECT_EQ(map_->GetEntry("tint"), map_->GetEntryAtIndex(0)) << "the lowest slot wins";

  // A constant's stored flags gain the type from its size, so the same
  // flags given again are no duplicate.
  EXPECT_EQ(map_->AddEntry("Four", 0x10000000, 0, 3, 1, nullptr, 16, 4, v, true), 0u);
  EXPECT_EQ(map_->AddEntry("Four", 0x10000000, 0, 3, 1, nullptr, 16, 4, v, true), 0u);
  // Sixteen bytes give type 7, so 0x10000000 is stored as 0x10000007. The second add compares
  // 0x10000000 with that and finds no match; two Tint and two Four entries make four.
  EXPECT_EQ(map_->GetEntry("Four")->m_uiFlags, 0x10000007u);
  EXPECT_EQ(map_->GetEntryCount(), 4u);
}

// The top four bits of flags choose the kind. The name doubles as the entry's key, which decides
// the result for kinds that look their key up.
struct KindCase {
  const char* name;
  uint32_t flags;
  uint32_t result;
};

// GoogleTest calls this to print a parameter; without it a failure would show the raw bytes of the
// struct.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class EntryKinds : public ConstantMapTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(EntryKinds, AddEntryDispatchesByKind) {
  const float v[4] = {1, 2, 3, 4};
  const KindCase& c = GetParam();
  EXPECT_EQ(map_->AddEntry(c.name, c.flags, 0, 0, 1, nullptr, 16, 4, v, true), c.result);
  // A refused add must leave no half-made entry behind, so the count is checked for both outcomes.
  EXPECT_EQ(map_->GetEntryCount(), c.result == 0 ? 1u : 0u);
}

// Kinds 0, 7 and 15 are refused outright. Kinds 2 and 6 also depend on the key: World and Diffuse
// are known to them, NotAName and Invalid are not. Kind 4, the global one, is covered by tests
// further down.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryKinds,
    ::testing::Values(KindCase{"Kind0", 0x00000007, 64}, KindCase{"Kind7", 0x70000007, 64},
                      KindCase{"Kind15", 0xF0000007, 64}, KindCase{"Constant", 0x10000000, 0},
                      KindCase{"World", 0x20000000, 0}, KindCase{"NotAName", 0x20000000, 64},
                      KindCase{"Attribute", 0x30000007, 0}, KindCase{"Op", 0x50000000, 0},
                      KindCase{"Diffuse", 0x60000200, 0}, KindCase{"Invalid", 0x60000200, 64}),
    CaseName());

// When result is not 0 the add is refused, and the remaining three expectations are not looked at.
struct PredefinedCase {
  const char* name;
  uint32_t extra;
  uint32_t result;
  uint32_t id;
  uint32_t type;
  uint32_t registers;
};

void PrintTo(const PredefinedCase& c, std::ostream* os) { *os << c.name; }

class PredefinedSetup : public ConstantMapTest,
                        public ::testing::WithParamInterface<PredefinedCase> {};

TEST_P(PredefinedSetup, KeysBecomeIdsTypesAndRegisterCounts) {
  const PredefinedCase& c = GetParam();
  ASSERT_EQ(map_->AddPredefinedEntry(c.name, c.extra, 0, nullptr), c.result);
  // A refused key leaves no entry to inspect, so the checks below would fail on a null pointer.
  if (c.result) return;
  const MapEntry* e = map_->GetEntry(c.name);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->m_uiInternal, c.id);
  EXPECT_EQ(e->GetAttributeType(), c.type);
  EXPECT_EQ(e->m_uiRegisterCount, c.registers);
  EXPECT_EQ(e->GetKind(), 2u);
}

// Type 9 is a matrix of four registers and type 8 one of three. For bone matrices the upper half
// of extra is the number of bones: 30 << 16 with three registers each gives 90, and 2 << 16 with
// four gives 8. The suffix _3 is understood, _12 is not.
INSTANTIATE_TEST_SUITE_P(Table, PredefinedSetup,
                         ::testing::Values(PredefinedCase{"WorldViewProj", 0, 0, 11, 9, 4},
                                           PredefinedCase{"InvWorldViewProjectionTranspose", 0, 0,
                                                          24, 9, 4},
                                           PredefinedCase{"World_3", 0, 0, 5, 8, 3},
                                           PredefinedCase{"World_12", 0, 64, 0, 0, 0},
                                           PredefinedCase{"BoneMatrix3", 30u << 16, 0, 33, 8, 90},
                                           PredefinedCase{"SkinBoneMatrix4", 2u << 16, 0, 36, 9, 8},
                                           PredefinedCase{"InvSkinWorldViewProj", 0, 0, 30, 9, 4},
                                           PredefinedCase{"EyePos", 0, 0, 78, 7, 0},
                                           PredefinedCase{"BumpLumaAndScale", 0, 0, 104, 5, 0},
                                           PredefinedCase{"Invalid", 0, 64, 0, 0, 0}),
                         CaseName());

TEST_F(ConstantMapTest, RemovedSlotsStayEmptyUntilTheNextEntry) {
  EXPECT_EQ(map_->AddPredefinedEntry("World", 0, 0, nullptr), 0u);
  EXPECT_EQ(map_->AddPredefinedEntry("View", 0, 4, nullptr), 0u);
  EXPECT_EQ(map_->RemoveEntry("world"), 0u);
  // The first removal worked, so the name is gone and a second attempt returns 16.
  EXPECT_EQ(map_->RemoveEntry("world"), 16u);
  EXPECT_EQ(map_->GetEntryAtIndex(0), nullptr);
  // Removing World does not move View down. Operator entries name their operands by slot, so
  // shifting the others would make them read the wrong values.
  EXPECT_EQ(map_->GetEntryIndex("View"), 1u);
  EXPECT_EQ(map_->AddPredefinedEntry("Proj", 0, 8, nullptr), 0u);
  // The new entry fills the lowest empty slot and is not appended, so the map holds two entries in
  // slots 0 and 1.
  EXPECT_EQ(map_->GetEntryIndex("Proj"), 0u);
  EXPECT_EQ(map_->GetEntryCount(), 2u);
  EXPECT_EQ(map_->InsertEntry(nullptr), 48u);
}

TEST_F(ConstantMapTest, GlobalEntriesHoldTheirConstantUntilRemovedOrDestroyed) {
  // The global constants are registered with the factory, so it is created before the first entry
  // and released after the last registration is gone.
  NiPointer<NiShaderFactory> factory = new NiShaderFactory;
  const float wind[4] = {1, 0, 0, 0};
  const NiFixedString name("Wind");
  ASSERT_EQ(map_->AddEntry("Wind", 0x40000007, 0, 0, 1, nullptr, 16, 4, wind, true), 0u);
  NiD3DShaderConstantMapPtr other = new NiD3DShaderConstantMap(nullptr, 1);
  ASSERT_EQ(other->AddEntry("Wind", 0x40000007, 0, 0, 1, nullptr, 16, 4, wind, true), 0u);
  // Each map registers the name for itself. Removing the entry gives one registration back, and
  // destroying the other map gives back the second.
  EXPECT_EQ(NiShaderFactory::GetGlobalShaderConstantRegistrations(name), 2u);
  EXPECT_EQ(map_->RemoveEntry("Wind"), 0u);
  EXPECT_EQ(NiShaderFactory::GetGlobalShaderConstantRegistrations(name), 1u);
  other = nullptr;
  EXPECT_EQ(NiShaderFactory::GetGlobalShaderConstantRegistrations(name), 0u);
  factory = nullptr;
}

// ---- Evaluation: constant, global, attribute ---------------------------------

TEST_F(ConstantMapTest, EmptyAndUnboundEntries) {
  EXPECT_EQ(Set(), 0u);
  EXPECT_TRUE(program_->writes.empty());
  const float v[4] = {1, 2, 3, 4};
  // An entry with neither a register nor a shader-side name has nowhere to go. It is skipped
  // without counting as a failure, whereas the next one is sent by its name.
  map_->AddConstantEntry("Skipped", 0, 0, MapEntry::NOT_BOUND, 1, nullptr, 16, 4, v, true);
  map_->AddConstantEntry("Named", 0, 0, MapEntry::NOT_BOUND, 1, "Named", 16, 4, v, true);
  EXPECT_EQ(Set(), 0u);
  ASSERT_EQ(program_->writes.size(), 1u);
  EXPECT_EQ(program_->writes[0].key, "Named");
}

// expect has room for four registers; entries left out of a row are 0 and matter only for the
// matrix types.
struct ImageCase {
  const char* name;
  uint32_t kind;  // 1 constant, 3 attribute (its default), 4 global
  uint32_t type;
  uint32_t size;
  float expect[16];
  bool ints;
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

class RegisterImages : public ConstantMapTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(RegisterImages, OwnDataBecomesRegisterRows) {
  const ImageCase& c = GetParam();
  // Nine words cover the largest case, a 36-byte matrix. They hold 1 to 9, either as integers or
  // as the bits of floats.
  uint32_t data[9];
  for (uint32_t i = 0; i < 9; ++i) {
    const float f = float(i + 1);
    if (c.ints)
      data[i] = i + 1;
    else
      std::memcpy(&data[i], &f, 4);
  }
  // Kind 4 with type 8, for example, becomes 0x40000008.
  const uint32_t flags = (c.kind << 28) | c.type;
  ASSERT_EQ(map_->AddEntry("Value", flags, 0, 0, 1, nullptr, c.size, 4, data, true), 0u);
  ASSERT_EQ(Set(), 0u);
  const ConstantWrite* w = program_->Last();
  ASSERT_TRUE(w);
  // Types 8 and 9 compare four registers; for other types the first register is compared.
  const uint32_t n = (c.type == 8 || c.type == 9) ? 16 : 4;
  for (uint32_t i = 0; i < n; ++i)
    if (c.ints)
      EXPECT_EQ(w->i[i], int32_t(c.expect[i])) << i;
    else
      EXPECT_FLOAT_EQ(w->f[i], c.expect[i]) << i;
}

// Short values are filled up to whole registers by fixed rules: one number is repeated four times,
// two are repeated as a pair, and three get a 1 as the fourth component. The rows of a 3x3 matrix
// get a 0 instead, and its fourth row is all 0.
INSTANTIATE_TEST_SUITE_P(
    Table, RegisterImages,
    ::testing::Values(
        ImageCase{"ThreeFloats", 1, 0, 12, {1, 2, 3, 1}, false},
        ImageCase{"ThreeIntsAttribute", 3, 3, 12, {1, 2, 3, 1}, true},
        ImageCase{"OneFloat", 1, 4, 4, {1, 1, 1, 1}, false},
        ImageCase{"TwoFloats", 1, 0, 8, {1, 2, 1, 2}, false},
        ImageCase{
            "Matrix3Constant", 1, 0, 36, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 0}, false},
        ImageCase{"GlobalMatrix3", 4, 8, 36, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}, false},
        ImageCase{"GlobalPoint3", 4, 6, 12, {1, 2, 3, 1}, false},
        ImageCase{"GlobalPoint2", 4, 5, 8, {1, 2, 1, 2}, false},
        ImageCase{"GlobalInt", 4, 3, 4, {1, 1, 1, 1}, true}),
    CaseName());

TEST_F(ConstantMapTest, ABooleanByteIsSentAsItIs) {
  const uint8_t two = 2;
  ASSERT_EQ(map_->AddConstantEntry("Flag", 1, 0, 0, 1, nullptr, 1, 1, &two, true), 0u);
  ASSERT_EQ(Set(), 0u);
  // The byte 2 arrives as 2; it is not reduced to 1 on the way.
  EXPECT_EQ(program_->Last()->i[0], 2);
}

TEST_F(ConstantMapTest, AGlobalEntrySeesItsSharedBlockChange) {
  float shared[4] = {1, 2, 3, 4};
  // The last argument is false, so the entry refers to the caller's block and does not copy it.
  // The block must therefore outlive the entry, and a change shows at the next Set.
  ASSERT_EQ(map_->AddGlobalEntry("Wind", 7, 0, 0, 1, nullptr, 16, 4, shared, false), 0u);
  ASSERT_EQ(Set(), 0u);
  shared[0] = 9;
  ASSERT_EQ(Set(), 0u);
  Expect4(program_->Last()->f, 9, 2, 3, 4);
}

TEST_F(ConstantMapTest, ArraysArePackedIntoWholeRowsOrPassedThrough) {
  const float points[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(map_->AddConstantEntry("Points", 14, 0, 0, 3, nullptr, 36, 12, points, true), 0u);
  ASSERT_EQ(Set(), 0u);
  const ConstantWrite* w = program_->Last();
  ASSERT_TRUE(w && w->array);
  EXPECT_EQ(w->elements, 3u);
  EXPECT_EQ(w->registersPerElement, 1u);
  // Elements of 12 bytes are widened to 16-byte registers with a 0 as filler, since a shader array
  // advances by whole registers.
  const std::vector<float> rows = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
  EXPECT_EQ(program_->arrayData, rows);

  float mats[32];
  for (int i = 0; i < 32; ++i) mats[i] = float(i);
  NiD3DShaderConstantMapPtr map = new NiD3DShaderConstantMap(nullptr, 0);
  // 128 bytes at a stride of 64 are two elements of four registers each, eight in all. They
  // already fill whole registers, so the floats arrive unchanged.
  ASSERT_EQ(map->AddConstantEntry("Mats", 14, 0, 0, 8, nullptr, 128, 64, mats, false), 0u);
  ASSERT_EQ(map->SetShaderConstants(program_, args_, false), 0u);
  EXPECT_EQ(program_->Last()->registersPerElement, 4u);
  EXPECT_EQ(program_->arrayData, std::vector<float>(mats, mats + 32));
}

TEST_F(ConstantMapTest, ArraysThatWouldReadPastTheirDataAreRefused) {
  const uint8_t bytes[6] = {};
  // Three elements of 2 bytes fill the 6 bytes. Reading even one float from the third, at offset
  // 4, would end at byte 8.
  ASSERT_EQ(map_->AddConstantEntry("Short", 14, 0, 0, 3, nullptr, 6, 2, bytes, true), 0u);
  EXPECT_EQ(Set(), 1u);
  EXPECT_TRUE(program_->writes.empty());
}

TEST_F(ConstantMapTest, AttributesReadTheGeometrysExtraDataOrTheirDefault) {
  const float fallback[4] = {5, 6, 7, 8};
  map_->AddAttributeEntry("Tint", 6, 0, 0, 1, nullptr, 16, 4, fallback, true);
  map_->AddAttributeEntry("Lit", 1, 0, 1, 1, nullptr, 0, 0, nullptr, false);
  // This entry has no default and the geometry has no data of that name, so each Set in this test
  // returns 1 because of it. The others are still sent.
  map_->AddAttributeEntry("Bare", 7, 0, 2, 1, nullptr, 0, 0, nullptr, false);
  const float xyz[3] = {1, 2, 3};
  shape_->AddExtraData(NiFixedString("Tint"), new NiFloatsExtraData(3, xyz));
  shape_->AddExtraData(NiFixedString("Lit"), new NiBooleanExtraData(true));
  EXPECT_EQ(Set(), 1u) << "Bare has neither extra data nor a default";
  ASSERT_EQ(program_->writes.size(), 2u);
  Expect4(program_->writes[0].f, 1, 2, 3, 1);
  EXPECT_EQ(program_->writes[1].i[0], 1);
  EXPECT_STREQ(NiDX9GetLastDiagnostic(),
               "NiD3DShaderConstantMap::SetShaderConstants - Constant Bare has unknown entry "
               "0x       0\n");

  shape_->RemoveExtraData(NiFixedString("Tint"));
  program_->writes.clear();
  // The result is ignored because Bare still fails; the point is that Tint now sends its default.
  Set();
  Expect4(program_->writes[0].f, 5, 6, 7, 8);

  // Extra data too short for the type gives no value, never a wild read.
  const float one = 1;
  shape_->AddExtraData(NiFixedString("Tint"), new NiFloatsExtraData(1, &one));
  program_->writes.clear();
  EXPECT_EQ(Set(), 1u);
  // The one write is Lit. Data that exists but is too short counts as a failure for Tint and does
  // not bring back the default.
  EXPECT_EQ(program_->writes.size(), 1u);
}

TEST_F(ConstantMapTest, TheAttributeCacheAnswersWithoutSearchingPerPassAndShaderWide) {
  NiD3DTextureEffectCoords::Create();  // the cache's name, as the library's start-up makes it
  map_->AddAttributeEntry("Tint", 10, 0, 4, 1, nullptr, 0, 0, nullptr, false);
  NiPointer<NiSCMExtraData> cache = new NiSCMExtraData(NiFixedString("__ZOV_SCMData"), 4, 4, 0);
  shape_->AddExtraData(NiFixedString("__ZOV_SCMData"), cache);
  shape_->AddExtraData(NiFixedString("Tint"), new NiColorExtraData(1, 0, 0, 1));
  // The first Set runs for pass 2 and Set(true) runs shader-wide. Both look up Tint, and the cache
  // keeps a separate pair for each of them.
  args_.pass = 2;
  ASSERT_EQ(Set(), 0u);
  ASSERT_EQ(Set(true), 0u);
  EXPECT_EQ(cache->GetCount(0), 2u) << "a pass pair and a shader-wide pair";
  EXPECT_EQ(cache->GetCount(1), 0u);

  // The geometry's own entry goes; the rewound cache still answers.
  shape_->RemoveExtraData(NiFixedString("Tint"));
  // The cursor has moved past both pairs. Rewinding it lets the same two calls, in the same order,
  // read them again from the start; the cursor of 2 below shows that both were used.
  cache->Rewind();
  program_->writes.clear();
  ASSERT_EQ(Set(), 0u);
  ASSERT_EQ(Set(true), 0u);
  ASSERT_EQ(program_->writes.size(), 2u);
  // The geometry no longer has Tint and the entry has no default, so this colour can come from the
  // cache only.
  Expect4(program_->writes[1].f, 1, 0, 0, 1);
  EXPECT_EQ(cache->GetCursor(0), 2u);
  NiD3DTextureEffectCoords::Destroy();
}

TEST_F(ConstantMapTest, ARefusingProgramFailsEveryEntryButNoneStopsTheOthers) {
  const float v[4] = {1, 2, 3, 4};
  map_->AddConstantEntry("A", 0, 0, 0, 1, nullptr, 16, 4, v, true);
  // A stride of 0 cannot be evaluated, so B fails before it reaches the program.
  map_->AddConstantEntry("B", 0, 0, 1, 1, nullptr, 16, 0, v, true);
  map_->AddConstantEntry("C", 0, 0, 2, 1, nullptr, 16, 4, v, true);
  EXPECT_EQ(Set(), 1u);
  EXPECT_EQ(program_->writes.size(), 2u) << "B (stride 0) fails, A and C are sent";
  program_->refuse = true;
  EXPECT_EQ(Set(), 1u);
  // The last diagnostic names C, so the walk went on to the final entry although the program had
  // refused the earlier ones.
  EXPECT_STREQ(NiDX9GetLastDiagnostic(),
               "NiD3DShaderConstantMap::SetShaderConstants - Constant C failed to be set\n");
}

// ---- Predefined values -----------------------------------------------------

TEST_F(ConstantMapTest, TimeTaylorAndLightPositions) {
  map_->AddPredefinedEntry("time_sin_cos_tan", 0, 0, nullptr);
  map_->AddPredefinedEntry("TaylorSin", 0, 1, nullptr);
  map_->AddPredefinedEntry("LightPosWS", 0, 2, nullptr);
  EXPECT_EQ(Set(), 1u) << "no time extra data";
  // At time 0 the first value is time, sine, cosine and tangent: (0, 0, 1, 0).
  shape_->AddExtraData(NiFixedString("ZOV_UpdateTime"), new NiFloatExtraData(0.0f));
  program_->writes.clear();
  EXPECT_EQ(Set(), 0u);
  // LightPosWS neither sends a value nor counts as a failure, so three entries give two writes and
  // a result of 0.
  ASSERT_EQ(program_->writes.size(), 2u) << "LightPosWS sends nothing";
  Expect4(program_->writes[0].f, 0, 0, 1, 0);
  Expect4(program_->writes[1].f, 1, -0.16161616f, 0.0083333f, -0.00019841f);
}

TEST_F(ConstantMapTest, MaterialAlphaAmbientAndTextureSizes) {
  NiPropertyState state;
  NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
  material->m_diff = {0.1f, 0.2f, 0.3f};
  material->m_fAlpha = 0.5f;
  NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
  // The reference goes to the shader as a fraction of 255: 128 / 255 = 0.50196.
  alpha->SetTestRef(128);
  alpha->SetTestMode(4);
  NiPointer<NiTexturingProperty> texturing = new NiTexturingProperty;
  state.SetProperty(material);
  state.SetProperty(alpha);
  state.SetProperty(texturing);
  args_.properties = &state;
  NiPointer<NiDynamicEffectState> effects = new NiDynamicEffectState;
  NiPointer<NiAmbientLight> a = new NiAmbientLight, b = new NiAmbientLight;
  a->SetAmbientColor({1, 0, 0});
  // The dimmer scales the colour, so this light gives (0.5, 0, 0); the second adds (0, 1, 0), and
  // the sum is sent with a 1 as the fourth component.
  a->SetDimmer(0.5f);
  b->SetAmbientColor({0, 1, 0});
  b->SetSwitch(false);
  effects->AddEffect(a);
  effects->AddEffect(b);
  args_.effects = effects;
  // TexSizeShader is the one key with an S at index 3, and it alone gets extra 2. No texture is
  // set there, so its size comes out as 0 by 0.
  for (const char* key : {"MaterialDiffuse", "AlphaTestRef", "AlphaTestFunction", "AmbientLight",
                          "TexSizeShader", "TexTransformBase", "InvTexTransformBase"})
    ASSERT_EQ(map_->AddPredefinedEntry(key, key[3] == 'S' ? 2 : 0, 0, nullptr), 0u) << key;
  ASSERT_EQ(Set(), 0u);
  ASSERT_EQ(program_->writes.size(), 7u);
  Expect4(program_->writes[0].f, 0.1f, 0.2f, 0.3f, 0.5f);
  EXPECT_NEAR(program_->writes[1].f[0], 0.50196f, 1e-5);
  EXPECT_EQ(program_->writes[2].f[0], 0.0f);
  EXPECT_EQ(program_->writes[2].f[1], 1.0f);
  EXPECT_EQ(program_->writes[2].f[2], 1.0f);
  // Switched-off ambient lights count.
  Expect4(program_->writes[3].f, 0.5f, 1.0f, 0.0f, 1.0f);
  EXPECT_EQ(program_->writes[4].f[0], 0.0f);
  EXPECT_EQ(program_->writes[4].f[1], 0.0f);
  for (int k : {5, 6})
    for (int i = 0; i < 16; ++i) EXPECT_EQ(program_->writes[k].f[i], i % 5 == 0 ? 1.0f : 0.0f);
}

TEST_F(ConstantMapTest, TextureTransformMatricesByKind) {
  const float t[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  float m[16];
  NiD3DShaderConstantMap::BuildTextureTransformMatrix(m, t, false, false, 4);
  // The first two rows of the 3x3 input become columns, and their third elements, 3 and 6, form
  // the translation in the last row. The input's third row is not used. Row 2 stays 0, which makes
  // this matrix singular for the inverse case below.
  const float kind4[16] = {1, 4, 0, 0, 2, 5, 0, 0, 0, 0, 0, 0, 3, 6, 0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], kind4[i]) << i;
  NiD3DShaderConstantMap::BuildTextureTransformMatrix(m, t, false, true, 2);
  EXPECT_EQ(m[2], 3.0f) << "kind 2's translation row, transposed into column 2";
  EXPECT_EQ(m[6], 6.0f);
  // A singular matrix is left as it is by the inverse.
  NiD3DShaderConstantMap::BuildTextureTransformMatrix(m, t, true, false, 4);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], kind4[i]) << i;
}

class PredefinedMatrices : public ConstantMapTest {
 protected:
  void SetUp() override {
    ConstantMapTest::SetUp();
    factory_ = new NiShaderFactory;
    renderer_ = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    ASSERT_TRUE(renderer_);
    // The matrix keys take their values from the renderer, so the map is rebuilt with one.
    // TearDown lets go in the reverse order: map, renderer, factory.
    map_ = new NiD3DShaderConstantMap(renderer_, 0);
  }
  void TearDown() override {
    map_ = nullptr;
    renderer_ = nullptr;
    factory_ = nullptr;
    ConstantMapTest::TearDown();
  }
  NiPointer<NiShaderFactory> factory_;
  NiDX9RendererPtr renderer_;
};

TEST_F(PredefinedMatrices, ProductsInversesTransposesAndFog) {
  NiTransform world;
  world.m_Translate = {1, 2, 3};
  world.m_fScale = 2.0f;
  renderer_->ApplyWorldTransform(world, false);
  NiFrustum frustum(-1, 1, 1, -1, 1, 101, false);
  renderer_->Do_SetCameraData({5, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, frustum, NiRect{});
  map_->AddPredefinedEntry("WorldViewProj", 0, 0, nullptr);
  map_->AddPredefinedEntry("InvWorldViewProjectionTranspose", 0, 4, nullptr);
  map_->AddPredefinedEntry("World_3", 0, 8, nullptr);
  ASSERT_EQ(Set(), 0u);
  ASSERT_EQ(program_->writes.size(), 3u);
  const float* wvp = program_->writes[0].f;
  const float* w = renderer_->GetWorldMatrix();
  const float* v = renderer_->GetViewMatrix();
  const float* p = renderer_->GetProjectionMatrix();
  // The product is worked out again in double precision as world times view times projection.
  // Vectors are rows here, so the world matrix comes first; the other order would fail.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double wv[4] = {};
      for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 4; ++l) wv[k] += double(w[i * 4 + l]) * v[l * 4 + k];
      double e = 0;
      for (int k = 0; k < 4; ++k) e += wv[k] * p[k * 4 + j];
      EXPECT_NEAR(wvp[i * 4 + j], e, 1e-4) << i << "," << j;
    }
  // (M^-1)^T times M^T is the identity.
  const float* it = program_->writes[1].f;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double e = 0;
      for (int k = 0; k < 4; ++k) e += double(it[i * 4 + k]) * wvp[j * 4 + k];
      EXPECT_NEAR(e, i == j ? 1.0 : 0.0, 1e-4);
    }
  EXPECT_EQ(std::memcmp(program_->writes[2].f, w, 64), 0) << "a 3-register World is still W";

  // Fog from the state cache's clip distances.
  NiPropertyState state;
  NiPointer<NiFogProperty> fog = new NiFogProperty;
  // With clip distances 1 and 101, a depth of 0.5 takes half of the range of 100 off the far end:
  // fog starts at 101 - 50 = 51. The density is 1 / (101 - 51) = 0.02.
  fog->m_fDepth = 0.5f;
  state.SetProperty(fog);
  args_.properties = &state;
  renderer_->GetRenderState()->SetCameraNearAndFar(1, 101);
  renderer_->GetRenderState()->SetMaxFogValue(1.0f);
  // A new map keeps the three matrix entries out of the writes, so indices 0 and 1 are the fog
  // values.
  NiD3DShaderConstantMapPtr fogMap = new NiD3DShaderConstantMap(renderer_, 0);
  fogMap->AddPredefinedEntry("FogNearFar", 0, 0, nullptr);
  fogMap->AddPredefinedEntry("FogDensity", 0, 1, nullptr);
  program_->writes.clear();
  ASSERT_EQ(fogMap->SetShaderConstants(program_, args_, false), 0u);
  Expect4(program_->writes[0].f, 51, 101, 0, 0);
  Expect4(program_->writes[1].f, 0.02f, 0.02f, 0.02f, 0.02f);
}

// ---- Object values -----------------------------------------------------------

TEST_F(ConstantMapTest, LightValuesAndTheirDefaults) {
  NiPointer<NiDynamicEffectState> effects = new NiDynamicEffectState;
  NiPointer<NiDirectionalLight> sun = new NiDirectionalLight;
  NiPointer<NiPointLight> lamp = new NiPointLight;
  lamp->SetTranslate({0, 0, 10});
  // The lights are updated after the lamp's translation is set, so that the world-space values
  // below reflect it.
  sun->Update(0.0f);
  lamp->Update(0.0f);
  effects->AddEffect(sun);
  effects->AddEffect(lamp);
  args_.effects = effects;
  NiBound bound({0, 0, 20}, 1);
  args_.bound = &bound;
  NiTransform world;
  args_.world = &world;
  map_->AddObjectEntry("WorldPosition", 0, nullptr, 0, 3);
  map_->AddObjectEntry("WorldTransform", 1, nullptr, 0, 3);
  map_->AddObjectEntry("WorldDirection", 5, nullptr, 0, 2);
  map_->AddObjectEntry("SpotAttenuation", 6, nullptr, 0, 2);
  map_->AddObjectEntry("Attenuation", 7, nullptr, 0, 4);
  map_->AddObjectEntry("ShadowMap", 8, nullptr, 0, 2);
  EXPECT_EQ(Set(), 1u) << "ShadowMap has no value";
  ASSERT_EQ(program_->writes.size(), 5u);
  // A directional light has no real position, so a point 1048576 units away stands for it, on the
  // negative x axis here. The same point is the last row of its transform.
  Expect4(program_->writes[0].f, -1048576.0f, 0, 0, 1);
  Expect4(program_->writes[1].f + 12, -1048576.0f, 0, 0, 1);
  // From the lamp at z = 10 to the bound's centre at z = 20 is (0, 0, 10), which is sent
  // normalised as (0, 0, 1).
  Expect4(program_->writes[2].f, 0, 0, 1, 1);
  Expect4(program_->writes[3].f, -1, -1, 0, 0);
  // No spot light: the default, reported as missing.
  Expect4(program_->writes[4].f, 1, 0, 0, 0);

  // The point light at the bound's centre has no direction.
  bound.m_kCenter = {0, 0, 10};
  program_->writes.clear();
  Set();
  // The distance is 0, and dividing by it would give no number; the direction is sent as zeros
  // instead.
  Expect4(program_->writes[2].f, 0, 0, 0, 1);
}

// Returns the same static map on each call, so the test can set the matrix on the very object that
// the generator's callback later hands out.
NiShadowMap* TestShadowMap(NiShadowGenerator*, uint32_t) {
  static NiShadowMap map;
  return &map;
}

TEST_F(ConstantMapTest, TheShadowMapsMatrixIsSentTransposed) {
  NiPointer<NiDynamicEffectState> effects = new NiDynamicEffectState;
  NiPointer<NiDirectionalLight> sun = new NiDirectionalLight;
  NiPointer<NiShadowGenerator> generator = new NiShadowGenerator(sun);
  NiShadowGenerator::Callbacks callbacks;
  callbacks.m_pfnRenderMap = &TestShadowMap;
  generator->SetCallbacks(callbacks);
  sun->SetShadowGenerator(generator);
  effects->AddEffect(sun);
  args_.effects = effects;
  float m[16];
  for (int i = 0; i < 16; ++i) m[i] = float(i);
  TestShadowMap(nullptr, 0)->SetWorldToShadowMap(m);
  map_->AddObjectEntry("WorldToShadowMapMatrix", 0, nullptr, 0, 3);
  ASSERT_EQ(Set(), 0u);
  ASSERT_EQ(program_->writes.size(), 1u);
  Expect4(program_->writes[0].f, 0, 4, 8, 12);
  Expect4(program_->writes[0].f + 4, 1, 5, 9, 13);
  // The light and the generator were given each other, so the link is cut before their pointers go
  // out of scope.
  sun->SetShadowGenerator(nullptr);
}

TEST_F(ConstantMapTest, TextureEffectValuesAndTheirDefaults) {
  NiPointer<NiDynamicEffectState> effects = new NiDynamicEffectState;
  NiPointer<NiTextureEffect> env = new NiTextureEffect;
  env->SetTextureType(NiTextureEffect::ENVIRONMENT_MAP);
  env->SetTextureCoordGen(4);
  args_.effects = effects;
  map_->AddObjectEntry("WorldClippingPlane", 0, nullptr, 0, 8);
  map_->AddObjectEntry("TexCoordGen", 1, nullptr, 0, 8);
  EXPECT_EQ(Set(), 0u) << "a missing effect sends defaults and is not a failure";
  Expect4(program_->writes[0].f, 1, 0, 0, 0);
  // args_ already points at this state, so the next Set finds the effect without further setup.
  effects->AddEffect(env);
  program_->writes.clear();
  EXPECT_EQ(Set(), 0u);
  Expect4(program_->writes[0].f, 0, 0, 0, 0);
  EXPECT_EQ(program_->writes[1].f[0], 1.0f);
}

// ---- Operator values ----------------------------------------------------------

class OperatorTest : public ConstantMapTest {
 protected:
  void SetUp() override {
    ConstantMapTest::SetUp();
    factory_ = new NiShaderFactory;
    NiShaderFactory::SetErrorCallback(&Keep);
    // The list is static because the callback has no fixture object to write to. It outlives a
    // test, so it is cleared before the next one starts.
    Reports().clear();
  }
  void TearDown() override {
    NiShaderFactory::SetErrorCallback(nullptr);
    factory_ = nullptr;
    ConstantMapTest::TearDown();
  }
  static uint32_t Keep(const char* text, uint32_t, bool) {
    Reports().push_back(text);
    return 0;
  }
  static std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
  }
  // An operator of slots a and b; the result typed as a matrix or a vector.
  void Operator(const char* key, uint32_t op, uint32_t a, uint32_t b, bool matrix,
                uint32_t bits = 0) {
    // The word packs slot a into bits 0 to 11, slot b into bits 12 to 23, the transpose bits at 24
    // and 25, and the operation from bit 28. Operation 1 on slots 0 and 1 with bit 25 set is
    // 0x12001000. Operations used below are 1 multiply, 3 add and 4 subtract.
    ASSERT_EQ(map_->AddOperatorEntry(key, matrix ? 9 : 7, a | (b << 12) | bits | (op << 28), 20,
                                     matrix ? 4 : 1, nullptr),
              0u);
  }
  NiPointer<NiShaderFactory> factory_;
};

TEST_F(OperatorTest, MatrixTimesScalarTransposedAndTheOperandOrder) {
  float m[16];
  for (int i = 0; i < 16; ++i) m[i] = float(i);
  const float two = 2.0f;
  // Operands are not bound to a register, so they feed the operators without being sent, and
  // writes holds operator results alone.
  map_->AddConstantEntry("M", 0, 0, MapEntry::NOT_BOUND, 4, nullptr, 64, 4, m, true);
  map_->AddConstantEntry("Two", 4, 0, MapEntry::NOT_BOUND, 1, nullptr, 4, 4, &two, true);
  Operator("Doubled", 1, 0, 1, true, 1u << 25);
  Operator("Backwards", 1, 1, 0, true);
  EXPECT_EQ(Set(), 1u) << "a scalar first operand only adds and subtracts";
  ASSERT_EQ(program_->writes.size(), 1u);
  // Bit 25 asked for the transpose, so row 0, column 1 holds 2 * m[4] = 8 and not 2 * m[1] = 2.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(program_->writes[0].f[r * 4 + c], 2.0f * m[c * 4 + r]);
}

TEST_F(OperatorTest, VectorsWithMaterialColoursAndMatrices) {
  NiPropertyState state;
  NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
  material->m_diff = {0.25f, 0.5f, 0.75f};
  state.SetProperty(material);
  args_.properties = &state;
  const float colour[4] = {1, 1, 1, 1};
  const float half = 0.5f;
  float m[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  const float v[4] = {1, 2, 3, 1};
  map_->AddPredefinedEntry("MaterialDiffuse", 0, MapEntry::NOT_BOUND, nullptr);
  // A global colour keeps its type (a 16-byte constant would OR 7 into it).
  map_->AddGlobalEntry("Colour", 10, 0, MapEntry::NOT_BOUND, 1, nullptr, 16, 4, colour, true);
  map_->AddConstantEntry("Half", 4, 0, MapEntry::NOT_BOUND, 1, nullptr, 4, 4, &half, true);
  map_->AddConstantEntry("M", 0, 0, MapEntry::NOT_BOUND, 4, nullptr, 64, 4, m, true);
  map_->AddConstantEntry("V", 0, 0, MapEntry::NOT_BOUND, 1, nullptr, 16, 4, v, true);
  // Slots follow the adds above: 0 diffuse, 1 colour, 2 half, 3 matrix, 4 vector. The scalar in
  // slot 2 is taken from each of the four components, alpha included.
  Operator("Sum", 3, 0, 1, false);
  Operator("Less", 4, 0, 2, false);
  // The vector is the first operand and counts as a row: x = 2 * 1 + 5 = 7, y = 1 * 1 + 6 = 7, z =
  // 3 + 7 = 10.
  Operator("Moved", 1, 4, 3, false, 3u << 24);
  ASSERT_EQ(Set(), 0u);
  ASSERT_EQ(program_->writes.size(), 3u);
  Expect4(program_->writes[0].f, 1.25f, 1.5f, 1.75f, 2.0f);
  Expect4(program_->writes[1].f, -0.25f, 0.0f, 0.25f, 0.5f);
  // (1, 2, 3, 1) by the swap-and-move matrix; the matrix bits do nothing.
  Expect4(program_->writes[2].f, 7, 7, 10, 1);
}

TEST_F(OperatorTest, BadOperandsAreReportedAndMissingOnesKeepTheSlot) {
  const float one = 1.0f;
  map_->AddConstantEntry("One", 4, 0, MapEntry::NOT_BOUND, 1, nullptr, 4, 4, &one, true);
  // 4095 is the largest slot number that fits into 12 bits, and the map has no entry there.
  Operator("Far", 3, 0, 4095, false);
  EXPECT_EQ(Set(), 1u);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], "Invalid entries in OperatorConstant\n");
  EXPECT_STREQ(NiDX9GetLastDiagnostic(),
               "NiD3DShaderConstantMap::SetShaderConstants - Constant Far failed to be set with "
               "unknown error\n");

  // An integer constant enters with its bits; the same integer read from
  // extra data enters as its value. Without the extra data the slot keeps it.
  NiD3DShaderConstantMapPtr map = new NiD3DShaderConstantMap(nullptr, 0);
  // The bits of integer 2 read as a float are a denormal, and adding two of them gives the bits of
  // 4. This holds only while the processor does not flush denormals to zero.
  const uint32_t two = 2;
  map->AddConstantEntry("Bits", 3, 0, MapEntry::NOT_BOUND, 1, nullptr, 4, 4, &two, true);
  map->AddAttributeEntry("Count", 3, 0, MapEntry::NOT_BOUND, 1, nullptr, 0, 0, nullptr, false);
  map->AddOperatorEntry("Sum", 7, 0 | (0 << 12) | (3u << 28), 1, 1, nullptr);
  map->AddOperatorEntry("Value", 7, 1 | (1 << 12) | (3u << 28), 2, 1, nullptr);
  shape_->AddExtraData(NiFixedString("Count"), new NiIntegerExtraData(2));
  ASSERT_EQ(map->SetShaderConstants(program_, args_, false), 0u);
  ASSERT_EQ(program_->writes.size(), 2u);
  EXPECT_EQ(program_->writes[0].i[0], 4) << "0x2 + 0x2 as floats is the bits of 0x4";
  EXPECT_EQ(program_->writes[1].f[0], 4.0f);
  // Count now has neither data nor a default, yet Set still returns 0: the slot keeps 2.0 from the
  // run before, and Value again gives 2 + 2 = 4. Removing Sum leaves the slots that Value reads in
  // place.
  shape_->RemoveExtraData(NiFixedString("Count"));
  EXPECT_EQ(map->RemoveEntry("Sum"), 0u);
  program_->writes.clear();
  ASSERT_EQ(map->SetShaderConstants(program_, args_, false), 0u);
  ASSERT_EQ(program_->writes.size(), 1u);
  EXPECT_EQ(program_->writes[0].f[0], 4.0f) << "the slots kept the last values";
}

// ---- Library base helpers ----------------------------------------------------

TEST_F(ConstantMapTest, FileNameAndStringHelpers) {
  char out[6];
  // Five letters and the terminator need exactly 6 bytes, so a size of 5 below is refused. Both
  // kinds of slash end the directory part.
  EXPECT_TRUE(NiPath::GetBaseName("Shaders\\water.fx", out, 6));
  EXPECT_STREQ(out, "water");
  EXPECT_FALSE(NiPath::GetBaseName("Shaders/water.fx", out, 5));
  char ext[8];
  // The dot in the directory b.c is passed over. The extension keeps its own dot and its case.
  EXPECT_TRUE(NiPath::GetExtension("a/b.c/SKIN.FXB", ext, sizeof ext));
  EXPECT_STREQ(ext, ".FXB");
  char drive[3], dir[260], name[260], e[256];
  EXPECT_TRUE(NiPath::SplitPath("C:\\fx/sub\\x", drive, dir, name, e));
  EXPECT_STREQ(drive, "C:");
  EXPECT_STREQ(dir, "\\fx/sub\\");
  EXPECT_STREQ(name, "x");
  EXPECT_STREQ(e, "");

  char* held = nullptr;
  uint32_t capacity = SetString(held, 0, "123456789");
  EXPECT_EQ(capacity, 10u);
  char* before = held;
  // Eight characters and the terminator need 9 bytes, so the block is kept and the returned
  // capacity stays 10.
  EXPECT_EQ(SetString(held, capacity, "12345678"), 10u);
  EXPECT_EQ(held, before) << "eight characters fit a holder of ten";
  // The capacity passed in decides, not the true size of the block: 10 bytes do not fit into a
  // stated 9, so the holder is replaced and before must not be used after this.
  EXPECT_EQ(SetString(held, 9, "123456789"), 10u);
  // A null text empties the holder: the pointer becomes null and the capacity 0.
  EXPECT_EQ(SetString(held, 10, nullptr), 0u);
  EXPECT_EQ(held, nullptr);
}

}  // namespace
}  // namespace dx9_test

/*
 * Checks morph target data and the controller that blends it into a shape's vertices. Files are
 * assembled from class names, strings and object records, then loaded and compared, which pins
 * down the record layout of several format versions. The blending tests attach a controller to a
 * three-vertex shape, call Update to mark the blend and then draw, which is when the vertices
 * change. The rest covers cloning, name lookup, bounds and the pool of update tasks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/ni_geom_morpher_controller.h"
#include "engine/animation/ni_key_interpolators.h"
#include "engine/animation/ni_morph_data.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_tri_shape.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_libraries.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/morph_bspline_writer.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

class MorphTest : public EngineTest {};

NifFileSpec FileOf(uint32_t version) {
  NifFileSpec spec;
  spec.version = version;
  spec.headerLine = "Zuridoze File Format, Version " + std::to_string(version >> 24) + "." +
                    std::to_string((version >> 16) & 0xFF) + "." +
                    std::to_string((version >> 8) & 0xFF) + "." + std::to_string(version & 0xFF);
  return spec;
}

// Vertex k is (k, 0, 1) in the first target and (k, 2, 2) in the second, so the targets differ in
// y and z and a wrong weight shows up. When the targets are relative, the first is the base.
NiPointer<NiMorphData> TwoTargets(bool relative) {
  NiPointer<NiMorphData> data = new NiMorphData;
  data->SetTargets(2, 3);
  data->SetRelativeTargets(relative);
  for (uint32_t i = 0; i < 2; ++i) {
    data->GetTarget(i)->m_kName = i ? "Raised" : "Base";
    for (uint32_t k = 0; k < 3; ++k)
      data->GetTargetVerts(i)[k] = NiPoint3(float(k), float(i) * 2.0f, 1.0f + float(i));
  }
  return data;
}

// A morph data record of the newest form, byte by byte: count, vertex
// count, relative byte, then per target a string-table index and its
// vertices.
TEST_F(MorphTest, NewestRecordMatchesHandWrittenBytes) {
  NiPointer<NiMorphData> data = new NiMorphData;
  data->SetTargets(1, 1);
  data->SetRelativeTargets(true);
  data->GetTarget(0)->m_kName = "Smile";
  data->GetTargetVerts(0)[0] = NiPoint3(1.0f, 2.0f, 3.0f);
  NifFileSpec spec = FileOf(NifVersion(20, 3, 0, 9));
  spec.classes = {"NiMorphData"};
  // The record stores the name as an index into this table, which is the 0 after the relative byte
  // in the body.
  spec.strings = {"Smile"};
  NifBytes body;
  // That makes 25 bytes: two counts of 4, one byte, an index of 4 and three floats.
  body.U32(1).U32(1).U8(1).U32(0).F32(1).F32(2).F32(3);
  // The leading 0 is an index into the class list; the 0 in top is an index into the object list.
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  const std::vector<uint8_t> hand = BuildNifFile(spec);
  // Compares the whole file, so the header and tables around the record are checked too.
  EXPECT_EQ(SaveScene(data), hand);
  NiPointer<NiObject> loaded = LoadScene(hand);
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->IsEqualTo(data));

  // The writer in tools gives the same body.
  std::vector<std::string> strings;
  // The specification also has room for a weight and keys, but this version's record stores
  // neither, so the body is the same as the one written by hand.
  MorphDataSpec written{true, 1, {{"Smile", 0.0f, 1, {}, {{1, 2, 3}}}}};
  // The writer adds names to the list it is given: it starts empty and ends with the one name,
  // whose index is in the body.
  EXPECT_EQ(WriteMorphDataRecord(written, NifVersion(20, 3, 0, 9), strings), body.Bytes());
  EXPECT_EQ(strings, std::vector<std::string>{"Smile"});
}

TEST_F(MorphTest, NoTargetsWritesOnlyTheHeader) {
  NiPointer<NiMorphData> data = new NiMorphData;
  NifFileSpec spec = FileOf(NifVersion(20, 3, 0, 9));
  spec.classes = {"NiMorphData"};
  NifBytes body;
  // Both counts and the relative byte are written even when zero, 9 bytes in all.
  body.U32(0).U32(0).U8(0);
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  EXPECT_EQ(SaveScene(data), BuildNifFile(spec));
}

struct VersionCase {
  const char* name;
  uint32_t version;
  bool namesMade;
  float weightRead;
};
// Makes a failing case show its name instead of the raw bytes of the struct.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class MorphVersions : public MorphTest, public ::testing::WithParamInterface<VersionCase> {};

// Each era's record reads back to the same targets; old files name their
// targets and keep their weight keys as interpolators.
TEST_P(MorphVersions, ReadsTheRecordOfItsEra) {
  const VersionCase& c = GetParam();
  MorphDataSpec m;
  m.vertsPerTarget = 2;
  // The first target has keys going from 0 at time 0 to 1 at time 2, and the second has none, so
  // both outcomes of converting keys can be checked.
  m.targets = {{"Base", 0.25f, 1, {{0.0f, 0.0f}, {2.0f, 1.0f}}, {{1, 2, 3}, {4, 5, 6}}},
               {"Up", 0.75f, 1, {}, {{7, 8, 9}, {10, 11, 12}}}};
  NifFileSpec spec = FileOf(c.version);
  spec.classes = {"NiMorphData"};
  // The writer may add names to spec.strings, so this has to come before the file is built from
  // spec.
  spec.objects = {{0, WriteMorphDataRecord(m, c.version, spec.strings)}};
  spec.top = {0};
  NiPointer<NiObject> loaded = LoadScene(BuildNifFile(spec));
  ASSERT_NE(loaded, nullptr);
  auto* data = NiDynamicCast<NiMorphData>(loaded);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->GetNumTargets(), 2u);
  EXPECT_EQ(data->GetTargetVerts(1)[1], NiPoint3(10, 11, 12));
  // The oldest record stores no names, so the loader makes them from the target's index.
  EXPECT_STREQ(data->GetTarget(0)->m_kName, c.namesMade ? "MT 0" : "Base");
  EXPECT_STREQ(data->GetTarget(1)->m_kName, c.namesMade ? "MT 1" : "Up");
  EXPECT_EQ(data->GetTarget(0)->m_fLegacyWeight, c.weightRead);
  if (c.namesMade) {
    NiInterpolator* keys = data->GetTarget(0)->m_spLegacyInterpolator;
    ASSERT_NE(keys, nullptr);
    float w = 0.0f;
    // Time 1 is halfway between the keys at 0 and 2, so the linear value is 0.5.
    EXPECT_TRUE(keys->UpdateFloat(1.0f, nullptr, w));
    EXPECT_FLOAT_EQ(w, 0.5f);
    // An empty key list gives no interpolator at all, not one without keys.
    EXPECT_EQ(data->GetTarget(1)->m_spLegacyInterpolator, nullptr);
  } else {
    EXPECT_EQ(data->GetTarget(0)->m_spLegacyInterpolator, nullptr);
  }
}
INSTANTIATE_TEST_SUITE_P(Eras, MorphVersions,
                         ::testing::Values(VersionCase{"KeysInTargets_10_1_0_103",
                                                       NifVersion(10, 1, 0, 103), true, 0},
                                           VersionCase{"InlineNamesAndWeights_20_0_0_5",
                                                       NifVersion(20, 0, 0, 5), false, 0.25f},
                                           VersionCase{"PooledNamesNoWeights_20_2_0_7",
                                                       NifVersion(20, 2, 0, 7), false, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MorphTest, LegacyWeightsDoNotCount) {
  NiPointer<NiMorphData> a = TwoTargets(false);
  NiPointer<NiMorphData> b = TwoTargets(false);
  b->GetTarget(1)->m_fLegacyWeight = 0.5f;
  EXPECT_TRUE(a->IsEqualTo(b));
  // Changes z from 2 to 9 to show that the comparison does look at the vertices and was not simply
  // blind to every change.
  b->GetTargetVerts(1)[2].z = 9.0f;
  EXPECT_FALSE(a->IsEqualTo(b));
}

TEST_F(MorphTest, CountsBeyondTheDataAreRefused) {
  // The first count could never fit in a file. The second, times 12 bytes for a vertex, is exactly
  // three times 2 to the 32nd and would wrap to 0 in 32 bits, passing a careless size check. The
  // third is small but needs three names and vertices where the body has one of each.
  for (const auto& [targets, verts] :
       {std::pair<uint32_t, uint32_t>{0xFFFFFFFFu, 1}, {1, 0x40000000u}, {3, 1}}) {
    NifFileSpec spec = FileOf(NifVersion(20, 3, 0, 9));
    spec.classes = {"NiMorphData"};
    NifBytes body;
    body.U32(targets).U32(verts).U8(0).U32(0xFFFFFFFFu).F32(1).F32(2).F32(3);
    spec.objects = {{0, body.Bytes()}};
    spec.top = {0};
    EXPECT_EQ(LoadScene(BuildNifFile(spec)), nullptr);
  }
}

// --- The morpher ---

struct Morphed {
  NiPointer<NiTriShape> shape;
  NiPointer<NiGeomMorpherController> controller;
  // Points into the shape's data, so it is good only while the shape above is held.
  NiPoint3* vertices = nullptr;
};

Morphed MakeMorphed(NiMorphData* data, std::initializer_list<float> weights) {
  Morphed m;
  auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 3));
  // No target has a vertex at (-1, -1, -1), so finding this value later means the blend never
  // touched the vertex.
  for (int k = 0; k < 3; ++k) v[k] = NiPoint3(-1, -1, -1);
  auto* shapeData = new NiTriShapeData;
  shapeData->Replace(3, v, nullptr, nullptr, nullptr, 0, 0);
  m.shape = new NiTriShape(shapeData);
  m.controller = new NiGeomMorpherController(data);
  m.controller->SetTarget(m.shape);
  uint16_t i = 0;
  // Each weight becomes a constant interpolator in the slot of the same position, so the sampled
  // weight does not depend on the time passed to Update.
  for (float w : weights) m.controller->SetInterpolator(new NiFloatInterpolator(w), i++);
  m.vertices = shapeData->GetVertices();
  return m;
}

// The weights given and the scales expected are kept apart because they differ for a relative base
// and for weights too small to count.
struct BlendCase {
  const char* name;
  bool relative;
  float w0, w1;
  float scale0, scale1;  // what each target adds
};
void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.name; }

class MorphBlend : public MorphTest, public ::testing::WithParamInterface<BlendCase> {};

// A table of poses: each weight pair gives the sum of the targets it
// scales; the base of relative targets always counts in full.
TEST_P(MorphBlend, DrawAppliesTheWeightedSum) {
  const BlendCase& c = GetParam();
  NiPointer<NiMorphData> data = TwoTargets(c.relative);
  Morphed m = MakeMorphed(data, {c.w0, c.w1});
  // Both calls are needed in this order: the update samples the weights and marks the blend, and
  // the draw carries it out.
  m.controller->Update(0.5f);
  m.shape->RenderImmediate(nullptr);
  for (uint32_t k = 0; k < 3; ++k) {
    const NiPoint3 a = data->GetTargetVerts(0)[k];
    const NiPoint3 b = data->GetTargetVerts(1)[k];
    // In the relative case, vertex 1 is (1, 0, 1) plus half of (1, 2, 2), giving (1.5, 1, 2),
    // although the base was given a weight of 0.7.
    EXPECT_FLOAT_EQ(m.vertices[k].x, c.scale0 * a.x + c.scale1 * b.x);
    EXPECT_FLOAT_EQ(m.vertices[k].y, c.scale0 * a.y + c.scale1 * b.y);
    EXPECT_FLOAT_EQ(m.vertices[k].z, c.scale0 * a.z + c.scale1 * b.z);
  }
}
// A weight of 0.0005 is dropped but -0.002 is applied, so the cut-off goes by size and not by
// sign.
INSTANTIATE_TEST_SUITE_P(
    Poses, MorphBlend,
    ::testing::Values(BlendCase{"RelativeBaseCountsInFull", true, 0.7f, 0.5f, 1.0f, 0.5f},
                      BlendCase{"AbsoluteQuarterAndThreeQuarters", false, 0.25f, 0.75f, 0.25f,
                                0.75f},
                      BlendCase{"TinyWeightAddsNothing", false, 1.0f, 0.0005f, 1.0f, 0.0f},
                      BlendCase{"SmallNegativeWeightCounts", false, 1.0f, -0.002f, 1.0f, -0.002f},
                      BlendCase{"HalfwayFlag", false, 0.5f, 0.5f, 0.5f, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

// Updates only mark the blend; geometry that is never drawn (culled) is
// never morphed, and two updates between draws blend once.
TEST_F(MorphTest, OnlyDrawnGeometryIsBlended) {
  NiPointer<NiMorphData> data = TwoTargets(false);
  Morphed m = MakeMorphed(data, {1.0f, 0.0f});
  m.controller->Update(0.1f);
  m.controller->Update(0.2f);
  // Two updates have run, yet nothing is blended and the vertices still hold their starting value.
  EXPECT_EQ(m.controller->GetBlendCount(), 0u);
  EXPECT_EQ(m.vertices[0], NiPoint3(-1, -1, -1));
  m.shape->RenderImmediate(nullptr);
  EXPECT_EQ(m.controller->GetBlendCount(), 1u);
  EXPECT_EQ(m.vertices[2], data->GetTargetVerts(0)[2]);
  // With no update since the last draw there is nothing marked, so the count stays at 1.
  m.shape->RenderImmediate(nullptr);
  EXPECT_EQ(m.controller->GetBlendCount(), 1u);
  EXPECT_EQ(m.shape->GetModelData()->GetDirtyFlags() & 1, 1);
}

TEST_F(MorphTest, InterpolatorsAreFoundByTargetNameInAnyCase) {
  NiPointer<NiGeomMorpherController> c = new NiGeomMorpherController(TwoTargets(false));
  EXPECT_EQ(c->GetInterpolatorCount(), 2);
  // The index returned is that of the target with this name, and the slot for a target's weight
  // has the same index.
  EXPECT_EQ(c->GetInterpolatorIndex("raised"), 1);
  EXPECT_EQ(c->GetInterpolatorIndex("BASE"), 0);
  // A name that matches no target and a null name give the same answer.
  EXPECT_EQ(c->GetInterpolatorIndex("none"), NiInterpController::INVALID_INDEX);
  EXPECT_EQ(c->GetInterpolatorIndex(nullptr), NiInterpController::INVALID_INDEX);
  EXPECT_STREQ(c->GetInterpolatorID(1), "Raised");
  EXPECT_EQ(c->GetInterpolator(7), nullptr);  // beyond the items: nothing
}

TEST_F(MorphTest, TargetBoundHoldsEveryTarget) {
  NiPointer<NiMorphData> data = TwoTargets(false);
  Morphed m = MakeMorphed(data, {0.0f, 0.0f});
  // Nothing has been updated or drawn, so the bound comes from the setup in MakeMorphed. The
  // starting vertices all sit at one point, and a bound around them alone would miss the targets.
  const NiBound& bound = m.shape->GetModelData()->GetBound();
  for (uint32_t i = 0; i < 2; ++i)
    for (uint32_t k = 0; k < 3; ++k)
      EXPECT_LE((data->GetTargetVerts(i)[k] - bound.m_kCenter).Length(), bound.m_fRadius + 1e-4f);
}

TEST_F(MorphTest, NormalsFlagOnDataWithoutNormalsComputesNone) {
  NiPointer<NiMorphData> data = TwoTargets(false);
  Morphed m = MakeMorphed(data, {1.0f, 0.0f});
  // MakeMorphed gives the shape data no normals, so this flag has nothing to work on and the draw
  // must not create any.
  m.controller->SetMorpherFlags(NiGeomMorpherController::UPDATE_NORMALS_MASK);
  m.controller->Update(0.0f);
  m.shape->RenderImmediate(nullptr);
  EXPECT_EQ(m.shape->GetModelData()->GetNormals(), nullptr);
}

// Geometry with more vertices than the targets blends what both have.
TEST_F(MorphTest, ShorterTargetsDoNotOverrun) {
  NiPointer<NiMorphData> data = new NiMorphData;
  data->SetTargets(1, 1);
  data->GetTargetVerts(0)[0] = NiPoint3(5, 5, 5);
  Morphed m = MakeMorphed(data, {1.0f});
  m.controller->Update(0.0f);
  m.shape->RenderImmediate(nullptr);
  EXPECT_EQ(m.vertices[0], NiPoint3(5, 5, 5));
  // The vertices beyond the target end at the origin and not at -1: the blend clears them all
  // before adding what the targets have. Vertex 0 is 0 plus 1 times 5.
  EXPECT_EQ(m.vertices[2], NiPoint3(0, 0, 0));
}

// The newest files keep the weights in the controller's record; 20.0.0.5
// takes them from the targets' legacy weights; all round-trip equal.
TEST_F(MorphTest, ControllerRecordsOfEachEra) {
  for (uint32_t version : {NifVersion(20, 0, 0, 5), NifVersion(20, 3, 0, 9)}) {
    SCOPED_TRACE(version);
    MorphDataSpec m;
    m.vertsPerTarget = 1;
    m.targets = {{"A", 0.25f, 1, {}, {{1, 1, 1}}}, {"B", 0.75f, 1, {}, {{2, 2, 2}}}};
    NifFileSpec spec = FileOf(version);
    spec.classes = {"NiGeomMorpherController", "NiMorphData", "NiFloatInterpolator"};
    GeomMorpherSpec g;
    // Links are indices into spec.objects, so 1 is the morph data and the 2 below is the
    // interpolator.
    g.dataLink = 1;
    // The second item's link of 0xFFFFFFFF means no object. Its weight still counts, so a slot can
    // have a weight and no interpolator. The weights differ from those of the targets, which shows
    // below which source was read.
    g.items = {{2, 0.5f}, {0xFFFFFFFFu, 0.125f}};
    NifBytes interp;
    // The interpolator record is its constant value followed by a link to key data, here none.
    interp.F32(0.3f).U32(0xFFFFFFFFu);
    spec.objects = {{0, WriteGeomMorpherRecord(g, version)},
                    {1, WriteMorphDataRecord(m, version, spec.strings)},
                    {2, interp.Bytes()}};
    spec.top = {0};
    NiPointer<NiObject> loaded = LoadScene(BuildNifFile(spec));
    auto* c = NiDynamicCast<NiGeomMorpherController>(loaded);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->GetMorphData(), nullptr);
    // From this version on the controller's own record carries the weights.
    const bool newest = version >= NifVersion(20, 1, 0, 3);
    EXPECT_EQ(c->GetWeight(0), newest ? 0.5f : 0.25f);
    EXPECT_EQ(c->GetWeight(1), newest ? 0.125f : 0.75f);
    ASSERT_NE(c->GetInterpolator(0), nullptr);
    EXPECT_EQ(c->GetInterpolator(1), nullptr);
    NiPointer<NiObject> again = LoadScene(SaveScene(c));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsEqualTo(c));
  }
}

// A morpher whose data link is missing saves no slots, so it must not take
// their interpolators into the file either: a second round trip would drop
// them and the two saves would differ.
TEST_F(MorphTest, WithoutDataNoSlotInterpolatorIsSaved) {
  const uint32_t version = NifVersion(20, 3, 0, 9);
  NifFileSpec spec = FileOf(version);
  spec.classes = {"NiGeomMorpherController", "NiFloatInterpolator"};
  GeomMorpherSpec g;
  // The item links to object 1, a real interpolator, so there is something that could wrongly be
  // saved.
  g.items = {{1, 0.5f}};
  NifBytes interp;
  interp.F32(0.3f).U32(0xFFFFFFFFu);
  spec.objects = {{0, WriteGeomMorpherRecord(g, version)}, {1, interp.Bytes()}};
  spec.top = {0};
  NiObjectPtr loaded = LoadScene(BuildNifFile(spec));
  ASSERT_NE(loaded, nullptr);
  const std::vector<uint8_t> first = SaveScene(loaded);
  NiObjectPtr again = LoadScene(first);
  ASSERT_NE(again, nullptr);
  // Compares two saves with each other, not with the hand-built file, since the first load may
  // already have dropped the slot's interpolator.
  EXPECT_EQ(SaveScene(again), first);
}

// Files before interpolators give each target's weight keys to the
// controller's slots.
TEST_F(MorphTest, OldestFilesHandTheTargetKeysToTheSlots) {
  const uint32_t version = NifVersion(10, 1, 0, 103);
  MorphDataSpec m;
  m.vertsPerTarget = 1;
  // One curve rises from 0 to 1 and the other falls from 1 to 0. At time 0.25 they give 0.25 and
  // 0.75, so swapped slots would be noticed.
  m.targets = {{"", 0, 1, {{0, 0}, {1, 1}}, {{1, 0, 0}}},
               {"", 0, 1, {{0, 1}, {1, 0}}, {{0, 1, 0}}}};
  NifFileSpec spec = FileOf(version);
  spec.classes = {"NiGeomMorpherController", "NiMorphData"};
  // No items are listed, so what ends up in the slots can only have come from the targets.
  GeomMorpherSpec g;
  g.dataLink = 1;
  spec.objects = {{0, WriteGeomMorpherRecord(g, version)},
                  {1, WriteMorphDataRecord(m, version, spec.strings)}};
  spec.top = {0};
  NiPointer<NiObject> loaded = LoadScene(BuildNifFile(spec));
  auto* c = NiDynamicCast<NiGeomMorpherController>(loaded);
  ASSERT_NE(c, nullptr);
  for (uint16_t i = 0; i < 2; ++i) {
    NiInterpolator* slot = c->GetInterpolator(i);
    ASSERT_NE(slot, nullptr);
    // The slot shares the target's interpolator and does not hold a copy of it.
    EXPECT_EQ(slot, c->GetMorphData()->GetTarget(i)->m_spLegacyInterpolator.Get());
    float w = -1.0f;
    EXPECT_TRUE(slot->UpdateFloat(0.25f, nullptr, w));
    EXPECT_FLOAT_EQ(w, i ? 0.75f : 0.25f);
  }
}

TEST_F(MorphTest, ClonesShareTheDataAndCopyTheWeights) {
  NiPointer<NiMorphData> data = TwoTargets(false);
  Morphed m = MakeMorphed(data, {0.2f, 0.8f});
  // Differs from the 0.8 of the slot's interpolator, so the clone's 0.6 must come from the stored
  // weight.
  m.controller->SetWeight(1, 0.6f);
  // Set only to show that a clone does not take this setting over.
  m.controller->SetAlwaysUpdate(true);
  NiPointer<NiObject> clone = m.controller->Clone();
  auto* c = NiDynamicCast<NiGeomMorpherController>(clone);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetMorphData(), data.Get());
  EXPECT_EQ(c->GetWeight(1), 0.6f);
  EXPECT_FALSE(c->GetAlwaysUpdate());
  ASSERT_NE(c->GetInterpolator(0), nullptr);
  // The clone has interpolators of its own, unlike the morph data, which both controllers share.
  EXPECT_NE(c->GetInterpolator(0), m.controller->GetInterpolator(0));
}

TEST_F(MorphTest, TaskPoolGrowsInDoublingBlocks) {
  ASSERT_TRUE(NiGeomMorpherTaskPool::Exists());
  std::vector<NiGeomMorpherUpdateTask*> taken;
  // Nine is one more than the first block holds, so a second block of 16 is added. That makes 24
  // tasks with 15 left free, and the next block would be 32.
  for (int i = 0; i < 9; ++i) taken.push_back(NiGeomMorpherTaskPool::Acquire());
  EXPECT_EQ(NiGeomMorpherTaskPool::GetGrowSize(), 32u);  // blocks of 8 and 16 added
  EXPECT_EQ(NiGeomMorpherTaskPool::GetFreeCount(), 15u);
  NiPointer<NiMorphData> data = TwoTargets(false);
  Morphed m = MakeMorphed(data, {1.0f, 0.0f});
  // Marks the blend; without it the task would find nothing to apply. No draw follows, so the
  // count of 1 below is the work of Execute.
  m.controller->Update(0.0f);
  taken[0]->SetController(m.controller);
  taken[0]->Execute();  // applies the blend and goes back to the pool
  EXPECT_EQ(m.controller->GetBlendCount(), 1u);
  EXPECT_EQ(taken[0]->GetController(), nullptr);
  EXPECT_EQ(NiGeomMorpherTaskPool::GetFreeCount(), 16u);
  // Starts at 1 because the first task went back by itself in Execute, and releasing it again
  // would put it in the pool twice.
  for (size_t i = 1; i < taken.size(); ++i) NiGeomMorpherTaskPool::Release(taken[i]);
}

}  // namespace

/*
 * Tests the turning of scene-file bytes into model templates and clumps, along with the category
 * and short name taken from a model's description path. The fixture starts the scene library on
 * top of a fresh model table, and each test feeds bytes, made here or by the demo builders, to the
 * loader. What comes out is read from the model records, from the clump returned, or from g_given,
 * which a fake render service fills. The demo files are also loaded a second time through a plain
 * stream, so that their names, textures and triangle winding can be checked apart from the
 * conversion.
 */
#include "world/models/model_scene_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/ni_init.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_tri_strips.h"
#include "engine/core/ni_value_extra_data.h"
#include "render/objects/rw_objects.h"
#include "tests/support/log_lines.h"
#include "anim/anim_provider.h"
#include "render/render_provider.h"
#include "services/render_service.h"
#include "tests/support/scoped_service.h"
#include "tests/world/models/model_test_support.h"
#include "tools/lib/demo_anims.h"
#include "tools/lib/demo_markers.h"
#include "tools/lib/demo_models.h"
#include "world/models/clump_model_info.h"
#include "world/models/ped_model_info.h"
#include "world/models/simple_model_info.h"

namespace {

// Folder names match in any case and the first rule that fits decides. Under a Wprops folder,
// names starting carnikid2 or CARNIPINKY still count as peds, while carnikid4 stays a prop, so the
// ped exceptions must be tried before the general folder rule. "Clothing" matches as a bare word
// with no folder around it.
TEST(ModelCategory, PathsPickTheirCategoryFirstMatchWinning) {
  const std::pair<const char*, int32_t> cases[] = {
      {"Models\\Vehicles\\bike01", kModelCategoryVehicles},
      {"Models\\Peds\\Cuts\\gary", kModelCategoryCuts},  // "Cuts" before "Peds"
      {"models\\peds\\ped01", kModelCategoryPeds},
      {"X\\WPROPS\\carnikid2\\a", kModelCategoryPeds},
      {"X\\wprops\\CARNIPINKY", kModelCategoryPeds},
      {"X\\Wprops\\carnikid4", kModelCategoryWprops},
      {"X\\Wprops\\lamp", kModelCategoryWprops},
      {"X\\ACCSSORY\\hat", kModelCategoryAccessories},
      {"Clothing", kModelCategoryClothing},
      {"World\\objects\\bench", kModelCategoryObjects},
      {"NULL", kModelCategoryOther},
      {"", kModelCategoryOther},
  };
  for (const auto& [path, category] : cases)
    EXPECT_EQ(ModelCategoryFromPath(path), category) << path;
  // A null path must be answered like an empty one, since models without a description hand one
  // over.
  EXPECT_EQ(ModelCategoryFromPath(nullptr), kModelCategoryOther);
  // The short name is what follows the last backslash; a path with no backslash comes back whole.
  EXPECT_STREQ(ModelShortName("Models\\Peds\\gary"), "gary");
  EXPECT_STREQ(ModelShortName("NULL"), "NULL");
}

// The last template handed to the fake render service. root starts out true, so a check that it is
// false can pass only after Give has run with a null root.
struct Given {
  int32_t model = -1;
  bool root = true;
  int32_t category = -1;
  std::string shortName;
};
Given g_given;
// Overwrites the earlier record, so a test must read g_given before it converts the next model.
// The name has to be a real string, because it is copied into a std::string. The true result
// becomes the service's "taken" answer.
bool Give(int32_t model, NiObject* root, int32_t category, const char* shortName) {
  g_given = {model, root != nullptr, category, shortName};
  return true;
}
// Model 600 alone has a description; any other number gets null, which is how 601 comes to stand
// for an undescribed model.
const char* PathOf(int32_t model) { return model == 600 ? "Models\\Wprops\\crate" : nullptr; }

class ModelSceneTest : public ModelTableTest {
 protected:
  // The scene library starts after the base class has set up its state and stops before that state
  // is torn down, so no scene object outlives what lies under it. g_given is cleared here because
  // it is a global that carries over between tests.
  void SetUp() override {
    ModelTableTest::SetUp();
    NiInit(nullptr);
    g_given = {};
  }
  void TearDown() override {
    NiShutdown();
    ModelTableTest::TearDown();
  }
  // Makes a valid scene whose single inserted object is extra data and not a node. The loader
  // accepts the bytes but finds no root to draw, which gives the smallest input for the null-root
  // path.
  static std::vector<uint8_t> SceneBytes() {
    NiStream s;
    s.InsertObject(new NiStringExtraData("demo"));
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function returning
    // a vector cannot do.
    EXPECT_TRUE(s.SaveToBuffer(buffer, size));
    // The bytes are copied out first because the stream's buffer is released on the next line and
    // belongs to the caller.
    std::vector<uint8_t> bytes(buffer, buffer + size);
    NiMemFree(buffer);
    return bytes;
  }
};

// Follows one conversion from end to end: the record's description path gives category and short
// name, and both reach the render service together with the root. The same bytes go to 600 and
// 601, so any difference between the two results comes from the path alone.
TEST_F(ModelSceneTest, StreamedModelsGetATemplateWithTheirCategoryAndShortName) {
  CModelInfo::AddSimpleModel(600, "crate");
  CModelInfo::AddSimpleModel(601, "bench");
  struct Templates : RenderService {
    bool GiveModelTemplate(int32_t model, NiObject* root, int32_t category, const char* shortName,
                           bool& taken) override {
      taken = Give(model, root, category, shortName);
      return true;
    }
  } templates;
  struct Descriptions : AnimationProvider {
    const char* ModelDescriptionPath(int32_t model) override { return PathOf(model); }
  } descriptions;
  // Declared after the fakes they point at, so the guards are destroyed first and no registration
  // refers to a dead object.
  ScopedService<RenderService> templatesGuard{&templates};
  ScopedService<AnimationService> descriptionsGuard{&descriptions};
  const std::vector<uint8_t> bytes = SceneBytes();
  ASSERT_TRUE(ConvertStreamedModel(bytes.data(), static_cast<uint32_t>(bytes.size()), 600));
  EXPECT_EQ(g_given.model, 600);
  EXPECT_FALSE(g_given.root);  // the first object is not a node: built from nothing
  EXPECT_EQ(g_given.category, kModelCategoryWprops);
  EXPECT_EQ(g_given.shortName, "crate");
  // PathOf gives null for 601: the category falls back to Other and the name becomes the word
  // "NULL", not an empty string.
  ASSERT_TRUE(ConvertStreamedModel(bytes.data(), static_cast<uint32_t>(bytes.size()), 601));
  EXPECT_EQ(g_given.category, kModelCategoryOther);
  EXPECT_EQ(g_given.shortName, "NULL");
}

// Three refusals: a number with no record, a scene cut to half its length, and no bytes at all. A
// refused conversion must leave the record's atomic null, so a failed load cannot pass for a
// finished one.
TEST_F(ModelSceneTest, DamagedBytesAndUnknownModelsAreRefused) {
  CModelInfo::AddSimpleModel(600, "crate");
  std::vector<uint8_t> bytes = SceneBytes();
  EXPECT_FALSE(ConvertStreamedModel(bytes.data(), static_cast<uint32_t>(bytes.size()), 900));
  bytes.resize(bytes.size() / 2);
  EXPECT_FALSE(ConvertStreamedModel(bytes.data(), static_cast<uint32_t>(bytes.size()), 600));
  EXPECT_FALSE(ConvertStreamedModel(nullptr, 0, 600));
  EXPECT_EQ(static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(600))->atomic, nullptr);
  // Without a builder the model still gets the least template.
  const std::vector<uint8_t> good = SceneBytes();
  ASSERT_TRUE(ConvertStreamedModel(good.data(), static_cast<uint32_t>(good.size()), 600));
}

TEST_F(ModelSceneTest, TheDemoModelsConvertAndCountTheirSceneObjects) {
  // One record takes every file in turn, so this also shows that a model can be converted again
  // over its earlier result. The tower's figure adds up as two strips with their data, 4, plus the
  // level-of-detail node and its range data, 6 in all.
  CModelInfo::AddSimpleModel(600, "crate");
  // A strip and its data; strips and their data twice under a
  // level-of-detail node with its range data; a switch node; a billboard
  // node; skin data (the ped's body and legs, each clothing part's shape);
  // plain nodes and shapes only.
  const std::pair<const char*, uint32_t> cases[] = {{"demo_box.nif", 2},
                                                    {"demo_tower.nif", 6},
                                                    {"demo_shed.nif", 1},
                                                    {"demo_far_block.nif", 2},
                                                    {"nogo_demo_marker.nif", 1},
                                                    {"demo_lamp.nif", 0},
                                                    {"demo_bin.nif", 0},
                                                    {"demo_board.nif", 0},
                                                    {"px2DSign.nif", 0},
                                                    {"demo_tag_wall.nif", 0},
                                                    {"pxTagSML.nif", 0},
                                                    {"BikeGar.nif", 0},
                                                    {"demo_handball.nif", 0},
                                                    {"demo_ped.nif", 2},
                                                    {"bike.nif", 0},
                                                    {"car.nif", 0},
                                                    {"car_wheel.nif", 0},
                                                    {"Mower.nif", 0},
                                                    {"demo_nerd.nif", 2},
                                                    {"demo_student.nif", 2},
                                                    {"demo_coin.nif", 0},
                                                    {"demo_marbles.nif", 0},
                                                    {"demo_comic.nif", 0},
                                                    {"DM_Head.nif", 1},
                                                    {"DM_Shirt.nif", 1},
                                                    {"DM_BlueShirt.nif", 1},
                                                    {"tanktop.nif", 1},
                                                    {"DM_Pants.nif", 1},
                                                    {"DM_Shoes.nif", 1},
                                                    {"generic.nif", 1}};
  const std::vector<DemoModelFile> files = BuildDemoModelFiles();
  // Stops the test on a mismatch, because the loop below uses one index for both lists and would
  // read past the end of cases. The order has to agree too, as the name check on each pass shows.
  ASSERT_EQ(files.size(), std::size(cases));
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    EXPECT_EQ(files[i].name, cases[i].first);
    // The counter runs on across loads, so a file's own share is the difference between the
    // readings before and after it.
    const uint32_t before = StreamedSceneObjectsLoaded();
    ASSERT_TRUE(ConvertStreamedModel(files[i].bytes.data(), uint32_t(files[i].bytes.size()), 600));
    EXPECT_EQ(StreamedSceneObjectsLoaded() - before, cases[i].second);
    // Every root carries the exporter's text, its model's name and textures
    // the models' dictionary holds.
    NiStream stream;
    // Conversion hands back no scene objects, so the bytes are read again by a stream of the
    // test's own.
    ASSERT_TRUE(stream.LoadFromBuffer(files[i].bytes.data(), uint32_t(files[i].bytes.size())));
    // Object 0 is the scene's root. It must be a node, and it is checked for null before its name
    // is read.
    auto* root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::string(root->GetName()) + ".nif", files[i].name);
    EXPECT_NE(NiDynamicCast<NiStringExtraData>(root->GetExtraData("UserPropBuffer")), nullptr);
    // Textures are counted by class name over everything the stream loaded, however deep in the
    // scene they hang.
    uint32_t textures = 0;
    for (uint32_t k = 0; k < stream.GetLoadedClassCount(); ++k)
      textures += std::strcmp(stream.GetLoadedClass(k)->GetName(), "NiSourceTexture") == 0;
    EXPECT_GT(textures, 0u);
  }
}

TEST_F(ModelSceneTest, TheDescriptionsPathIsTheNameItWasLoadedBy) {
  AnimationProvider provider;
  // The animations have to be built before the records are added: demo_ped has its amModel as soon
  // as AddPedModel returns, and nobody, which matches none, stays null.
  ASSERT_TRUE(BuildDemoAnimations(root_));
  CPedModelInfo* ped = CModelInfo::AddPedModel(10, "demo_ped", false);
  CPedModelInfo* bare = CModelInfo::AddPedModel(11, "nobody", false);
  CModelInfo::AddSimpleModel(12, "bench");
  ASSERT_NE(ped->amModel, nullptr);
  ASSERT_EQ(bare->amModel, nullptr);
  EXPECT_STREQ(provider.ModelDescriptionPath(10), kDemoPedModel);
  EXPECT_EQ(provider.ModelDescriptionPath(11), nullptr);
  EXPECT_EQ(provider.ModelDescriptionPath(12), nullptr);
  EXPECT_EQ(provider.ModelDescriptionPath(13), nullptr);  // no record
  // Numbers on either side of the table must be turned away before any record is looked up.
  EXPECT_EQ(provider.ModelDescriptionPath(-1), nullptr);
  EXPECT_EQ(provider.ModelDescriptionPath(kNumModelInfos), nullptr);
}

// The demo's scenes streamed in through the real providers: the folder of the
// record's description picks the root of the skeleton the clump is built on.
TEST_F(ModelSceneTest, TheDescriptionsFolderPicksTheDemoModelsRoot) {
  AnimationProvider animation;
  ScopedService<AnimationService> animationGuard{&animation};
  ScopedProvider<RenderService, RenderProvider> render;
  // All descriptions are loaded ahead of the records that look for them. The ped and the shirt
  // rely on the demo set, the bike and the bat on the two test models.
  ASSERT_TRUE(BuildDemoAnimations(root_));
  ASSERT_NE(LoadTestModel("models\\vehicles\\bike", {}), nullptr);
  ASSERT_NE(LoadTestModel("models\\objects\\bat", {}), nullptr);
  CModelInfo::AddPedModel(10, "demo_ped", false);
  CModelInfo::AddPedModel(11, "nobody", false);
  CModelInfo::AddVehicleModel(12, "bike", false);
  CModelInfo::AddVehicleModel(13, "car", true);  // cars have no description
  CModelInfo::AddClothModel(14, "DM_Shirt");
  CModelInfo::AddWeaponModel(15, "bat");
  struct Case {
    int32_t model;
    const char* file;
    const char* root;  // the clump frame's name: its skeleton's root node
    const char* name;  // the atomic's: the path's last part
  } cases[] = {
      {10, "demo_ped.nif", kDemoPedSkeletonRoot, "DEMO_PED"},
      // No description: any folder; "Dummy" after "Root" in any case.
      {11, "demo_ped.nif", kDemoPedSkeletonRoot, "NULL"},
      // A vehicle without a "DUMMY" node: its first child.
      {12, "bike.nif", "chassis_dummy", "bike"},
      {13, "car.nif", "car", "NULL"},
      {14, "DM_Shirt.nif", kDemoPedSkeletonRoot, "Clothing"},
      // An object's root is "Root" or "Scene Root", never "Dummy".
      {15, "demo_ped.nif", "demo_ped", "bat"},
  };
  const std::vector<DemoModelFile> files = BuildDemoModelFiles();
  // The same ped file is built under 10, 11 and 15, so only the description can change the root.
  // For "car" and "demo_ped" the expected root is the file's own top node, whose name matches the
  // file's, because no preferred node name was found.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const auto file = std::find_if(files.begin(), files.end(),
                                   [&](const DemoModelFile& f) { return f.name == c.file; });
    ASSERT_NE(file, files.end());
    ASSERT_TRUE(ConvertStreamedModel(file->bytes.data(), uint32_t(file->bytes.size()), c.model));
    // The cast holds because each number in the table was added above as a ped, vehicle, cloth or
    // weapon record, which carry clumps.
    auto* info = static_cast<CClumpModelInfo*>(CModelInfo::GetModelInfo(c.model));
    ASSERT_NE(info->clump, nullptr);
    ASSERT_NE(info->clump->frame, nullptr);
    EXPECT_EQ(info->clump->frame->name, c.root);
    const RwMeshInstance* atomic = RwClumpModel::GetFirstAtomic(info->clump);
    ASSERT_NE(atomic, nullptr);
    EXPECT_EQ(atomic->name, c.name);
  }
}

// Every triangle of a node's geometry, its corners in the order drawn.
void ForEachTriangle(NiAVObject* object, std::vector<std::array<NiPoint3, 3>>& out) {
  // Walks the tree depth first; a node has no triangles of its own, so it returns after its
  // children. Child slots may be empty and are skipped.
  if (auto* node = NiDynamicCast<NiNode>(object)) {
    for (uint16_t i = 0; i < node->GetArrayCount(); ++i)
      if (node->GetAt(i)) ForEachTriangle(node->GetAt(i), out);
    return;
  }
  // Leaves that are not triangle geometry add nothing. Shapes and strips share this base, so both
  // yield plain index triples below.
  auto* geometry = NiDynamicCast<NiTriBasedGeom>(object);
  if (!geometry) return;
  auto* data = static_cast<NiTriBasedGeomData*>(geometry->GetModelData());
  // Corners are taken as stored, without any node's transform, so the test that uses them works in
  // each geometry's own space.
  const NiPoint3* v = data->GetVertices();
  for (uint16_t t = 0; t < data->GetTriangleCount(); ++t) {
    uint16_t a = 0, b = 0, c = 0;
    data->GetTriangleIndices(t, a, b, c);
    out.push_back({v[a], v[b], v[c]});
  }
}

// The game's models face the viewer that sees their corners run clockwise
// (the world's effect culls the other way round): the ground and the
// marker's face (which its billboard turns to the camera) seen from above,
// the tower's and the shed's walls, door and window seen from outside.
TEST_F(ModelSceneTest, TheDemoBuildingsAndMarkerRunClockwiseSeenFromTheirFront) {
  const std::vector<DemoModelFile> files = BuildDemoModelFiles();
  struct Case {
    const char* name;
    bool facesUp;
  };
  for (const Case& m : {Case{"demo_box.nif", true}, Case{"nogo_demo_marker.nif", true},
                        Case{"demo_tower.nif", false}, Case{"demo_shed.nif", false}}) {
    SCOPED_TRACE(m.name);
    const auto file = std::find_if(files.begin(), files.end(),
                                   [&](const DemoModelFile& f) { return f.name == m.name; });
    ASSERT_NE(file, files.end());
    NiStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(file->bytes.data(), uint32_t(file->bytes.size())));
    std::vector<std::array<NiPoint3, 3>> triangles;
    ForEachTriangle(NiDynamicCast<NiAVObject>(stream.GetObjectAt(0)), triangles);
    // Without this a scene with no geometry would pass, since the loop below would check nothing.
    ASSERT_FALSE(triangles.empty());
    for (const auto& [a, b, c] : triangles) {
      // Clockwise seen from the front: the right-handed normal points away
      // from the viewer (down for what faces up, in towards a building's
      // axis for its walls).
      const NiPoint3 normal = (b - a).Cross(c - a);
      const NiPoint3 centre = (a + b + c) * (1.0f / 3.0f);
      // For walls the front is the direction from the vertical axis out to the triangle's centre,
      // with height left out. With the centre at (5, 0, 2) it is (5, 0, 0), and an inward normal
      // of (-1, 0, 0) gives -5, which passes. For the ground, corners (0,0,0), (0,1,0), (1,0,0)
      // run clockwise from above and give the normal (0, 0, -1), so the product is -1.
      const NiPoint3 front = m.facesUp ? NiPoint3(0, 0, 1) : NiPoint3(centre.x, centre.y, 0);
      EXPECT_LT(normal.Dot(front), 0.0f) << centre.x << "," << centre.y << "," << centre.z;
    }
  }
}

TEST_F(ModelSceneTest, SceneFileClumpsHoldOneAtomicAndAMissingFileMakesNothing) {
  // Starting counts, compared again later to show that a failed load leaves no half-built clump or
  // atomic behind.
  const int32_t clumps = RwClumpModel::LiveCount();
  const int32_t atomics = RwMeshInstance::LiveCount();
  EXPECT_EQ(LoadSceneFileClump("Models\\nothing.nif"), nullptr);
  EXPECT_EQ(RwClumpModel::LiveCount(), clumps);
  EXPECT_EQ(RwMeshInstance::LiveCount(), atomics);
  const std::vector<uint8_t> bytes = SceneBytes();
  // Built from an iterator pair, so zero bytes inside the scene are kept. The file is written with
  // a forward slash and loaded with a backslash, so the loader's path handling is covered as well.
  Put("Models/pointer.nif", std::string(bytes.begin(), bytes.end()));
  RwClumpModel* clump = LoadSceneFileClump("Models\\pointer.nif");
  ASSERT_NE(clump, nullptr);
  EXPECT_EQ(clump->atomics.size(), 1u);
  // Extra data first: the atomic draws nothing.
  EXPECT_FALSE(RwClumpModel::GetFirstAtomic(clump)->object);
  ASSERT_NE(clump->frame, nullptr);
  EXPECT_EQ(clump->frame->children.size(), 1u);
  // The caller owns the clump it was given; destroying it must bring the live count back to where
  // it began.
  RwClumpModel::Destroy(clump);
  EXPECT_EQ(RwClumpModel::LiveCount(), clumps);
}

// A scene whose first object is geometry: the atomic draws it.
TEST_F(ModelSceneTest, ASceneFileClumpsAtomicHoldsItsGeometry) {
  const std::vector<uint8_t> bytes = DemoPointerBytes();
  Put("Models/pointer.nif", std::string(bytes.begin(), bytes.end()));
  RwClumpModel* clump = LoadSceneFileClump("Models\\pointer.nif");
  ASSERT_NE(clump, nullptr);
  const RwMeshInstance* atomic = RwClumpModel::GetFirstAtomic(clump);
  // Both pointers are asserted together because the next line calls through object.
  ASSERT_TRUE(atomic && atomic->object);
  EXPECT_TRUE(atomic->object->IsKindOf(&NiTriShape::ms_RTTI));
  RwClumpModel::Destroy(clump);
}

}  // namespace

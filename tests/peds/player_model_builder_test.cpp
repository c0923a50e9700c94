/*
 * Checks how the player's model is put together from worn clothing: which part and tattoo keys the
 * wardrobe gives, how the parts are fitted to a live skeleton, and how the torso's textures are
 * painted. The plain tests go from a CClothingInventory to name hashes. PlayerModelFitTest loads
 * demo models, assembles parts, dresses an instance and compares skinned vertices before and
 * after. PlayerTexturePaintTest fills the texture store by hand, gathers textures into a palette
 * and reads which of them gave way to composites.
 */
#include "peds/player_model_builder.h"

#include <gtest/gtest.h>

#include "services/story_service.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "acttree/nodes/butes_tree.h"
#include "app/core/name_hash.h"
#include "engine/animation/ni_animation_library.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_value_extra_data.h"
#include "peds/clothing_inventory.h"
#include "peds/clothing_manager.h"
#include "peds/ped.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "render/im2d.h"
#include "render/model_builder.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"
#include "render/objects/am_hierarchy.h"
#include "render/objects/rw_objects.h"
#include "render/render_provider.h"
#include "render/renderer_frame.h"
#include "render/screen_device.h"
#include "render/texture_composite.h"
#include "render/zelko_main.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "tests/support/engine_scope.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/demo_models.h"
#include "world/entities/pools.h"

namespace {

// Parts and tattoos are known by the hash of their name, so the tests can state them as names.
HashID K(const char* name) { return ComputeNameHash(name); }

CClothingItem Piece(const char* name, uint8_t slot, uint8_t flags = 0) {
  CClothingItem item;
  item.Set(name, slot, 0, 0, flags);
  return item;
}

// A full outfit for the plain cases: the short sleeve lets the wrists show, and the right wrist
// wears a piece called none, which must give key 0 and not the hash of that word.
CClothingInventory Dressed() {
  CClothingInventory w;
  w.worn[kClothingHead] = Piece("cap", kClothingHead);
  w.worn[kClothingTorso] = Piece("tee", kClothingTorso, kClothingShortSleeve);
  w.worn[kClothingLeftWrist] = Piece("watch", kClothingLeftWrist);
  w.worn[kClothingRightWrist] = Piece("none", kClothingRightWrist);
  w.worn[kClothingLegs] = Piece("jeans", kClothingLegs);
  w.worn[kClothingFeet] = Piece("boots", kClothingFeet);
  return w;
}

TEST(PlayerModelBuilder, EachWornPieceNamesItsPartAndNoneLeavesItOut) {
  HashID keys[6];
  ChoosePlayerModelParts(Dressed(), false, keys);
  EXPECT_EQ(keys[kClothingHead], K("cap"));
  EXPECT_EQ(keys[kClothingTorso], K("tee"));
  EXPECT_EQ(keys[kClothingLeftWrist], K("watch"));
  EXPECT_EQ(keys[kClothingRightWrist], 0u);
  EXPECT_EQ(keys[kClothingLegs], K("jeans"));
  EXPECT_EQ(keys[kClothingFeet], K("boots"));
}

TEST(PlayerModelBuilder, ALongSleevedPieceRemovesBothWrists) {
  CClothingInventory w = Dressed();
  // The watch is still worn, but the sleeve flag on the torso overrules it.
  w.worn[kClothingTorso] = Piece("jumper", kClothingTorso, kClothingLongSleeve);
  HashID keys[6];
  ChoosePlayerModelParts(w, false, keys);
  EXPECT_EQ(keys[kClothingTorso], K("jumper"));
  EXPECT_EQ(keys[kClothingLeftWrist], 0u);
  EXPECT_EQ(keys[kClothingRightWrist], 0u);
}

TEST(PlayerModelBuilder, AHairHeadShowsTheWornHairAndACutsceneTakesTheCutsceneModels) {
  CClothingInventory w = Dressed();
  // A head piece named hair gives way to the item in w.hair, so the key is mohawk's. In a cutscene
  // the prefix goes on after that choice, which gives CS_mohawk and not CS_hair.
  w.worn[kClothingHead] = Piece("hair", kClothingHead);
  w.hair = Piece("mohawk", kClothingHead);
  HashID keys[6];
  ChoosePlayerModelParts(w, false, keys);
  EXPECT_EQ(keys[kClothingHead], K("mohawk"));
  ChoosePlayerModelParts(w, true, keys);
  EXPECT_EQ(keys[kClothingHead], K("CS_mohawk"));
  EXPECT_EQ(keys[kClothingTorso], K("CS_tee"));
  EXPECT_EQ(keys[kClothingLegs], K("CS_jeans"));
}

TEST(PlayerModelBuilder, AnEmptySlotGivesNoPart) {
  HashID keys[6];
  ChoosePlayerModelParts(CClothingInventory{}, false, keys);
  for (HashID k : keys) EXPECT_EQ(k, 0u);
}

TEST(PlayerModelBuilder, TattoosAreTakenInWardrobeOrder) {
  CClothingInventory w;
  w.tattoos[0].nameKey = K("skull");
  w.tattoos[1].nameKey = K("rose");
  // The count bounds the list: two keys come back although keys has room for 40.
  w.tattooCount = 2;
  HashID keys[40];
  ASSERT_EQ(ChoosePlayerTattoos(w, keys), 2);
  EXPECT_EQ(keys[0], K("skull"));
  EXPECT_EQ(keys[1], K("rose"));
}

// The role is the letter between the underscore and the extension, in either case: d gives 0, n
// gives 1 and s gives 2. The name tee_d has the letter but no extension, so it gives -1, as do an
// unknown letter and a null name.
TEST(PlayerModelBuilder, ATexturesRoleComesFromItsFileName) {
  const struct {
    const char* name;
    int32_t role;
  } cases[] = {{"tee_d.dds", 0}, {"TEE_D.DDS", 0}, {"tee_n.dds", 1},
               {"tee_N.tga", 1}, {"tee_s.dds", 2}, {"tee_S.dds", 2},
               {"tee.dds", -1},  {"tee_d", -1},    {"tee_x.dds", -1}};
  for (const auto& c : cases) EXPECT_EQ(ModelBuilder::TextureRole(c.name), c.role) << c.name;
  EXPECT_EQ(ModelBuilder::TextureRole(nullptr), -1);
}

// ResetPlayerModelBuilds puts the build counter back to zero, so a test can read PlayerModelBuilds
// as its own count. The pools have to be up before a CPed is made, and they close after the test
// body, when its local peds are gone.
class PlayerModelBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    ResetButesTree();
    ResetPlayerModelBuilds();
  }
  void TearDown() override { CPools::ShutDown(); }
  ScopedService<AIService> noAi_;
  ScopedService<PedService> noPeds_;
};

TEST_F(PlayerModelBuildTest, NothingIsBuiltForAnEntityWithoutAPedModel) {
  CClothingManager catalogue;
  EXPECT_FALSE(catalogue.BuildPedModel(nullptr));
  // Made with model -1, the ped exists but has nothing to build from, and the refusal must not
  // count as a build.
  std::unique_ptr<CPed> ped(new CPed(-1, kPedCreatedAmbient));
  EXPECT_FALSE(catalogue.BuildPedModel(ped.get()));
  EXPECT_EQ(PlayerModelBuilds(), 0);
}

// The demo's ped body and its clothing parts, loaded as streaming loads
// them: the body as a model of no known folder (the clump on the "Dummy"
// node, its atomic on the hips' frame) for a live ped's instance, each part
// as a clothing model (its skeleton from its own "Dummy" node) whose first
// atomic's object the builder takes.
class PlayerModelFitTest : public EngineTest {
 protected:
  static constexpr int32_t kNoDictionary = 112199;

  void SetUp() override {
    EngineTest::SetUp();
    for (DemoModelFile& file : BuildDemoModelFiles()) files_.push_back(std::move(file));
  }
  // The clumps are destroyed while the engine is still up, and the sync settles dirty frames
  // before the engine shuts down.
  void TearDown() override {
    for (RwClumpModel* c : clumps_) RwClumpModel::Destroy(c);
    clumps_.clear();
    RwTransformFrame::SyncDirtyFrames();
    EngineTest::TearDown();
  }
  // Finds the demo file by name plus .nif, reads it from memory and builds a clump from the
  // stream's first object. The fixture destroys the result through clumps_, so callers must not.
  // An unknown name, a failed read or a failed build gives null.
  RwClumpModel* Load(const std::string& name, int32_t kind) {
    for (const DemoModelFile& file : files_) {
      if (file.name != name + ".nif") continue;
      NiStream stream;
      if (!stream.LoadFromBuffer(file.bytes.data(), uint32_t(file.bytes.size()))) return nullptr;
      auto* root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
      RwClumpModel* clump = BuildClumpFromModel(root, kNoDictionary, kind, name.c_str());
      if (clump) clumps_.push_back(clump);
      return clump;
    }
    return nullptr;
  }
  // The clump behind the object stays in clumps_ until TearDown, so a part remains usable after
  // this returns. A failed load gives null, which the caller can assert on.
  NiAVObject* Part(const std::string& name) {
    RwClumpModel* clump = Load(name, kModelKindClothing);
    RwMeshInstance* atomic = clump ? RwClumpModel::GetFirstAtomic(clump) : nullptr;
    return atomic ? static_cast<NiAVObject*>(atomic->object) : nullptr;
  }
  // Puts a clump made by a test under the fixture's cleanup. Null passes through unrecorded, so
  // the caller's own check still sees it.
  RwClumpModel* Keep(RwClumpModel* clump) {
    if (clump) clumps_.push_back(clump);
    return clump;
  }
  // Draws nothing, but places the instance's objects as the entity pass
  // does before a clump is drawn.
  static void Place(RwClumpModel* instance, const RwTransform& at) {
    // The order matters: the matrix is written, the frame is marked so that the sync carries the
    // new place on, the skeleton is applied, and then the objects are placed. The final Update
    // refreshes the world transforms of the engine objects, which Drawn reads; without it they
    // could still show the earlier place.
    RwTransformFrame::GetMatrix(instance->frame) = at;
    RwTransformFrame::MarkDirty(instance->frame);
    RwTransformFrame::SyncDirtyFrames();
    ApplySkeletonToClump(instance);
    RwClumpModel::PlaceObjects(instance);
    for (RwMeshInstance* atomic : instance->atomics) atomic->object->Update(0.0f, true);
  }
  // Every skinned vertex where the renderer's bone palette puts it: the
  // geometry's world into skin space, then each bone's world after its
  // skin-to-bone transform, weighted.
  static void Drawn(NiAVObject* object, std::vector<NiPoint3>& out) {
    // Nodes are walked depth first, so nested shapes are found too. Whatever is neither a node nor
    // a skinned geometry with data adds no points.
    if (auto* node = NiDynamicCast<NiNode>(object)) {
      for (uint32_t i = 0; i < node->GetArrayCount(); ++i) Drawn(node->GetAt(i), out);
      return;
    }
    auto* geometry = NiDynamicCast<NiGeometry>(object);
    NiSkinInstance* skin = geometry ? geometry->GetSkinInstance() : nullptr;
    if (!skin || !skin->GetSkinData() || !geometry->GetModelData()) return;
    const NiSkinData* data = skin->GetSkinData();
    // This part is the same for each bone and is worked out once. It takes a world point back
    // through the skin's root parent into skin space and then out by the geometry's own world, so
    // a shape hung on a wrong frame, or a skin with a wrong root, shows up as moved vertices.
    NiTransform rootInverse;
    skin->GetRootParent()->GetWorldTransform().Invert(rootInverse);
    const NiTransform all =
        geometry->GetWorldTransform() * (data->GetRootParentToSkin() * rootInverse);
    const NiGeometryData* mesh = geometry->GetModelData();
    // The sums start at zero because each bone adds its share. A vertex weighted 0.25 to a bone
    // that puts it at x = 4 and 0.75 to one that puts it at x = 8 ends at 1 + 6 = 7.
    std::vector<NiPoint3> placed(mesh->GetVertexCount(), NiPoint3(0, 0, 0));
    for (uint32_t b = 0; b < data->GetBoneCount(); ++b) {
      const NiTransform bone =
          all * (skin->GetBone(b)->GetWorldTransform() * data->GetBone(b).m_kSkinToBone);
      for (const NiSkinData::BoneVertData& w : data->GetBone(b).m_kWeights)
        placed[w.m_usVert] += (bone * mesh->GetVertices()[w.m_usVert]) * w.m_fWeight;
    }
    out.insert(out.end(), placed.begin(), placed.end());
  }
  static std::vector<NiPoint3> Drawn(RwClumpModel* instance) {
    std::vector<NiPoint3> out;
    for (RwMeshInstance* atomic : instance->atomics) Drawn(atomic->object, out);
    // Sorting by x, then y, then z makes two lists comparable whatever the order of atomics and
    // shapes, which dressing is free to change.
    std::sort(out.begin(), out.end(), [](const NiPoint3& a, const NiPoint3& b) {
      return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
    });
    return out;
  }
  // Off the standing place: turned a quarter and moved well away.
  static RwTransform Standing() {
    RwTransform at;
    // Both the turn and the move differ from a default frame, so a part that misses the instance's
    // frame would land elsewhere and fail the comparison.
    at.rotation[0][0] = at.rotation[1][1] = 0.0f;
    at.rotation[0][1] = -1.0f;
    at.rotation[1][0] = 1.0f;
    at.translation = CVector(12.0f, -30.0f, 4.5f);
    return at;
  }
  // The skeleton the ped's animation puts on its instance: the joints only,
  // without the model's own root.
  static void AnimatedSkeleton(RwClumpModel* instance) {
    // The number of names has to match the count given to Create and the loop below. A joint's
    // place in this list is its index in the live skeleton: Dummy is 0, Hips 1 and Head 8.
    static constexpr const char* kJoints[] = {"Dummy", "Hips",    "RightLeg", "LeftLeg", "Spine",
                                              "Right", "LeftArm", "Neck",     "Head"};
    rw::AM_Hierarchy* hierarchy =
        rw::AM_Hierarchy::Create(9, nullptr, nullptr, kBuiltHierarchyFlags, kStandardKeySize);
    for (int32_t i = 0; i < 9; ++i) hierarchy->nodes[i].name = kJoints[i];
    // The frame is reached through the old hierarchy, so it is read before that hierarchy is
    // detached.
    RwTransformFrame* frame = RwClumpModel::FindHierarchy(instance)->parentFrame;
    RwTransformFrame::DetachHierarchy(frame);
    RwTransformFrame::SetHierarchy(frame, hierarchy);
  }
  std::vector<DemoModelFile> files_;
  std::vector<RwClumpModel*> clumps_;
  ScopedProvider<RenderService, RenderProvider> render_;
};

TEST_F(PlayerModelFitTest, TheDressedPlayersPartsLandWhereTheOldBodysShapesWere) {
  RwClumpModel* body = Load("demo_ped", kModelKindOther);
  ASSERT_NE(body, nullptr);
  RwClumpModel* instance = Keep(RwClumpModel::Clone(body));
  AnimatedSkeleton(instance);
  Place(instance, Standing());
  // Taken before dressing, which changes the instance's atomics; these points are the reference
  // for both later comparisons.
  const std::vector<NiPoint3> before = Drawn(instance);
  ASSERT_FALSE(before.empty());

  // The shirt and the trousers are the body's two shapes, each its own part.
  NiAVObjectPtr parts[6];
  // The slots left null stand for parts not worn, so two filled slots must give two atomics.
  parts[kClothingTorso] = Part("DM_Shirt");
  parts[kClothingLegs] = Part("DM_Pants");
  ASSERT_TRUE(parts[kClothingTorso] && parts[kClothingLegs]);
  RwClumpModel* built = Keep(ModelBuilder::AssembleModel(body, parts));
  ASSERT_NE(built, nullptr);
  ModelBuilder::DressInstance(instance, built);
  ASSERT_EQ(instance->atomics.size(), 2u);
  // The new atomics have not been placed yet, so the same standing place is applied again before
  // measuring.
  Place(instance, Standing());
  const auto same = [&before](const std::vector<NiPoint3>& after) {
    // A failed ASSERT_EQ leaves just this lambda, which is enough to keep the loop from reading
    // past the shorter list; the test itself goes on.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      EXPECT_NEAR(after[i].x, before[i].x, 1e-4f) << i;
      EXPECT_NEAR(after[i].y, before[i].y, 1e-4f) << i;
      EXPECT_NEAR(after[i].z, before[i].z, 1e-4f) << i;
    }
  };
  same(Drawn(instance));

  // Dressed again, as a later build does: the parts' frame is reused.
  const int32_t frames = RwTransformFrame::LiveCount();
  ModelBuilder::DressInstance(instance, built);
  EXPECT_EQ(RwTransformFrame::LiveCount(), frames);
  Place(instance, Standing());
  same(Drawn(instance));
}

TEST_F(PlayerModelFitTest, APartsBonesAreMappedToTheLiveSkeletonsJointsByName) {
  RwClumpModel* body = Load("demo_ped", kModelKindOther);
  ASSERT_NE(body, nullptr);
  RwClumpModel* instance = Keep(RwClumpModel::Clone(body));
  AnimatedSkeleton(instance);
  NiAVObjectPtr parts[6];
  parts[kClothingHead] = Part("DM_Head");
  parts[kClothingLegs] = Part("DM_Pants");
  RwClumpModel* built = Keep(ModelBuilder::AssembleModel(body, parts));
  ASSERT_NE(built, nullptr);
  ModelBuilder::DressInstance(instance, built);
  // The live skeleton leaves out the model's root, so an index from the part's own skeleton need
  // not fit it; hence the joints are compared by name.
  const rw::AM_Hierarchy* live = RwClumpModel::FindHierarchy(instance);
  int32_t checked = 0;
  for (RwMeshInstance* atomic : instance->atomics) {
    std::vector<NiGeometry*> shapes;
    auto* node = NiDynamicCast<NiNode>(static_cast<NiAVObject*>(atomic->object));
    ASSERT_NE(node, nullptr);
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
      if (auto* g = NiDynamicCast<NiGeometry>(node->GetAt(i))) shapes.push_back(g);
    for (NiGeometry* g : shapes) {
      // Holds one live joint index for each bone of the skin, in the skin's order. A bone named
      // Head, for instance, must carry 8.
      auto* map = NiDynamicCast<NiIntegersExtraData>(g->GetExtraData("BoneIdx"));
      ASSERT_NE(map, nullptr);
      NiSkinInstance* skin = g->GetSkinInstance();
      ASSERT_EQ(map->GetSize(), skin->GetBoneCount());
      for (uint32_t b = 0; b < skin->GetBoneCount(); ++b, ++checked) {
        const int32_t joint = map->GetArray()[b];
        ASSERT_GE(joint, 0);
        ASSERT_LT(joint, live->nodeCount);
        EXPECT_STREQ(static_cast<const char*>(live->nodes[joint].name),
                     static_cast<const char*>(skin->GetBone(b)->GetName()));
      }
    }
  }
  // Guards against loops that ran over nothing and so passed.
  EXPECT_EQ(checked, 3) << "the head's one bone and the legs' two";
}

}  // namespace

// The skin, tattoo and torso painting over the recording device: the
// dictionaries are loaded slots of the texture store, so nothing streams.
class PlayerTexturePaintTest : public EngineTest {
 protected:
  // The order of steps counts: the texture store is opened before the dictionaries are added, and
  // the back end is chosen and the size set before the renderer is created. The display of 64 by
  // 48 is what later gives composites 256 wide.
  void SetUp() override {
    EngineTest::SetUp();
    NiAnimationLibraryInit();
    InstallScreenDeviceSystem();
    ResetIm2D();
    CTxdStore::Init();
    app_ = std::make_unique<ZelkoMain>();
    SelectScreenBackEnd(ScreenBackEnd::kRecording);
    app_->width = 64;
    app_->height = 48;
    ASSERT_TRUE(app_->CreateRenderer());
    app_->GetRenderer()->SetDefaultMaterial(nullptr);
    Dictionary("tanktop", {"tanktop_d.tga", "tanktop_n.tga", "tanktop_s.tga"});
    Dictionary("tee", {"tee_s.tga", "tee_d.tga", "tee_n.tga"});
    Dictionary("skull", {"skull.tga"});
    Dictionary("rose", {"rose.tga"});
    palette_ = TexDictionary::Create();
  }
  // The palette and the composites go first, since they hold textures; the store follows, and the
  // application with its renderer ends after them.
  void TearDown() override {
    TexDictionary::Destroy(palette_);
    ReleaseCompositeTextures();
    CTxdStore::Shutdown();
    app_->Terminate();
    app_.reset();
    ResetIm2D();
    ResetRendererFrameState();
    ResetRenderStatesState();
    ResetScreenDevice();
    NiDX9Renderer::SetSystemLoader(nullptr);
    NiAnimationLibraryShutdown();
    EngineTest::TearDown();
  }
  // Makes a loaded dictionary of 4 by 4 textures whose pixels do not matter to the tests. The
  // names do, because a texture's role is told from its file name and the tests read the palette
  // back by name, so both are set.
  static void Dictionary(const char* name, std::initializer_list<const char*> files) {
    const int slot = CTxdStore::FindOrAddSlot(name);
    ASSERT_GE(slot, 0);
    CTxdStore::CreateEmptyDictionary(slot);
    for (const char* file : files) {
      NiPointer<NiPixelData> pixels = new NiPixelData(4, 4, NiPixelFormat::RGBA32);
      NiSourceTexture* t = NiSourceTexture::Create(pixels);
      t->SetName(file);
      t->SetFilename(file);
      CTxdStore::GetDictionary(slot)->Add(t);
    }
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < palette_->GetCount(); ++i)
      out.emplace_back(palette_->GetAt(i)->GetName() ? palette_->GetAt(i)->GetName() : "");
    return out;
  }
  // Gathers for a torso and tattoos alone; the other part keys stay 0, which means no part. It
  // passes on what GatherTextures returns, and the textures end up in palette_.
  bool Gather(const char* torso, std::initializer_list<const char*> tattooNames) {
    HashID parts[6] = {};
    parts[kClothingTorso] = K(torso);
    HashID tattoos[40] = {};
    int32_t n = 0;
    for (const char* t : tattooNames) tattoos[n++] = K(t);
    return ModelBuilder::GatherTextures(palette_, parts, tattoos, n);
  }
  std::unique_ptr<ZelkoMain> app_;
  RenderProvider render_;
  ScopedService<RenderService> renderGuard_{&render_};
  TexDictionary* palette_ = nullptr;
};

using NameList = std::vector<std::string>;

TEST_F(PlayerTexturePaintTest, TheTanktopWithoutTattoosKeepsItsOwnTextures) {
  // False means that nothing had to be painted, so the palette keeps the dictionary's own textures
  // in their order.
  EXPECT_FALSE(Gather("tanktop", {}));
  EXPECT_EQ(Names(), (NameList{"tanktop_d.tga", "tanktop_n.tga", "tanktop_s.tga"}));
  EXPECT_EQ(TorsoComposite(0), nullptr);
  EXPECT_EQ(CompositeScratchTexture(), nullptr) << "no pass ran";
}

TEST_F(PlayerTexturePaintTest, AnotherTorsoIsPaintedOverTheSkinInEachRole) {
  EXPECT_TRUE(Gather("tee", {}));
  // The tee's files were added in the order s, d, n, yet the composites stand at 0, 1 and 2 by
  // role, which is why the loop can use the role as a palette index.
  EXPECT_EQ(Names(), (NameList{"TORSOTORSOTORSO0", "TORSOTORSOTORSO1", "TORSOTORSOTORSO2"}))
      << "the torso's and the skin's textures gave way to the composites";
  for (int32_t role = 0; role < 3; ++role) {
    ASSERT_NE(TorsoComposite(role), nullptr) << role;
    EXPECT_EQ(palette_->GetAt(uint32_t(role)), TorsoComposite(role)) << role;
    EXPECT_EQ(TorsoComposite(role)->GetWidth(), 256u) << "a display under 512 pixels";
  }
}

TEST_F(PlayerTexturePaintTest, TattoosArePaintedOneOverTheOtherIntoTheSkin) {
  // Tattoos go into the diffuse role alone, so the normal and gloss textures stay the tanktop's.
  EXPECT_TRUE(Gather("tanktop", {"skull", "rose"}));
  // The first made the composite; the second painted over it in place.
  EXPECT_EQ(Names(), (NameList{"TORSOTORSOTORSO0", "tanktop_n.tga", "tanktop_s.tga"}));
  EXPECT_EQ(palette_->GetAt(0), TorsoComposite(0));
  EXPECT_EQ(TorsoComposite(1), nullptr);
  EXPECT_EQ(TorsoComposite(2), nullptr);
}

TEST_F(PlayerTexturePaintTest, ATattooThatDoesNotLoadStopsThePainting) {
  // True comes back although no composite was made, so the return value is no proof of one;
  // TorsoComposite has to be asked. The missing first tattoo also keeps rose from being painted.
  EXPECT_TRUE(Gather("tanktop", {"nosuch", "rose"}));
  EXPECT_EQ(Names(), (NameList{"tanktop_d.tga", "tanktop_n.tga", "tanktop_s.tga"}));
  EXPECT_EQ(TorsoComposite(0), nullptr);
}

TEST_F(PlayerTexturePaintTest, TheTorsoGeometryShowsTheCompositesItsPaletteHolds) {
  ASSERT_TRUE(Gather("tanktop", {"skull"}));
  NiPointer<NiNode> torso = new NiNode;
  NiPointer<NiNode> dressed = new NiNode;
  auto* texturing = new NiTexturingProperty;
  // Index 1 holds the tanktop's normal texture, which differs from the composite at 0, so a
  // replaced base map can be told from an untouched one.
  NiTexture* own = palette_->GetAt(1);
  texturing->SetBaseMap(new NiTexturingProperty::Map(own, 0));
  dressed->AddProperty(texturing);
  torso->AttachChild(dressed);
  torso->AttachChild(new NiNode);  // no texturing: left alone
  ModelBuilder::GiveTorsoComposites(torso, palette_);
  EXPECT_EQ(texturing->GetBaseTexture(), TorsoComposite(0));
  // Only the diffuse composite exists: no normal or gloss map is made.
  EXPECT_EQ(texturing->GetMap(NiTexturingProperty::NORMAL_INDEX), nullptr);
  EXPECT_EQ(texturing->GetMap(NiTexturingProperty::GLOSS_INDEX), nullptr);

  // With the tee all three composites exist, so the same geometry now gains the normal and gloss
  // maps it lacked.
  ASSERT_TRUE(Gather("tee", {}));
  ModelBuilder::GiveTorsoComposites(torso, palette_);
  ASSERT_NE(texturing->GetMap(NiTexturingProperty::NORMAL_INDEX), nullptr);
  EXPECT_EQ(texturing->GetMap(NiTexturingProperty::NORMAL_INDEX)->GetTexture(), TorsoComposite(1));
  ASSERT_NE(texturing->GetMap(NiTexturingProperty::GLOSS_INDEX), nullptr);
  EXPECT_EQ(texturing->GetMap(NiTexturingProperty::GLOSS_INDEX)->GetTexture(), TorsoComposite(2));
}

struct CutsceneDouble : StoryService {
  CEntity* CutscenePlayerObject() override { return object; }
  // Null until a test sets it, so by default there is no player object to repaint.
  CEntity* object = nullptr;
};

TEST_F(PlayerTexturePaintTest, TheCutscenePlayersTorsoIsRepaintedFromItsCutscenePiece) {
  Dictionary("CS_tee", {"cs_tee_d.tga"});
  CPools::Initialise();
  {
    // The inner scope ends the ped and these guards before the pools are shut down.
    ScopedService<AIService> noAi;
    ScopedService<PedService> noPeds;
    CClothingInventory& wardrobe = CClothingInventory::Get();
    // The wardrobe is one shared object, so it is copied here and put back at the end; otherwise
    // later tests would find the tee worn.
    const CClothingInventory kept = wardrobe;
    wardrobe.worn[kClothingTorso] = Piece("tee", kClothingTorso);
    std::unique_ptr<CPed> double_(new CPed(-1, kPedCreatedAmbient));
    RwClumpModel* clump = RwClumpModel::Create();
    RwMeshInstance* atomic = RwClumpModel::CreateAtomic(clump, RwBaseObject::GetFrame(clump));
    NiPointer<NiNode> part = new NiNode;
    NiPointer<NiNode> shirt = new NiNode;
    shirt->SetName("Player_Torso");
    auto* texturing = new NiTexturingProperty;
    shirt->AddProperty(texturing);
    part->AttachChild(shirt);
    RwMeshInstance::SetObject(atomic, part);
    CClothingManager catalogue;
    EXPECT_FALSE(catalogue.BuildCutscenePlayerModel(double_.get())) << "no model, nothing painted";
    double_->rwObject = clump;
    // The tee is worn, but its cutscene name CS_tee is what gets loaded. That dictionary holds a
    // single diffuse file, so role 0 is painted and role 1 has nothing to paint.
    EXPECT_TRUE(catalogue.BuildCutscenePlayerModel(double_.get()));
    EXPECT_EQ(texturing->GetBaseTexture(), TorsoComposite(0))
        << "the cutscene piece painted over the skin";
    ASSERT_NE(TorsoComposite(0), nullptr);
    EXPECT_EQ(TorsoComposite(1), nullptr) << "the cutscene piece has no normal map; the tee has";
    EXPECT_EQ(clump->atomics.size(), 1u) << "the geometry is kept";
    // The display's change asks through the cutscene's player object.
    EXPECT_FALSE(RepaintCutscenePlayerNow()) << "no cutscene loading";
    {
      CutsceneDouble story;
      story.object = double_.get();
      ScopedService<StoryService> storyGuard(&story);
      EXPECT_TRUE(RepaintCutscenePlayerNow());
      EXPECT_EQ(GetClothingManager(), nullptr) << "the catalogue was started for the call only";
    }
    // The test destroys the clump itself, so the ped lets go of it first and its destructor, run
    // by the reset below, does not meet a dead pointer.
    double_->rwObject = nullptr;
    RwClumpModel::Destroy(clump);
    double_.reset();
    wardrobe = kept;
  }
  CPools::ShutDown();
}

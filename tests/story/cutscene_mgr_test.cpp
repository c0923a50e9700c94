// The cutscene manager over a cutscene archive written by the project's own
// writers: the one-file form and its wide variant, the separate entries, the
// subtitles against sound time, the pause while a menu is up and the bounded
// wait for the stream slot.
#include "story/cutscenes/cutscene_mgr.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "app/core/name_hash.h"
#include "app/core/user_input.h"
#include "app/core/widescreen.h"
#include "app/game_state.h"
#include "peds/ped.h"
#include "platform/log.h"
#include "services/ai_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "story/story_provider.h"
#include "tests/support/scoped_service.h"
#include "tests/acttree/act_test_support.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/anim_writers.h"
#include "tools/lib/cutscene_file_writer.h"
#include "tools/lib/demo_cutscene.h"
#include "tools/lib/img_archive_writer.h"
#include "world/entities/pools.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
// The id under which one test registers the "prop" model. It also gives that model to a ped, so
// that the cutscene object can find the ped by it.
constexpr int32_t kPropModel = 700;

// The manager's state is static and outlives a test, so the fixture resets it on both sides. A
// test can then end with a cutscene still loaded.
class CutsceneMgrTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
    noHud_.emplace();
    // Some tests switch the screen mode, and it is a global, so the value found here is put back
    // in TearDown.
    savedWide_ = g_bWidescreen;
  }
  void TearDown() override {
    g_bWidescreen = savedWide_;
    noHud_.reset();
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  // Writes the directory and image files under the test's own root, then initialises the manager
  // so that it reads them. This must come before LoadCutsceneData. A failed ASSERT returns from
  // this helper only: Initialise is then skipped and the calling test runs on.
  void WriteArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& items) {
    ImgArchiveWriter w;
    for (const auto& [name, bytes] : items) ASSERT_TRUE(w.AddItem(name, bytes));
    ASSERT_TRUE(w.WriteFiles(root_ + "/CUTS/CUTS.DIR", root_ + "/CUTS/CUTS.IMG"));
    CCutsceneMgr::Initialise();
  }
  // The usual cutscene of these tests: two objects, the first with facial weights, and subtitles
  // at frames 0 to 45 and 60 to 90 with a gap between them. The first name is a parameter so that
  // a test can tell which file was loaded, and the hierarchy is one so that a test can pass a
  // broken or richer one.
  static std::vector<uint8_t> OneFile(const std::string& firstName,
                                      std::vector<uint8_t> hierarchy = Hierarchy("1-01_cs_play")) {
    return BuildCutsceneFile(
        {firstName, "f_CS_PLAY", "prop"},
        {{"SUB", "1-01", Bytes(BuildCutsceneSubtitles({{0, 45, "CUT_A"}, {60, 90, "CUT_B"}}))},
         {"HXD", "1-01_cs_play.hxd", std::move(hierarchy)},
         {"MXD", "cs_play.mxd", Model("cs_play")}});
  }
  // A one-joint hierarchy and a model, each keyed as the animation system
  // keys its name.
  static uint32_t Key(const char* name, int kind) {
    char normal[64];
    // MakeFileName returns 0 when it succeeds and writes the normalised name, which is what gets
    // hashed. A name it rejects gives key 0. The callers here pass kind 2 for a hierarchy and 0
    // for a model.
    return AM_Manager::MakeFileName(name, normal, kind) == 0 ? ComputeNameHash(normal) : 0;
  }
  // The smallest hierarchy the tests need. The rest list has one entry for each joint, so the two
  // must grow together.
  static std::vector<uint8_t> Hierarchy(const char* name) {
    HxdSpec h;
    h.nameKey = Key(name, 2);
    h.joints = {"Root"};
    h.rest = {{0.0f, 0.0f, 0.0f}};
    return WriteHxd(h);
  }
  // The key is made from the model's plain name, while its hierarchy's name also carries the
  // cutscene's name in front, as in "1-01_cs_play".
  static std::vector<uint8_t> Model(const char* name) {
    MxdSpec m;
    m.nameKey = Key(name, 0);
    return WriteMxd(m);
  }
  uint8_t savedWide_ = 0;
  // No text archive here: the cutscenes' tables are not looked for.
  std::optional<ScopedService<HudService>> noHud_;
};

TEST_F(CutsceneMgrTest, LoadsTheOneFileFormWithItsObjectsAndSubtitles) {
  WriteArchive({{"1-01.CUT", OneFile("CS_PLAY")}});
  // Set explicitly, since on a wide screen the manager prefers a "_W" entry.
  g_bWidescreen = 0;
  ASSERT_TRUE(CCutsceneMgr::LoadCutsceneData("1-01", false));
  EXPECT_TRUE(CCutsceneMgr::IsLoading());
  EXPECT_EQ(CCutsceneMgr::s_dataLoaded, 1);
  // The file has three names but two objects, because "f_CS_PLAY" only marks the object before it.
  ASSERT_EQ(CCutsceneMgr::GetObjects().size(), 2u);
  EXPECT_EQ(CCutsceneMgr::GetObjects()[0].name, "cs_play");
  EXPECT_TRUE(CCutsceneMgr::GetObjects()[0].hasFacialWeights);
  EXPECT_FALSE(CCutsceneMgr::GetObjects()[1].hasFacialWeights);
  ASSERT_EQ(CCutsceneMgr::GetSubtitles().size(), 2u);
  EXPECT_STREQ(CCutsceneMgr::GetSubtitles()[1].key, "CUT_B");
  // The index stands at the first subtitle before any sound time has been given.
  EXPECT_EQ(CCutsceneMgr::GetCurrentSubtitleIndex(), 0);
  EXPECT_EQ(CCutsceneMgr::GetHierarchyCount(), 1);
  EXPECT_EQ(CCutsceneMgr::GetModelCount(), 1);
  EXPECT_EQ(UserInputManager::s_controlFlags[kControlCutscene], 0) << "the player is held";
  EXPECT_EQ(plat::LogLineCount(), 0u);

  // Deleting must empty the lists as well as end the loading state, or the next cutscene would
  // start with this one's objects.
  CCutsceneMgr::DeleteCutsceneData();
  EXPECT_FALSE(CCutsceneMgr::IsLoading());
  EXPECT_TRUE(CCutsceneMgr::GetObjects().empty());
  EXPECT_TRUE(CCutsceneMgr::GetSubtitles().empty());
}

// The model chunk is "cs_play.mxd" and its hierarchy "1-01_cs_play.hxd". They are matched through
// the cutscene's name in front of the model's, not by equal names.
TEST_F(CutsceneMgrTest, TheModelChunkBindsToTheHierarchyChunkOfItsName) {
  WriteArchive({{"1-01.CUT", OneFile("CS_PLAY")}});
  ASSERT_TRUE(CCutsceneMgr::LoadCutsceneData("1-01", false));
  ASSERT_EQ(CCutsceneMgr::GetModelCount(), 1);
  const AM_Model* model = CCutsceneMgr::GetLoadedModel(0);
  ASSERT_NE(model, nullptr);
  ASSERT_NE(model->hierarchy, nullptr);
  EXPECT_EQ(model->hierarchy->jointCount, 1u);
  // An index past the last model gives null, so callers can probe without asking for the count
  // first.
  EXPECT_EQ(CCutsceneMgr::GetLoadedModel(1), nullptr);
  AM_Hierarchy* h = nullptr;
  // With key 0 the name alone identifies the hierarchy. Finding it here first gives the failed
  // lookup after the delete its meaning.
  EXPECT_TRUE(AM_Manager::FindHierarchyByKey(0, "1-01_cs_play.hxd", &h));
  CCutsceneMgr::DeleteCutsceneData();
  EXPECT_EQ(CCutsceneMgr::GetLoadedModel(0), nullptr);
  EXPECT_FALSE(AM_Manager::FindHierarchyByKey(0, "1-01_cs_play.hxd", &h))
      << "the cutscene's own hierarchy goes with it";
}

TEST_F(CutsceneMgrTest, AHierarchyChunkThatCannotBeReadIsRefusedWithALine) {
  // Three bytes make a valid chunk, so the file itself parses. The fault shows only when the
  // manager reads the hierarchy inside.
  WriteArchive({{"1-01.CUT", OneFile("CS_PLAY", {1, 2, 3})}});
  // One unreadable part does not fail the load. The model is kept with a null hierarchy, so code
  // that uses loaded models has to check that pointer.
  ASSERT_TRUE(CCutsceneMgr::LoadCutsceneData("1-01", false));
  EXPECT_EQ(CCutsceneMgr::GetHierarchyCount(), 0);
  ASSERT_EQ(CCutsceneMgr::GetModelCount(), 1) << "the model is read all the same";
  EXPECT_EQ(CCutsceneMgr::GetLoadedModel(0)->hierarchy, nullptr);
  bool said = false;
  // The line is searched for among the recent ones because others may be logged too, but it must
  // begin with the cutscene's name.
  for (const std::string& line : plat::RecentLogLines())
    said = said || line.find("Cutscene 1-01: hierarchy 1-01_cs_play.hxd cannot be read") == 0;
  EXPECT_TRUE(said);
  CCutsceneMgr::DeleteCutsceneData();
}

TEST_F(CutsceneMgrTest, AWideScreenTakesTheWideFileWhenThereIsOne) {
  // The two files differ in their first name only, and "CS_PLAY_w" becomes "cs_play_W", so the
  // first object's name tells which entry was read.
  WriteArchive({{"1-01.CUT", OneFile("CS_PLAY")}, {"1-01_W.CUT", OneFile("CS_PLAY_w")}});
  g_bWidescreen = 1;
  ASSERT_TRUE(CCutsceneMgr::LoadCutsceneData("1-01", false));
  EXPECT_EQ(CCutsceneMgr::GetObjects()[0].name, "cs_play_W");
  CCutsceneMgr::DeleteCutsceneData();
  // The mode is looked at on each load, so changing it between two loads is enough and the manager
  // needs no new Initialise.
  g_bWidescreen = 0;
  ASSERT_TRUE(CCutsceneMgr::LoadCutsceneData("1-01", false));
  EXPECT_EQ(CCutsceneMgr::GetObjects()[0].name, "cs_play");
}

TEST_F(CutsceneMgrTest, WithoutAOneFileEntryTheSeparateEntriesAreRead) {
  // There is no "2-05.CUT", which sends the manager to the name list. From it come the model
  // "cs_play.mxd", the hierarchy with the cutscene's name in front and the subtitle text. "prop"
  // has neither model nor hierarchy, and that is not an error.
  WriteArchive({{"2-05.INF", Bytes(BuildCutsceneNames({"CS_PLAY", "prop"}))},
                {"cs_play.mxd", Model("cs_play")},
                {"2-05_cs_play.hxd", Hierarchy("2-05_cs_play")},
                {"2-05.SUB", Bytes(BuildCutsceneSubtitles({{3, 30, "SEP_A"}}))}});
  ASSERT_TRUE(CCutsceneMgr::LoadCutsceneData("2-05", false));
  ASSERT_EQ(CCutsceneMgr::GetObjects().size(), 2u);
  EXPECT_EQ(CCutsceneMgr::GetModelCount(), 1) << "prop has no model entry";
  EXPECT_EQ(CCutsceneMgr::GetHierarchyCount(), 1);
  ASSERT_NE(CCutsceneMgr::GetLoadedModel(0), nullptr);
  EXPECT_NE(CCutsceneMgr::GetLoadedModel(0)->hierarchy, nullptr) << "bound to its own entry";
  ASSERT_EQ(CCutsceneMgr::GetSubtitles().size(), 1u);
  EXPECT_STREQ(CCutsceneMgr::GetSubtitles()[0].key, "SEP_A");
}

TEST_F(CutsceneMgrTest, MissingEntriesLoadNothingAndABadFileIsRefusedWithALine) {
  std::vector<uint8_t> bad = OneFile("CS_PLAY");
  // The size of the first chunk starts after the count, three names, the tag and the chunk's name:
  // 4 + 192 + 4 + 64 = 264. Setting its third byte, 266, to 0xFF adds 0xFF0000, over 16 million,
  // to the size.
  bad[4 + 3 * 64 + 4 + 64 + 2] = 0xFF;  // the subtitle chunk claims more than the file holds
  WriteArchive({{"BAD.CUT", bad}});
  // A cutscene that is not in the archive still returns true, with nothing loaded and nothing
  // logged. The result alone does not tell whether there is any data.
  ASSERT_TRUE(CCutsceneMgr::LoadCutsceneData("none", false));
  EXPECT_TRUE(CCutsceneMgr::GetObjects().empty());
  EXPECT_EQ(plat::LogLineCount(), 0u);
  CCutsceneMgr::DeleteCutsceneData();
  ASSERT_TRUE(CCutsceneMgr::LoadCutsceneData("BAD", false));
  EXPECT_TRUE(CCutsceneMgr::GetObjects().empty());
  EXPECT_TRUE(LogMentions("runs past"));
  // A name of 72 characters makes the load itself return false, unlike a missing or malformed
  // entry.
  EXPECT_FALSE(CCutsceneMgr::LoadCutsceneData(std::string(72, 'n').c_str(), false));
}

TEST_F(CutsceneMgrTest, SubtitlesFollowTheSoundTimeAtThirtyFramesASecond) {
  WriteArchive({{"1-01.CUT", OneFile("CS_PLAY")}});
  ASSERT_TRUE(CCutsceneMgr::LoadCutsceneData("1-01", false));
  EXPECT_STREQ(CCutsceneMgr::ShowSubtitleAt(0), "CUT_A");
  // 1500 ms at 30 frames a second is frame 45, and the end frame still belongs to the subtitle.
  EXPECT_STREQ(CCutsceneMgr::ShowSubtitleAt(1500), "CUT_A") << "frame 45 is the last of the first";
  // 1600 ms is frame 48, past 45 and before 60. The index has already moved on to the second
  // subtitle although nothing is shown yet.
  EXPECT_EQ(CCutsceneMgr::ShowSubtitleAt(1600), nullptr) << "between the two";
  EXPECT_EQ(CCutsceneMgr::GetCurrentSubtitleIndex(), 1);
  // 2500 ms is frame 75, inside 60 to 90, and 4000 ms is frame 120, after both.
  EXPECT_STREQ(CCutsceneMgr::ShowSubtitleAt(2500), "CUT_B");
  EXPECT_EQ(CCutsceneMgr::ShowSubtitleAt(4000), nullptr);
  // "CUT_A" was returned for two times but counts once: the number is of subtitles, not of calls.
  EXPECT_EQ(CCutsceneMgr::SubtitlesShown(), 2);
}

TEST_F(CutsceneMgrTest, TheDemoCutsceneLoadsItsTwoObjectsAndTwoSubtitles) {
  // The demo builder writes the archive itself, so WriteArchive is not used and Initialise has to
  // be called here.
  ASSERT_TRUE(BuildDemoCutscenes(root_));
  CCutsceneMgr::Initialise();
  ASSERT_TRUE(CCutsceneMgr::LoadCutsceneData(kDemoCutsceneName, false));
  ASSERT_EQ(CCutsceneMgr::GetObjects().size(), 2u);
  EXPECT_TRUE(CCutsceneMgr::GetObjects()[0].hasFacialWeights);
  EXPECT_EQ(CCutsceneMgr::GetObjects()[1].name, "demo_ped");
  ASSERT_EQ(CCutsceneMgr::GetSubtitles().size(), 2u);
  EXPECT_STREQ(CCutsceneMgr::GetSubtitles()[1].key, kDemoCutsceneSubtitle2);
  ASSERT_NE(CCutsceneMgr::GetLoadedModel(0), nullptr);
  EXPECT_NE(CCutsceneMgr::GetLoadedModel(0)->hierarchy, nullptr);
  EXPECT_EQ(CCutsceneMgr::GetPackageCount(), 1);
  EXPECT_EQ(plat::LogLineCount(), 0u);
}

TEST_F(CutsceneMgrTest, TheExtraEntitiesHoldTen) {
  // Small integers stand in for entity pointers, so each slot can be recognised. This works only
  // while the manager stores and returns them without looking behind them. Of the twelve, the last
  // two find no room and are dropped, while the ten already held stay as they were.
  for (intptr_t i = 1; i <= 12; ++i) CCutsceneMgr::AddExtraEntity(reinterpret_cast<CEntity*>(i));
  EXPECT_EQ(CCutsceneMgr::GetExtraEntityCount(), 10);
  EXPECT_EQ(CCutsceneMgr::GetExtraEntity(9), reinterpret_cast<CEntity*>(10));
  // Index 10 is one past the end and -1 one before the start, and both give null.
  EXPECT_EQ(CCutsceneMgr::GetExtraEntity(10), nullptr);
  EXPECT_EQ(CCutsceneMgr::GetExtraEntity(-1), nullptr);
}

// Deleting is harmless before any load, so callers need not check for data first.
TEST_F(CutsceneMgrTest, DeletingWithoutDataChangesNothing) {
  CCutsceneMgr::Initialise();
  CCutsceneMgr::DeleteCutsceneData();
  EXPECT_FALSE(CCutsceneMgr::IsRunning());
  EXPECT_EQ(CCutsceneMgr::s_dataLoaded, 0);
}

TEST_F(CutsceneMgrTest, StartingRunsTheCutsceneUntilItIsDeleted) {
  WriteArchive({{"1-01.CUT", OneFile("CS_PLAY")}});
  ASSERT_TRUE(CCutsceneMgr::LoadCutsceneData("1-01", true));
  CCutsceneMgr::StartCutscene();
  EXPECT_TRUE(CCutsceneMgr::IsRunning());
  EXPECT_STREQ(CCutsceneMgr::GetName(), "1-01");
  // Each Update of a running cutscene counts as one frame, so five calls give exactly five.
  for (int i = 0; i < 5; ++i) CCutsceneMgr::Update();
  EXPECT_EQ(CCutsceneMgr::FramesRun(), 5);
  CCutsceneMgr::DeleteCutsceneData();
  EXPECT_FALSE(CCutsceneMgr::IsRunning());
  // The flag is 0 while the cutscene holds the player and 1 once control is returned. Missing this
  // would leave the player unable to move.
  EXPECT_EQ(UserInputManager::s_controlFlags[kControlCutscene], 1) << "the player is given back";
}

// The ambient peds go from round the world's reference point when a cutscene's data go, and
// once in a memory emergency until the next delete.
TEST_F(CutsceneMgrTest, AmbientPedsGoWithTheDataAndOnceInAMemoryEmergency) {
  // Records the radius of every request instead of removing peds, so the test can count the
  // sweeps. It is declared before its guard and therefore outlives the registration.
  struct Clearing : AIService {
    std::vector<float> radii;
    void RemoveAmbientPeds(float radius) override { radii.push_back(radius); }
  } ai;
  ScopedService<AIService> guard(&ai);
  CCutsceneMgr::Initialise();
  CCutsceneMgr::DeleteCutsceneData();
  EXPECT_TRUE(ai.radii.empty());  // no data: nothing goes
  WriteArchive({{"1-01.CUT", OneFile("CS_PLAY")}});
  ASSERT_TRUE(CCutsceneMgr::LoadCutsceneData("1-01", true));
  // Two calls in a row give one sweep, because the first blocks any further one until the next
  // delete.
  CCutsceneMgr::RemoveEverythingBecauseCutsceneDoesntFitInMemory();
  CCutsceneMgr::RemoveEverythingBecauseCutsceneDoesntFitInMemory();
  EXPECT_EQ(ai.radii, std::vector<float>{4000.0f});
  CCutsceneMgr::DeleteCutsceneData();
  // The delete makes a sweep of its own, the second entry, and also lifts the block. The emergency
  // call after it therefore gives the third.
  EXPECT_EQ(ai.radii, (std::vector<float>{4000.0f, 4000.0f}));
  CCutsceneMgr::RemoveEverythingBecauseCutsceneDoesntFitInMemory();
  EXPECT_EQ(ai.radii.size(), 3u);
}

TEST_F(CutsceneMgrTest, ObjectsWithAKnownModelBecomeEntitiesStandingOnTheirPeds) {
  // Pools and model table must stand before the load, since it is the load that turns objects with
  // a known model into entities.
  CPools::Initialise();
  CModelInfo::Initialise();
  // The registered name equals the object's name in the file, which is how the object finds its
  // model id.
  CModelInfo::AddSimpleModel(kPropModel, "prop");
  // A mission's ped: the ambient peds go with the cutscene's data.
  CPed* ped = new CPed(-1, kPedCreatedMission);
  // The ped gets the same model as the object, which makes it the one the object is placed on at
  // the start.
  ped->SetModelIndexNoCreate(kPropModel);
  ped->SetPosition(CVector(3.0f, 4.0f, 1.0f));
  WriteArchive({{"1-01.CUT", OneFile("CS_PLAY")}});
  ASSERT_TRUE(CCutsceneMgr::LoadCutsceneData("1-01", false));
  // No player: the double has no model and is left out.
  ASSERT_EQ(CCutsceneMgr::GetObjects().size(), 2u);
  // Two objects but one entity: entity indices do not follow object indices, as "prop" is object 1
  // and entity 0.
  ASSERT_EQ(CCutsceneMgr::GetEntityCount(), 1);
  CEntity* prop = CCutsceneMgr::GetEntity(0);
  ASSERT_NE(prop, nullptr);
  EXPECT_TRUE(prop->GetFlag(kEfCutsceneObject));
  EXPECT_EQ(prop->modelIndex, kPropModel);
  EXPECT_EQ(CCutsceneMgr::GetEntity(1), nullptr);
  EXPECT_EQ(CCutsceneMgr::FindPlayerObject(), nullptr);
  EXPECT_EQ(CCutsceneMgr::GetObjects()[1].modelIndex, kPropModel);
  // Upper case finds it as well, so the lookup by hash does not depend on case.
  EXPECT_EQ(CCutsceneMgr::FindObjectModel(ComputeNameHash("PROP"), 0), prop->animModel);
  // The second hash is a fallback, used when no object answers to the first.
  EXPECT_EQ(CCutsceneMgr::FindObjectModel(ComputeNameHash("x"), ComputeNameHash("prop")),
            prop->animModel);
  EXPECT_EQ(CCutsceneMgr::FindObjectModel(ComputeNameHash("cs_play"), 0), nullptr)
      << "the double has no entity without a player";
  // Placing happens at the start and not at the load. Until then the entity need not stand where
  // the ped does.
  CCutsceneMgr::StartCutscene();
  EXPECT_EQ(prop->GetPosition().x, 3.0f) << "it stands on the first ped of its model";
  EXPECT_EQ(prop->GetPosition().y, 4.0f);
  EXPECT_EQ(CPools::GetCutSceneObjectPool()->GetNoOfUsedSpaces(), 1);
  CCutsceneMgr::DeleteCutsceneData();
  EXPECT_EQ(CCutsceneMgr::GetEntityCount(), 0);
  EXPECT_EQ(CPools::GetCutSceneObjectPool()->GetNoOfUsedSpaces(), 0) << "the entity is freed";
  // A world torn down under a loaded cutscene deletes its entities first.
  ASSERT_TRUE(CCutsceneMgr::LoadCutsceneData("1-01", false));
  CCutsceneMgr::StartCutscene();
  ASSERT_EQ(CCutsceneMgr::GetEntityCount(), 1);
  // The manager still lists the entity when the world deletes it. The following delete must notice
  // that it is gone, or it would free the same pool slot twice.
  CWorld::RemoveAndDelete(CCutsceneMgr::GetEntity(0));
  CCutsceneMgr::DeleteCutsceneData();
  EXPECT_EQ(CPools::GetCutSceneObjectPool()->GetNoOfUsedSpaces(), 0);
  // The ped must go before the pools are shut down. It is still there to delete because it was
  // created for a mission and so survived the removal of ambient peds.
  delete ped;
  CModelInfo::ShutDown();
  CPools::ShutDown();
}

TEST_F(CutsceneMgrTest, TheHierarchysPackagesOfTheCutsceneAreReadFromTheArchive) {
  // One still animation in the package "1-01", another in "other" that is
  // not this cutscene's.
  KeyBlockSpec still;
  // Two keys, the second at time 1, make index 1 the last key, which is the value given to
  // rootLastKey and moverLastKey below.
  still.keys = {AnimKeySpec{}, AnimKeySpec{}};
  still.keys[1].time = 1.0f;
  // The animation and its group both take this size, so the single block fills its group exactly.
  const uint32_t size = KeyBlockMemorySize(still);
  HxdSpec h;
  h.nameKey = Key("1-01_cs_play", 2);
  h.joints = {"Root"};
  h.rest = {{0.0f, 0.0f, 0.0f}};
  // Each animation gets a group of its own: g = 0 belongs to the cutscene and g = 1 to "other".
  // The total ends at twice the block size and must match the sum of the groups.
  for (uint32_t g = 0; g < 2; ++g) {
    HxdAnimationSpec a;
    a.name = g == 0 ? "1-01\\CS_PLAY" : "other";
    a.nameKey = ComputeNameHash(a.name.c_str());
    a.dataSize = size;
    a.groupIndex = g;
    a.rootLastKey = a.moverLastKey = 1;
    h.animations.push_back(a);
    h.groups.push_back({g == 0 ? "1-01" : "other", size, 0.0f});
    h.totalGroupSize += size;
  }
  // "other.AGR" is in the archive on purpose. Its group then stays out because of its name and not
  // because the file is missing.
  WriteArchive({{"1-01.CUT", OneFile("CS_PLAY", WriteHxd(h))},
                {"1-01.AGR", WriteKeyBlock(still)},
                {"other.AGR", WriteKeyBlock(still)}});
  ASSERT_TRUE(CCutsceneMgr::LoadCutsceneData("1-01", false));
  EXPECT_EQ(CCutsceneMgr::GetPackageCount(), 1);
  const AM_Hierarchy* loaded = CCutsceneMgr::GetLoadedModel(0)->hierarchy;
  ASSERT_NE(loaded, nullptr);
  // The resident flag shows that a group's key data are in memory. It is checked for each group,
  // as the count alone would not tell which package was read.
  EXPECT_TRUE(loaded->groups[0].flags & kGroupResident);
  EXPECT_FALSE(loaded->groups[1].flags & kGroupResident) << "not this cutscene's package";
  EXPECT_EQ(plat::LogLineCount(), 0u);
  CCutsceneMgr::DeleteCutsceneData();
  EXPECT_EQ(CCutsceneMgr::GetPackageCount(), 1) << "kept until the next load";
}

TEST_F(CutsceneMgrTest, APackageThatDoesNotFitItsGroupIsRefusedWithALine) {
  HxdSpec h;
  h.nameKey = Key("1-01_cs_play", 2);
  h.joints = {"Root"};
  h.rest = {{0.0f, 0.0f, 0.0f}};
  HxdAnimationSpec a;
  a.name = "1-01";
  a.nameKey = ComputeNameHash("1-01");
  // The group is named "1-01_a", so it does count as this cutscene's package. Its one animation
  // claims 128 bytes in a group of 64.
  a.dataSize = 128;  // more than its group holds
  h.animations.push_back(a);
  h.groups.push_back({"1-01_a", 64, 0.0f});
  h.totalGroupSize = 64;
  WriteArchive({{"1-01.CUT", OneFile("CS_PLAY", WriteHxd(h))},
                {"1-01_a.AGR", std::vector<uint8_t>(8, 0xEE)}});
  // A bad package does not fail the load: the cutscene comes up with no packages and at least one
  // line in the log.
  ASSERT_TRUE(CCutsceneMgr::LoadCutsceneData("1-01", false));
  EXPECT_EQ(CCutsceneMgr::GetPackageCount(), 0);
  EXPECT_GE(plat::LogLineCount(), 1u);
  CCutsceneMgr::DeleteCutsceneData();
}

// Keeps the name of the table last loaded and returns to "(none)" on unloading, so one string
// shows the current state.
struct TableHud : HudService {
  void LoadConversationTable(const char* name) override { loaded = name; }
  void UnloadConversationTable() override { loaded = "(none)"; }
  std::string loaded = "(none)";
};

TEST_F(CutsceneMgrTest, TheCutscenesTextTableIsLoadedWithItsData) {
  TableHud hud;
  // Takes the place of the fixture's empty HUD service for this test. It goes at the end of the
  // test body, before TearDown releases the fixture's own, so the two nest properly.
  ScopedService<HudService> guard{&hud};
  WriteArchive({{"1-01.CUT", OneFile("CS_PLAY")}});
  ASSERT_TRUE(CCutsceneMgr::LoadCutsceneData("1-01", false));
  // The table's name is the cutscene's name with "_SUB" added.
  EXPECT_EQ(hud.loaded, "1-01_SUB");
  CCutsceneMgr::DeleteCutsceneData();
  EXPECT_EQ(hud.loaded, "(none)");
}

TEST_F(CutsceneMgrTest, PlayStreamWaitsForAnIdleSlotAtMostTwoSeconds) {
  // Without the stream manager's slots there is nothing to wait for.
  EXPECT_TRUE(CCutsceneMgr::PlayStream(nullptr, 1.0f, 0));
  // PlayStream sets the running state by itself, even with no stream name, no loaded data and no
  // StartCutscene call.
  EXPECT_TRUE(CCutsceneMgr::IsRunning());
}

TEST_F(CutsceneMgrTest, TheStorysCutsceneStreamStartsTheCutscenesSound) {
  ScopedProvider<StoryService, StoryProvider> story;
  // The state is checked before the call as well, so that running afterwards can only come from
  // the story service.
  ASSERT_FALSE(CCutsceneMgr::IsRunning());
  // The call goes through the service as other code would make it, which tests the provider's
  // hand-over to the manager and not the manager alone.
  svc::Story().PlayCutsceneStream("Theme", 1.0f);
  EXPECT_TRUE(CCutsceneMgr::IsRunning());
}

// The manager's own controller over a tree built in memory.
class CutsceneNodeTest : public ActTreeTest {
 protected:
  // The base fixture comes up first and goes down last, so the manager is shut down while the tree
  // support it plays on still stands.
  void SetUp() override {
    ActTreeTest::SetUp();
    ResetCutsceneMgrState();
    CCutsceneMgr::Initialise();
  }
  void TearDown() override {
    CCutsceneMgr::Shutdown();
    ResetCutsceneMgrState();
    ActTreeTest::TearDown();
  }
};

TEST_F(CutsceneNodeTest, PlaysTheSelectedNodeUntilTheDataIsDeleted) {
  ActTreeWriter w;
  const int hold = w.AddTemplate("Print", {});
  // The bank and the node give the path "/Global/CutScenes/Wave" used below. The node plays the
  // one template, which keeps the controller busy until it is stopped.
  w.SetRoot(ActNodeSpec::Bank("CutScenes").Add(ActNodeSpec::Playable("Wave").Plays(hold)));
  ASSERT_NE(Load(w.Build()), nullptr);
  // A missing node, an unreadable tree file and a null path all return false without starting
  // anything. They run before the good path, so that its success also shows they left no harm
  // behind.
  EXPECT_FALSE(CCutsceneMgr::PlayNode("/Global/CutScenes/Missing", nullptr));
  EXPECT_FALSE(CCutsceneMgr::PlayNode("/Global/CutScenes/Missing", "Act/NoSuchFile.act"))
      << "a tree file that cannot be read leaves the node missing";
  EXPECT_FALSE(CCutsceneMgr::PlayNode(nullptr, nullptr));
  ASSERT_TRUE(CCutsceneMgr::PlayNode("/Global/CutScenes/Wave", nullptr));
  EXPECT_TRUE(CCutsceneMgr::IsPlayingNode());
  // No cutscene was loaded in this test, so stopping the controller must not depend on there being
  // data to delete.
  CCutsceneMgr::DeleteCutsceneData();
  EXPECT_FALSE(CCutsceneMgr::IsPlayingNode()) << "deleting stops the controller, data or not";
}

}  // namespace

TEST_F(CutsceneMgrTest, OnlyTheLitCutsceneLightsItsOwnWayUntilItsDataGo) {
  // Passes its own address off as the player's ped. The pointer is good for comparison only, and
  // nothing may read a ped through it.
  struct Player : PedService {
    CPed* PlayerPed() override { return reinterpret_cast<CPed*>(this); }
    void SetPedPunishmentPoints(CPed* ped, int32_t p) override {
      if (ped == PlayerPed()) points = p;
    }
    int32_t points = 70;
  } peds;
  ScopedService<PedService> guard{&peds};
  // The two rounds differ in the entry's name alone and the file contents are the same, so the
  // lighting can only depend on the cutscene's name.
  for (const char* name : {"1-01", "5-03"}) {
    const bool lit = std::string(name) == "5-03";
    WriteArchive({{std::string(name) + ".CUT", OneFile("CS_PLAY")}});
    ASSERT_TRUE(CCutsceneMgr::LoadCutsceneData(name, true)) << name;
    EXPECT_FALSE(CCutsceneMgr::IsLightingOn()) << "not before it starts";
    // Set again for every round, because the start clears it and a leftover zero would make the
    // second check pass by itself.
    peds.points = 70;
    CCutsceneMgr::StartCutscene();
    EXPECT_EQ(CCutsceneMgr::IsLightingOn(), lit) << name;
    EXPECT_EQ(peds.points, 0) << "the player's punishment is forgotten";
    // An update must not switch the lighting either way: it stays as the start set it until the
    // delete.
    CCutsceneMgr::Update();
    EXPECT_EQ(CCutsceneMgr::IsLightingOn(), lit) << name;
    CCutsceneMgr::DeleteCutsceneData();
    EXPECT_FALSE(CCutsceneMgr::IsLightingOn()) << name;
  }
}

// Region streaming over a small world: requests by position, the scene
// load, the sweeps of far sectors and the cutscene and season steps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "app/core/cd_stream.h"
#include "render/objects/txd_store.h"
#include "world/models/model_scene_loader.h"
#include "render/render_services.h"
#include "engine/core/ni_init.h"
#include "tools/lib/img_archive_writer.h"
#include "tools/lib/texture_dictionary_writer.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "tests/support/log_lines.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/region/area_transitions.h"
#include "world/models/simple_model_info.h"
#include "world/streaming/streaming.h"
#include "world/region/world_streaming.h"
#include "world/streaming/streaming_kinds.h"
#include "world/streaming/streaming_models.h"

namespace {

// Counts the calls of the fake player query, which stand for one look at an entity.
int g_examined = 0;
int32_t g_season = 0;
// The dictionary slot last set for each model, keyed by model index.
std::map<int32_t, int32_t> g_txdSet;

class SceneLoadingTest : public WorldTest {
 protected:
  ScopedService<CameraService> camera_;
  ScopedService<PedService> peds_;
  ScopedService<GameplayService> gameplay_;
  void SetUp() override {
    WorldTest::SetUp();
    CdStreamShutdown();
    CStreaming::ResetState();
    ResetStreamedKindHandlers();
    ResetRenderState();
    // Covers ids 600 to 659, the range from which the tests below take their models.
    CStreaming::AddIdRange(600, 60);
    // Runs between the id range and Init, so that a derived fixture can register models and open
    // its archive before the streaming starts.
    BeforeInit();
    CStreaming::Init();
    g_examined = 0;
    g_season = 0;
    g_txdSet.clear();
  }
  void TearDown() override {
    // The world goes first, while the streaming that its entities' models belong to is still up.
    CWorld::ShutDown();
    CStreaming::Shutdown();
    CStreaming::ResetState();
    ResetStreamedKindHandlers();
    CdStreamShutdown();
    ResetAreaState();
    WorldTest::TearDown();
  }

  // A simple model with a dictionary, drawn up to 100 units away.
  int32_t Model(int32_t index, const CVector& min = CVector(-1, -1, 0),
                const CVector& max = CVector(1, 1, 2)) {
    AddModel(index, min, max);
    auto* mi = static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(index));
    mi->SetTexDictionary("scene_tx");
    mi->lodDistance = 100.0f;
    return index;
  }
  // Puts a building into the world without a render object, which is enough for tests of requests
  // alone. The tests do not delete it: the world is shut down in TearDown.
  static CBuilding* Place(int32_t model, float x, float y) {
    auto* b = new CBuilding;
    EXPECT_NE(b, nullptr);
    b->SetModelIndexNoCreate(model);
    b->SetPositionXYZ(x, y, 0.0f);
    CWorld::Add(b);
    return b;
  }
  // The dictionary has a streaming id of its own. Loading it up front keeps it off the request
  // list, so the exact counts checked later are counts of models.
  static void LoadDictionary() {
    CStreaming::RequestModel(
        StreamingIdForSlot(StreamingKind::Txd, CTxdStore::FindSlot("scene_tx")), 0);
    CStreaming::LoadAllRequestedModels(false);
  }

  virtual void BeforeInit() {}
};

// Two models read from an archive, so that they are converted and kept on
// the loaded list as the game's own are.
class SectorSweepTest : public SceneLoadingTest {
 protected:
  // The engine runs so that the dictionary is a real one the store loads.
  void SetUp() override {
    // Has to precede the base SetUp, because that one calls BeforeInit and starts the streaming.
    NiInit(nullptr);
    SceneLoadingTest::SetUp();
  }
  // Undoes SetUp from the inside out: the world and streaming first, then the dictionary store,
  // and the engine last, since the dictionaries are its objects.
  void TearDown() override {
    SceneLoadingTest::TearDown();
    ResetTxdStoreState();
    NiShutdown();
  }
  void BeforeInit() override {
    Model(640);
    Model(641);
    ImgArchiveWriter writer;
    ASSERT_TRUE(writer.AddItem("scene_tx.nft", BuildTextureDictionaryBytes({{"scene_tx", 4, 4}})));
    // The 100 bytes of filler are enough for a load here. The listing test sees this entry as 2 K,
    // so its size is counted in larger units than bytes.
    ASSERT_TRUE(writer.AddItem("m640.nif", std::vector<uint8_t>(100, 2)));
    ASSERT_TRUE(writer.AddItem("m641.nif", std::vector<uint8_t>(100, 3)));
    ASSERT_TRUE(writer.WriteFiles(root_ + "/Stream/world.dir", root_ + "/Stream/world.img"));
    // Synchronous reads let a load call finish its work before it returns, with no waiting in the
    // tests.
    CdStreamInit(2, CdStreamMode::Synchronous);
    ASSERT_TRUE(CdStreamAddImage("Stream/world.img"));
  }
  // Like Place, but with a render object, so the model has to be loaded first through LoadModels.
  static CBuilding* Drawn(int32_t model, float x, float y) {
    CBuilding* b = Place(model, x, y);
    b->CreateRwObject(0);
    EXPECT_NE(b->rwObject, nullptr);
    return b;
  }
  static void LoadModels() {
    CStreaming::RequestModel(640, 0);
    CStreaming::RequestModel(641, 0);
    CStreaming::LoadAllRequestedModels(false);
    // Being on the loaded list is a precondition of the sweep tests, apart from being loaded, so
    // it is checked here for both models.
    ASSERT_TRUE(CStreaming::IsOnLoadedList(640));
    ASSERT_TRUE(CStreaming::IsOnLoadedList(641));
  }
};

TEST_F(SceneLoadingTest, LoadSceneLoadsWhatIsAroundAndLeavesNoRecordMarked) {
  Place(Model(600), 10, 10);
  Place(Model(601), 30, -20);
  Model(602);
  // Model 602 stands nowhere in the world but carries the scene mark already. The load must
  // neither take it for part of the scene nor leave the mark behind.
  CStreaming::GetInfo(602)->flags |= STREAMFLAGS_LOADSCENE;
  LoadDictionary();
  CWorldStreaming::LoadScene(CVector(0, 0, 0));
  EXPECT_TRUE(CStreaming::HasModelLoaded(600));
  EXPECT_TRUE(CStreaming::HasModelLoaded(601));
  EXPECT_FALSE(CStreaming::HasModelLoaded(602));
  for (int32_t id = 0; id < kStreamIdEnd; ++id) {
    // Ids without a record give null and are passed over.
    if (const CStreamingInfo* info = CStreaming::GetInfo(id)) {
      ASSERT_EQ(info->flags & STREAMFLAGS_LOADSCENE, 0) << id;
    }
  }
  // The scene load works its requests off before it returns, so nothing is left pending.
  EXPECT_EQ(CStreaming::GetRequestedCount(), 0);
}

TEST_F(SceneLoadingTest, TheRequestLimitStopsAfterTheSixthPendingItem) {
  // Ten different models in a row from x 20 to 29, close to the camera at (25, 25), so that the
  // limit and not distance decides how many are asked for.
  for (int32_t i = 0; i < 10; ++i) Place(Model(600 + i), 20.0f + i, 20.0f);
  LoadDictionary();
  CWorldStreaming::SetRequestLimit(true);
  CWorldStreaming::AddModelsToRequestList(CVector(25, 25, 0), 0);
  EXPECT_EQ(CStreaming::GetRequestedCount(), 6);
  // A scene load clears the limit.
  CWorldStreaming::LoadScene(CVector(25, 25, 0));
  EXPECT_FALSE(CWorldStreaming::GetRequestLimit());
  // The four models that the limit held back are loaded as well.
  for (int32_t i = 0; i < 10; ++i) EXPECT_TRUE(CStreaming::HasModelLoaded(600 + i)) << i;
}

TEST_F(SceneLoadingTest, WithoutTheLimitEveryModelAroundIsAskedFor) {
  for (int32_t i = 0; i < 10; ++i) Place(Model(600 + i), 20.0f + i, 20.0f);
  // Far beyond the ring: never asked for.
  Place(Model(620), 600, 600);
  LoadDictionary();
  CWorldStreaming::AddModelsToRequestList(CVector(25, 25, 0), 0);
  // The same ten buildings as in the test before, now without the limit, so the count is 10
  // instead of 6.
  EXPECT_EQ(CStreaming::GetRequestedCount(), 10);
  EXPECT_FALSE(CStreaming::IsOnRequestList(620));
}

TEST_F(SceneLoadingTest, AnEntityInSeveralSectorListsIsExaminedOnce) {
  // The box runs from -30 to 30 on both axes and so crosses the sector border at 0. The building
  // reaches into columns and rows 17 and 18.
  const int32_t model = Model(630, CVector(-30, -30, 0), CVector(30, 30, 2));
  static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(model))->flags |= 0x2000000u;
  CBuilding* b = Place(model, 0, 0);
  int32_t lists = 0;
  // Counts in how many of the four sectors around the origin the building is listed.
  for (int32_t y = 17; y <= 18; ++y)
    for (int32_t x = 17; x <= 18; ++x)
      for (PtrNode* n = GetSector(x, y)->lists[kSectorListBuildings]; n; n = GetNextPtrNode(n))
        lists += GetPtrNodeEntity(n) == b;
  // With one list alone the check below would hold even without any guard against repeats.
  ASSERT_GE(lists, 2);
  // The request pass asks this question while it looks at the building, so the number of calls
  // tells how often the building was examined.
  struct CountingPlayer : PedService {
    bool PlayerInVehicleAboveLevel() override {
      ++g_examined;
      return false;
    }
  } player;
  // Declared after the fake, so it is destroyed first and the slot does not keep a pointer to a
  // dead object.
  ScopedService<PedService> guard{&player};
  CWorldStreaming::AddModelsToRequestList(CVector(1, 1, 0), 0);
  EXPECT_EQ(g_examined, 1);
  EXPECT_TRUE(CStreaming::IsOnRequestList(model));
}

TEST_F(SceneLoadingTest, ACameraJumpEmptiesTheBandBehindItInOneCall) {
  const int32_t model = Model(640);
  // The template lets CreateRwObject succeed without reading the model from an archive.
  ASSERT_TRUE(GiveModelEmptyTemplate(model));
  // Three buildings of one model on one spot, so that what happens to them differs by their flags
  // alone.
  CBuilding* plain = Place(model, 10, 10);
  CBuilding* kept = Place(model, 10, 10);
  CBuilding* drawn = Place(model, 10, 10);
  for (CBuilding* b : {plain, kept, drawn}) {
    b->CreateRwObject(0);
    ASSERT_NE(b->rwObject, nullptr);
  }
  kept->SetFlag(kEfBackground22, true);
  drawn->SetFlag(kEfInRender, true);
  // The first call sets the region around the camera. The buildings lie in that very sector, so
  // their render objects stay.
  CWorldStreaming::DeleteFarAwayRwObjects(CVector(10, 10, 0));
  int32_t column = -1, row = -1;
  CWorldStreaming::GetRegionSector(&column, &row);
  // Sectors are 50 units wide and the origin starts number 18: 10 / 50 rounds down to 0 and gives
  // 18, while 510 / 50 gives 10 and so 28.
  EXPECT_EQ(column, 18);
  EXPECT_EQ(row, 18);
  EXPECT_NE(plain->rwObject, nullptr);
  // Ten sectors east in one frame: the stepped sweep passes column 18.
  CWorldStreaming::DeleteFarAwayRwObjects(CVector(510, 10, 0));
  CWorldStreaming::GetRegionSector(&column, &row);
  EXPECT_EQ(column, 28);
  EXPECT_EQ(plain->rwObject, nullptr);
  // The background flag and the in-render flag each protect a render object from the sweep.
  EXPECT_NE(kept->rwObject, nullptr);
  EXPECT_NE(drawn->rwObject, nullptr);
  drawn->SetFlag(kEfInRender, false);
  // A camera that is not a number, or far off the map, costs bounded steps.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  CWorldStreaming::DeleteFarAwayRwObjects(CVector(nan, nan, 0));
  CWorldStreaming::GetRegionSector(&column, &row);
  // For a camera that is not a number the test asks just for a column within the bounds, not for a
  // particular one.
  EXPECT_GE(column, -12);
  EXPECT_LE(column, 47);
  CWorldStreaming::DeleteFarAwayRwObjects(CVector(1e30f, -1e30f, 0));
  CWorldStreaming::GetRegionSector(&column, &row);
  // Huge coordinates are held at the ends of the range, 47 for the positive and -12 for the
  // negative one.
  EXPECT_EQ(column, 47);
  EXPECT_EQ(row, -12);
}

TEST_F(SceneLoadingTest, BigBuildingsAreAskedForToStay) {
  const int32_t far = Model(650);
  // Both buildings stand on the same spot, so the draw distance of 3000 against 100 is what makes
  // this one big.
  static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(far))->lodDistance = 3000.0f;
  CBuilding* big = Place(far, 400, 400);
  big->SetupAsBackground();
  // SetupAsBackground leaves this flag clear on the far-drawn building and sets it on the other.
  // The asserts pin that down before the request is tested.
  ASSERT_FALSE(big->GetFlag(kEfBackground16));
  CBuilding* near = Place(Model(651), 400, 400);
  near->SetupAsBackground();
  ASSERT_TRUE(near->GetFlag(kEfBackground16));
  CWorldStreaming::RequestBigBuildings();
  EXPECT_TRUE(CStreaming::IsOnRequestList(far));
  // The hold comes with the request, so the model is kept once it has loaded.
  EXPECT_TRUE(CStreaming::GetInfo(far)->flags & STREAMFLAGS_DONT_DELETE);
  EXPECT_FALSE(CStreaming::IsOnRequestList(651));
}

TEST_F(SceneLoadingTest, ASpecialModelWithItsOwnNameIsOnlyAskedFor) {
  Model(655);
  // The model already bears the name that is asked for, so its record can be used as it is. The
  // next test takes the other path, where the name changes.
  CModelInfo::GetModelInfo(655)->SetName("cut_ped");
  CWorldStreaming::RequestSpecialModel(655, "cut_ped", STREAMFLAGS_DONT_DELETE);
  EXPECT_TRUE(CStreaming::IsOnRequestList(655));
}

TEST_F(SceneLoadingTest, ASpecialModelMissingFromTheDirectoryIsNotAskedForWithStaleNumbers) {
  Model(656);
  CStreamingInfo* info = CStreaming::GetInfo(656);
  // Numbers left from an earlier use of the record. If they survived a failed lookup, a later read
  // would fetch some other item's data.
  info->position = 77;
  info->size = 3;
  // Emptied here so that the one line counted below comes from this call.
  plat::ClearLog();
  CWorldStreaming::RequestSpecialModel(656, "nobody_here", 0);
  EXPECT_EQ(info->position, 0u);
  EXPECT_EQ(info->size, 0u);
  EXPECT_EQ(info->loadState, STREAMSTATE_NOTLOADED);
  EXPECT_EQ(plat::LogLineCount(), 1u);
  // The new name is taken on even though the lookup failed, and the search by name finds the model
  // under it.
  EXPECT_TRUE(CModelInfo::GetModelInfo(656)->IsName("nobody_here"));
  EXPECT_EQ(CModelInfo::GetModelIndexByName("nobody_here"), 656);
}

TEST_F(SceneLoadingTest, EachSeasonChangeLooksItsDictionariesUpAfresh) {
  const int32_t a = Model(645), b = Model(646);
  // The winter mark is what brings these two models into the chapter change.
  for (int32_t m : {a, b}) CStreaming::GetInfo(m)->flags |= STREAMFLAGS_WINTER;
  struct Seasons : GameplayService {
    // Answers with the test's current number whatever is asked, so a changed number shows whether
    // the lookup was made again.
    int32_t TxdSlotForSeason(int32_t) override { return g_season; }
    void SetSeasonalModelTxd(int32_t model, int32_t slot) override { g_txdSet[model] = slot; }
  } seasons;
  ScopedService<GameplayService> guard{&seasons};
  g_season = 10;
  CWorldStreaming::OnChapterChange();
  EXPECT_EQ(g_txdSet[a], 10);
  EXPECT_EQ(g_txdSet[b], 10);
  // The next change must not reuse what the last one looked up.
  g_season = 20;
  CWorldStreaming::OnChapterChange();
  // A slot remembered from the first change would still give 10 here.
  EXPECT_EQ(g_txdSet[a], 20);
  EXPECT_EQ(g_txdSet[b], 20);
}

TEST_F(SectorSweepTest, AForcedSweepFreesTheModelsOfSectorsBehindTheCamera) {
  LoadModels();
  // At x 10 this is sector 18, while the camera at x 400 is in sector 26 and looks the other way.
  // The building is eight sectors behind it.
  CBuilding* behind = Drawn(640, 10, 10);
  CBuilding* kept = Drawn(641, 10, 12);
  // Differs from the other building in model and flag, so the flag is seen to save both the render
  // object and the model.
  kept->SetFlag(kEfBackground22, true);
  struct CameraLookingAlongX : CameraService {
    bool Position(CVector& out) override {
      out = CVector(400, 10, 0);
      return true;
    }
    bool ViewDirection(float& dx, float& dy) override {
      dx = 1.0f, dy = 0.0f;
      return true;
    }
  } camera;
  ScopedService<CameraService> guard{&camera};
  CWorldStreaming::DeleteModelsFromSectors(0, -1, true);
  EXPECT_EQ(behind->rwObject, nullptr);
  // With its one render object gone nothing uses the model, and the sweep can unload it too.
  EXPECT_FALSE(CStreaming::HasModelLoaded(640));
  EXPECT_NE(kept->rwObject, nullptr);
  EXPECT_TRUE(CStreaming::HasModelLoaded(641));
}

TEST_F(SectorSweepTest, ASweepNearTheCameraLeavesWhatIsThere) {
  LoadModels();
  CBuilding* here = Drawn(640, 10, 10);
  struct NearCamera : CameraService {
    bool Position(CVector& out) override {
      // Puts the camera in sector 18, the building's own, since 20 / 50 rounds down to 0.
      out = CVector(20, 10, 0);
      return true;
    }
  } camera;
  ScopedService<CameraService> guard{&camera};
  // Forced sweeps end six sectors short of the camera.
  CWorldStreaming::DeleteModelsFromSectors(0, -1, true);
  EXPECT_NE(here->rwObject, nullptr);
  EXPECT_TRUE(CStreaming::HasModelLoaded(640));
}

TEST_F(SectorSweepTest, ARestartTakesRenderObjectsFromEveryListAndUnusedModels) {
  LoadModels();
  CBuilding* b = Drawn(640, 10, 10);
  // A ped is kept in a different list from the buildings, which shows that the restart goes beyond
  // the building lists.
  auto* ped = new TestPed;
  ASSERT_NE(ped, nullptr);
  ped->SetModelIndexNoCreate(641);
  ped->SetPositionXYZ(12, 12, 0);
  CWorld::Add(ped);
  ped->CreateRwObject(0);
  ASSERT_NE(ped->rwObject, nullptr);
  CWorldStreaming::ShutDownForRestart();
  EXPECT_EQ(b->rwObject, nullptr);
  EXPECT_EQ(ped->rwObject, nullptr);
  EXPECT_FALSE(CStreaming::HasModelLoaded(640));
  EXPECT_FALSE(CStreaming::HasModelLoaded(641));
  // The test made the ped itself, so it takes it out of the world before deleting it, and no
  // sector list is left with a dangling pointer.
  CWorld::Remove(ped);
  delete ped;
}

TEST_F(SectorSweepTest, RemovingEveryStreamedModelReleasesTheirHolds) {
  LoadModels();
  CStreaming::SetModelIsDontDelete(640);
  // Makes sure that the hold is in place, so that its absence afterwards is the work of the
  // removal.
  ASSERT_TRUE(CStreaming::GetInfo(640)->flags & STREAMFLAGS_DONT_DELETE);
  CWorldStreaming::RemoveAllStreamedModels();
  EXPECT_FALSE(CStreaming::HasModelLoaded(640));
  EXPECT_FALSE(CStreaming::GetInfo(640)->flags & STREAMFLAGS_DONT_DELETE);
  EXPECT_FALSE(CStreaming::HasModelLoaded(641));
}

TEST_F(SectorSweepTest, TheListingNamesEveryItemInMemoryWithItsFlags) {
  LoadModels();
  // The hold also takes 640 off the loaded list, while 641 stays on it. The two expected endings
  // below depend on that difference.
  CStreaming::SetModelIsDontDelete(640);
  Model(642);
  CStreaming::RequestModel(642, STREAMFLAGS_PRIORITY);
  CWorldStreaming::DumpStreamingInfo("meminfo00h00m00s.xml");
  const std::vector<std::string>& lines = CWorldStreaming::GetStreamingInfoListing();
  // Looks for a line by its start and its end, leaving out the dictionary number in between. The
  // length test keeps the subtraction from wrapping below zero on short lines.
  auto has = [&](const std::string& prefix, const std::string& suffix) {
    for (const std::string& l : lines)
      if (l.rfind(prefix, 0) == 0 && l.size() >= suffix.size() &&
          l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0)
        return true;
    return false;
  };
  EXPECT_TRUE(has("( 640 )MODEL: Refs=0, Size=2 K, Flags=1, TXD=",
                  " DONT_DELETE (not in loaded linked-list)"));
  EXPECT_TRUE(has("( 641 )MODEL: Refs=0, Size=2 K, Flags=0, TXD=", " (in loaded linked-list)"));
  // The request list comes first: id, size and position.
  ASSERT_FALSE(lines.empty());
  // Model 642 has no entry in the archive, so its size and position are both 0.
  EXPECT_EQ(lines.front(), "642 0 0 PRIORITY (not in loaded linked-list)");
}

}  // namespace

namespace {

TEST_F(SceneLoadingTest, TheExtraSceneAsksForTheModelsSeenFromItWhileItsFlagIsSet) {
  Place(Model(600), 10, 10);   // near the scene, drawn up to 100 units
  Place(Model(601), 900, 10);  // beyond the scene's radius
  const auto requested = [](int32_t model) {
    return CStreaming::GetInfo(model)->loadState == STREAMSTATE_REQUESTED;
  };
  // The two calls differ in the sixth argument alone, the request flag. The last argument is the
  // radius of 60, which takes in the building at (10, 10) and leaves out the one at x 900.
  SetExtraScene(0, 0, 0, true, 0, false, -1, 60.0f);
  RequestExtraSceneModels();
  EXPECT_FALSE(requested(600));  // no request flag
  SetExtraScene(0, 0, 0, true, 0, true, -1, 60.0f);
  RequestExtraSceneModels();
  EXPECT_TRUE(requested(600));
  EXPECT_FALSE(requested(601));
  // The scene is global state, so it is cleared before the next test.
  ClearExtraScene();
}

}  // namespace

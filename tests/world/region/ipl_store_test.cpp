// The IPL store over a streaming image of placement files written by the
// project's writer: measured once at start-up, placed round the player,
// removed again when the player moves on.
#include "world/region/ipl_store.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lauxlib.h>
#include <lua.h>

#include "app/core/cd_stream.h"
#include "platform/log.h"
#include "platform/clock.h"
#include "script/script_command_handlers.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "tools/lib/img_archive_writer.h"
#include "tools/lib/ipb_writer.h"
#include "world/collision/builtin_col_models.h"
#include "world/entities/occlusion.h"
#include "world/queries/col_store.h"
#include "world/region/area_transitions.h"
#include "world/region/ipl_loaders.h"
#include "world/region/dat_manager.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_kinds.h"

namespace {

// SetUp registers this model before a test builds a placement, since the records written by
// Placement name it and nothing else.
constexpr int32_t kModel = 600;

struct At {
  float x, y;
};

// Builds the bytes of one placement file in memory: an "inst" section with one record per
// position, in the order given, and after it an "occl" section if an occluder is asked for. The
// area is written into every instance, so a file made here belongs to a single area.
std::vector<uint8_t> Placement(const std::vector<At>& places, float area = 0.0f,
                               bool occluder = false) {
  IpbWriter w;
  w.BeginSection("inst");
  for (const At& p : places) {
    IpbInstance r;
    r.modelIndex = kModel;
    r.area = area;
    r.x = p.x, r.y = p.y;
    w.Instance(r);
  }
  w.EndSection();
  if (occluder) {
    w.BeginSection("occl");
    // Zeros are enough here, because the tests that use this occluder count the volumes and never
    // look at their shape.
    const uint32_t position[3] = {0, 0, 0}, volume[4] = {0, 0, 0, 0};
    w.Occlusion(position, volume);
    w.EndSection();
  }
  return w.Bytes();
}

// Zeroed before the world is started by the test that reads it, because the growths it counts
// happen during measuring.
int g_colRectGrowths = 0;
int32_t g_heldModel = -1;

// A bare entity whose storage comes from the prop-anim pool, so the pool's used count tells
// whether a slot's removal has deleted it.
class TestPropAnim : public CEntity {
 public:
  TestPropAnim() { SetType(kEntityTypePropAnim); }
  // Being noexcept matters: when the pool returns null, the new expression yields null and skips
  // the constructor instead of running it on a null address.
  static void* operator new(size_t) noexcept { return CPools::GetPropAnimPool()->New(); }
  static void operator delete(void* p) { CPools::GetPropAnimPool()->Delete(p); }
  void SetupLighting() override {}
};

// Each instance costs 5 ms of the 8 ms slice.
struct SlowCollectibles : GameplayService {
  // Charges time to the fake clock for each instance that is looked up. Two instances bring it to
  // 10 ms, past the 8 ms slice, so a load of three records stops with two placed.
  int32_t FindCollectible(uint32_t, bool&) override {
    plat::clock::AdvanceMs(5.0);
    return -1;
  }
};

class IplStoreTest : public WorldTest {
 protected:
  // As members these services are in place before SetUp runs and stay until after TearDown. A test
  // that needs other answers installs its own ScopedService on top for a narrower scope.
  ScopedService<GameplayService> gameplay_;
  ScopedService<PedService> peds_;
  void SetUp() override {
    WorldTest::SetUp();
    // Streaming and the image reader hold process-wide state, so whatever an earlier test left is
    // cleared before the stores are initialised.
    CdStreamShutdown();
    CStreaming::ResetState();
    ResetStreamedKindHandlers();
    CColModel::InitialiseBuiltInModels();
    CColStore::Initialise();
    CIplStoreI::Initialise();
    // The box reaches 1 unit either side of an instance's position and 2 units up, which decides
    // how far measured bounds extend past the positions.
    AddModel(kModel, CVector(-1, -1, 0), CVector(1, 1, 2));
    COcclusion::Init();
    g_heldModel = -1;
  }
  void TearDown() override {
    // The store is emptied first, while the streaming, collision and world state that its slots
    // refer to is still standing.
    CIplStoreI::ResetState();
    CColStore::ResetState();
    CStreaming::Shutdown();
    CStreaming::ResetState();
    ResetStreamedKindHandlers();
    CdStreamShutdown();
    ResetAreaState();
    // The built-in models live in the pools the world test takes down.
    ShutdownBuiltInColModels();
    WorldTest::TearDown();
  }

  // Two slots in different quadrants, a third far to the north-east and an
  // interior slot (area 14) in the south-west; streaming started over them
  // and every slot measured.
  void StartWorld() {
    // A failed ASSERT in this helper returns from the helper alone, and the calling test carries
    // on. Code after the call should not take the slot indices for granted if an earlier failure
    // was reported.
    ImgArchiveWriter writer;
    // The four files hold 3, 2, 1 and 1 instances, 7 in all, and this one carries the single
    // occluder. Tests below depend on those numbers, so changing a file here means changing them
    // too.
    ASSERT_TRUE(
        writer.AddItem("quad_a.ipb", Placement({{100, 100}, {110, 120}, {130, 100}}, 0.0f, true)));
    ASSERT_TRUE(writer.AddItem("quad_b.ipb", Placement({{-200, -150}, {-210, -160}})));
    ASSERT_TRUE(writer.AddItem("quad_c.ipb", Placement({{300, 300}})));
    // Placed within the extent of quad_b on purpose: the same position lies in both slots, and
    // just the area tells which of them is wanted.
    ASSERT_TRUE(writer.AddItem("dorm.ipb", Placement({{-205, -155}}, 14.0f)));
    ASSERT_TRUE(writer.WriteFiles(root_ + "/Stream/world.dir", root_ + "/Stream/world.img"));
    // With synchronous reads a file's bytes are there when the call returns, so no test has to
    // pump or wait for the reader.
    CdStreamInit(2, CdStreamMode::Synchronous);
    ASSERT_TRUE(CdStreamAddImage("Stream/world.img"));
    CStreaming::Init();
    CColStore::GenerateAllBoundingBoxes();
    // Asked for in capitals although the file is quad_a.ipb: slot names drop the extension and
    // match in any case.
    a_ = CIplStoreI::FindIplSlot("QUAD_A");
    b_ = CIplStoreI::FindIplSlot("quad_b");
    c_ = CIplStoreI::FindIplSlot("quad_c");
    dorm_ = CIplStoreI::FindIplSlot("dorm");
    // Index 0 is already taken by the store's own "generic" slot, so a slot made from a file is
    // above 0, and a failed lookup fails this check as well.
    ASSERT_GT(a_, 0);
    ASSERT_GT(b_, 0);
    ASSERT_GT(c_, 0);
    ASSERT_GT(dorm_, 0);
  }

  // Counts buildings of every slot together. Compared with BuildingsOf, it shows whether some
  // other slot has placed anything.
  static int32_t Buildings() { return CPools::GetBuildingPool()->GetNoOfUsedSpaces(); }
  // Walks the pool's whole capacity and not its used count, because freed entries leave gaps that
  // GetAt reports as null. Buildings are matched by the slot index they carry.
  static int32_t BuildingsOf(int32_t slot) {
    int32_t n = 0;
    CPool* pool = CPools::GetBuildingPool();
    for (int32_t i = 0; i < pool->GetCapacity(); ++i)
      if (auto* e = static_cast<CEntity*>(pool->GetAt(i)); e && e->iplIndex == slot) ++n;
    return n;
  }
  // True after a complete load only. A slot stopped part way has buildings in the pool and still
  // reports false here. The slot must be in use, as GetSlot returns null for one that is not.
  static bool Loaded(int32_t slot) { return CIplStoreI::GetSlot(slot)->loaded != 0; }

  int32_t a_ = -1, b_ = -1, c_ = -1, dorm_ = -1;
};

// Inside quad_a, whose instances span 100 to 130 in x and 100 to 120 in y. The next point lies the
// same way inside both quad_b and the dormitory.
const CVector kP1(110, 110, 0);
const CVector kP2(-205, -155, 0);

TEST_F(IplStoreTest, UpdateLoadsTheSlotRoundThePlayerAndRemovesItWhenThePlayerMovesOn) {
  StartWorld();
  // Measuring placed nothing and kept each file's bytes.
  const int32_t baseline = Buildings();
  EXPECT_EQ(baseline, 0);
  // One for each file in the image. The "generic" slot has no file behind it and is not counted.
  EXPECT_EQ(CIplStoreI::GetStats().measured, 4u);
  const CIplSlot* a = CIplStoreI::GetSlot(a_);
  // The kept copy is what later loads read when they are given no bytes, so a slot can be placed
  // again without going back to the image.
  EXPECT_NE(a->keptData, nullptr);
  EXPECT_EQ(a->area, 0);
  // The comparison is strict because bounds cover the model's box and not just the positions: the
  // instance at x = 100 reaches to 99, the one at 130 to 131.
  EXPECT_LT(a->bounds.left, 100.0f);
  EXPECT_GT(a->bounds.right, 130.0f);

  CIplStoreI::Update(kP1);
  EXPECT_TRUE(Loaded(a_));
  EXPECT_FALSE(Loaded(b_));
  EXPECT_FALSE(Loaded(c_));
  EXPECT_EQ(Buildings(), baseline + 3);
  EXPECT_EQ(BuildingsOf(a_), 3);

  // Only quad_b's 2 buildings are expected in total. The dormitory contains this point too, but
  // its area is 14 while the current one is 0, so it adds nothing.
  CIplStoreI::Update(kP2);
  EXPECT_FALSE(Loaded(a_));
  EXPECT_TRUE(Loaded(b_));
  EXPECT_EQ(BuildingsOf(a_), 0);
  EXPECT_EQ(Buildings(), baseline + 2);

  // This point is in none of the four slots, so the update has nothing to load and must still take
  // out what the last one placed.
  CIplStoreI::Update(CVector(700, -700, 0));
  EXPECT_EQ(Buildings(), baseline);
}

TEST_F(IplStoreTest, TheStreamingUpdatePlacesRoundThePlayer) {
  StartWorld();
  // The player stands at the origin until told otherwise: nothing there.
  CStreaming::Update();
  EXPECT_EQ(Buildings(), 0);
  // Called directly, the store goes by the position it is handed, which puts quad_a in although
  // the player is still at the origin.
  CIplStoreI::Update(kP1);
  EXPECT_EQ(BuildingsOf(a_), 3);
  // The streaming update goes by the player: at the origin A goes again.
  CStreaming::Update();
  EXPECT_EQ(BuildingsOf(a_), 0);
}

TEST_F(IplStoreTest, ASlotThatStreamingKeepsSurvivesTheUnloadingPass) {
  StartWorld();
  CIplStoreI::Update(kP1);
  // Null bytes with size 0 mean the slot's kept copy. This places quad_c without any player near
  // it, so just the flag set next can explain its survival.
  ASSERT_TRUE(CIplStoreI::LoadIpl(c_, nullptr, 0, true));
  // A slot's streaming entry sits at kStreamFirstIpl plus its index, and the store consults the
  // flags there before unloading.
  CStreaming::GetInfo(kStreamFirstIpl + c_)->flags |= STREAMFLAGS_DONT_DELETE;
  CIplStoreI::EnsureIplsAreInMemory(kP2, true);
  EXPECT_FALSE(Loaded(a_));
  EXPECT_TRUE(Loaded(c_));
  EXPECT_EQ(BuildingsOf(c_), 1);
  EXPECT_TRUE(Loaded(b_));
  // Scene loading drops what is not kept, and keeps the rest.
  CIplStoreI::RemoveUnrequiredIpls();
  EXPECT_TRUE(Loaded(c_));
  EXPECT_FALSE(Loaded(b_));
}

TEST_F(IplStoreTest, AnInteriorSlotIsRequiredWithoutTheBoundsTest) {
  StartWorld();
  // From here the current area is 14, so quad_b, whose instances are in area 0, is no longer a
  // candidate. TearDown resets the area for the next test.
  SwitchCurrentArea(14);
  // Outside the dormitory's bounds, but in its quadtree leaf.
  const CVector outside(-100, -100, 0);
  // A precondition of the test: were the point inside the bounds, the load below would say nothing
  // about the bounds being skipped.
  ASSERT_FALSE(CIplStoreI::GetSlot(dorm_)->bounds.IsPointInside(CVector2D(outside.x, outside.y)));
  CIplStoreI::Update(outside);
  EXPECT_TRUE(Loaded(dorm_));
  EXPECT_FALSE(Loaded(b_));
  EXPECT_EQ(BuildingsOf(dorm_), 1);
  // A position whose leaf does not hold it lets it go.
  CIplStoreI::Update(CVector(600, 600, 0));
  EXPECT_FALSE(Loaded(dorm_));
  // Back in the main world the interior is never required.
  SwitchCurrentArea(0);
  CIplStoreI::Update(kP2);
  EXPECT_FALSE(Loaded(dorm_));
  EXPECT_TRUE(Loaded(b_));
}

TEST_F(IplStoreTest, ASecondBoundsPassChangesNothing) {
  // Derives from TestColWorld so that every other answer stays as in the ordinary tests. The
  // override merely counts and widens nothing.
  struct CountingColWorld : TestColWorld {
    void GrowColStoreRect(const CColModel*, const CRect&) override { ++g_colRectGrowths; }
  } counting;
  // Must be in place before StartWorld, because the rectangles grow while the files are being
  // measured.
  ScopedService<WorldService> guard{&counting};
  g_colRectGrowths = 0;
  StartWorld();
  // Every measured instance widened its collision file's rectangle once.
  EXPECT_EQ(g_colRectGrowths, 7);
  // Taken by value. A reference would follow the slot and compare the bounds with themselves after
  // the second pass.
  const CRect before = CIplStoreI::GetSlot(a_)->bounds;
  EXPECT_EQ(COcclusion::GetOccluderCount(), 1);
  CColStore::GenerateAllBoundingBoxes();
  const CRect after = CIplStoreI::GetSlot(a_)->bounds;
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);
  // Still 4, not 8: a slot whose bounds are known is passed over and not measured anew.
  EXPECT_EQ(CIplStoreI::GetStats().measured, 4u);
  // Occlusion volumes are added once per file, and no collision rectangle
  // grows again.
  EXPECT_EQ(COcclusion::GetOccluderCount(), 1);
  EXPECT_EQ(g_colRectGrowths, 7);
  // The repeated pass must also leave the kept bytes usable, so the slot is placed once more as a
  // last check.
  CIplStoreI::Update(kP1);
  EXPECT_EQ(BuildingsOf(a_), 3);
}

TEST_F(IplStoreTest, APropAnimThePlayerHoldsKeepsItsSlotWhole) {
  StartWorld();
  CIplStoreI::Update(kP1);
  auto* prop = new TestPropAnim;
  ASSERT_NE(prop, nullptr);
  prop->SetModelIndexNoCreate(kModel);
  prop->SetPositionXYZ(110, 110, 0);
  // Made by hand, the prop lacks what the loader would give it. It needs the slot's index here and
  // an entry in the slot's record below to count as the slot's own.
  prop->iplIndex = static_cast<uint8_t>(a_);
  CWorld::Add(prop);
  RecordIplEntity(*CIplStoreI::GetSlot(a_), prop);

  g_heldModel = kModel;
  // Reads the global on each call, so the test can empty the player's hands later without swapping
  // the service.
  struct HoldingPlayer : PedService {
    bool PlayerHoldsPropModel(int32_t& model) override {
      model = g_heldModel;
      return g_heldModel >= 0;
    }
  } player;
  ScopedService<PedService> guard{&player};
  // The point is outside quad_a, so without the held prop this update would remove the slot.
  CIplStoreI::Update(kP2);
  // Tested before anything went: the buildings and the prop are all there.
  EXPECT_TRUE(Loaded(a_));
  // Checks against a partial removal: if entities were deleted before the held one was noticed,
  // fewer than 3 buildings would remain.
  EXPECT_EQ(BuildingsOf(a_), 3);
  EXPECT_EQ(CPools::GetPropAnimPool()->GetNoOfUsedSpaces(), 1);

  // With nothing held, the same update now removes the slot and deletes the recorded prop together
  // with the buildings.
  g_heldModel = -1;
  CIplStoreI::Update(kP2);
  EXPECT_FALSE(Loaded(a_));
  EXPECT_EQ(BuildingsOf(a_), 0);
  EXPECT_EQ(CPools::GetPropAnimPool()->GetNoOfUsedSpaces(), 0);
}

TEST_F(IplStoreTest, SlotsAreRefusedWhenAllAreTakenAndBadBytesAreNotKept) {
  // Starts at 1 because Initialise has already used index 0, so the loop fills exactly what is
  // left.
  for (int i = 1; i < kIplStoreSlots; ++i)
    ASSERT_GE(CIplStoreI::AddIplSlot(("s" + std::to_string(i)).c_str()), 0);
  EXPECT_EQ(CIplStoreI::AddIplSlot("one_too_many"), -1);
  EXPECT_STREQ(CIplStoreI::GetIplName(5), "s5");
  // One past the last index gives an empty string and not null, so callers can print the result
  // for any number.
  EXPECT_STREQ(CIplStoreI::GetIplName(kIplStoreSlots), "");
  const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(CIplStoreI::LoadIpl(5, junk, sizeof junk, false));
  // Refused bytes leave no copy behind. That is why the next load, which brings no bytes of its
  // own, also fails.
  EXPECT_EQ(CIplStoreI::GetSlot(5)->keptData, nullptr);
  EXPECT_FALSE(CIplStoreI::LoadIpl(5, nullptr, 0, false));
  EXPECT_FALSE(CIplStoreI::LoadIpl(-1, junk, sizeof junk, false));
}

TEST_F(IplStoreTest, TheUpdateMeetsTheLastSlotAndAStoreMadeAgainStartsEmpty) {
  // Slots are handed out in rising order, which lets the test take kIplStoreSlots - 1 as the last
  // one without searching.
  for (int i = 1; i < kIplStoreSlots; ++i)
    ASSERT_EQ(CIplStoreI::AddIplSlot(("s" + std::to_string(i)).c_str()), i);
  // The last slot, placed and no longer wanted: the update takes it out.
  CIplSlot* last = CIplStoreI::GetSlot(kIplStoreSlots - 1);
  ASSERT_NE(last, nullptr);
  // The flags are set by hand to imitate a placed slot that has no file or buildings, as only the
  // update's walk over the slots is being tested.
  last->frozen = 0;
  last->loaded = 1;
  // Compared as a difference, so the check does not depend on what was removed earlier.
  const uint32_t removed = CIplStoreI::GetStats().removed;
  CIplStoreI::Update(CVector(0, 0, 0));
  EXPECT_EQ(last->loaded, 0);
  EXPECT_EQ(CIplStoreI::GetStats().removed, removed + 1);

  CIplStoreI::ResetState();
  CIplStoreI::Initialise();
  // Null stands for a slot not in use, which shows that the old slots did not survive the reset.
  EXPECT_EQ(CIplStoreI::GetSlot(kIplStoreSlots - 1), nullptr);
  const int32_t again = CIplStoreI::AddIplSlot("again");
  ASSERT_GT(again, 0);
  CIplSlot* s = CIplStoreI::GetSlot(again);
  // The same check on a fresh slot: after being made again, the store's update must still find and
  // remove it.
  s->frozen = 0;
  s->loaded = 1;
  CIplStoreI::Update(CVector(0, 0, 0));
  EXPECT_EQ(s->loaded, 0);
}

TEST_F(IplStoreTest, BytesLargerThanTheKeptCopyAreRefused) {
  const int32_t s = CIplStoreI::AddIplSlot("grow");
  const std::vector<uint8_t> small = Placement({{10, 10}});
  // The first load with bytes fixes the size of the kept copy. It measures and places nothing,
  // hence no buildings at the end.
  ASSERT_TRUE(CIplStoreI::LoadIpl(s, small.data(), static_cast<uint32_t>(small.size()), true));
  const std::vector<uint8_t> big = Placement({{10, 10}, {12, 12}});
  EXPECT_FALSE(CIplStoreI::LoadIpl(s, big.data(), static_cast<uint32_t>(big.size()), true));
  // The refusal leaves the earlier, smaller copy as it was and does not drop or truncate it.
  EXPECT_EQ(CIplStoreI::GetSlot(s)->keptSize, small.size());
  EXPECT_EQ(Buildings(), 0);
}

TEST_F(IplStoreTest, ASlicedLoadGoesOnWhereItStopped) {
  StartWorld();
  // The slow service moves time by advancing the clock by hand, which fits the fake mode alone.
  ASSERT_EQ(plat::clock::GetMode(), plat::clock::Mode::Fake);
  CFrameTimer::Initialise();
  SlowCollectibles slow;
  // Held in an optional so that the slow service can be taken away in the middle of the test.
  std::optional<ScopedService<GameplayService>> slowly{&slow};
  CIplStoreI::Update(kP1);
  const CIplSlot* a = CIplStoreI::GetSlot(a_);
  EXPECT_FALSE(Loaded(a_));
  EXPECT_EQ(BuildingsOf(a_), 2);
  // The index of the next record to place, so 2 names the third of the three. Together with the
  // saved position it lets the following update resume inside the file.
  EXPECT_EQ(a->context.nextRecord, 2u);
  EXPECT_EQ(a->context.recordCount, 3u);
  EXPECT_GT(a->context.position, 0u);
  // Goes on with the third record. A restart would place the first two again and leave more than 3
  // buildings.
  CIplStoreI::Update(kP1);
  EXPECT_TRUE(Loaded(a_));
  EXPECT_EQ(BuildingsOf(a_), 3);
  // Moving away part way through a load removes what was placed so far, and
  // the next load starts from the beginning.
  CIplStoreI::Update(kP2);
  // Begins quad_a again under the slow service and stops at 2 of 3 as before, which sets up the
  // half-placed state.
  CIplStoreI::Update(kP1);
  ASSERT_FALSE(Loaded(a_));
  ASSERT_EQ(BuildingsOf(a_), 2);
  CIplStoreI::Update(kP2);
  EXPECT_EQ(BuildingsOf(a_), 0);
  // Besides the buildings, the saved progress has to be cleared. Otherwise the next load would
  // resume at the third record and leave the first two unplaced.
  EXPECT_FALSE(a->context.started);
  slowly.reset();
  CIplStoreI::Update(kP1);
  EXPECT_TRUE(Loaded(a_));
  EXPECT_EQ(BuildingsOf(a_), 3);
}

TEST_F(IplStoreTest, SceneLoadingRemovesAHalfPlacedSlot) {
  StartWorld();
  CFrameTimer::Initialise();
  SlowCollectibles slow;
  ScopedService<GameplayService> slowly{&slow};
  CIplStoreI::Update(kP1);
  ASSERT_FALSE(Loaded(a_));
  ASSERT_EQ(BuildingsOf(a_), 2);
  // The slot is not marked loaded, so a removal that looked at that flag alone would leave its two
  // buildings in the world.
  CIplStoreI::RemoveUnrequiredIpls();
  EXPECT_EQ(BuildingsOf(a_), 0);
  EXPECT_FALSE(CIplStoreI::GetSlot(a_)->context.started);
}

TEST_F(IplStoreTest, RemovingASlotLeavesItsObjectsThatAreProjectiles) {
  StartWorld();
  CIplStoreI::Update(kP1);
  ASSERT_TRUE(Loaded(a_));
  // Three objects tell the rule apart: a plain one of the slot, a projectile of the same slot and
  // a plain one that belongs to another slot.
  CObject* plain = MakeObject(kModel, CVector(100, 100, 0));
  plain->iplIndex = static_cast<uint8_t>(a_);
  CObject* thrown = MakeObject(kModel, CVector(101, 100, 0));
  thrown->iplIndex = static_cast<uint8_t>(a_);
  thrown->SetFlag(kEfProjectile, true);
  CObject* other = MakeObject(kModel, CVector(102, 100, 0));
  other->iplIndex = static_cast<uint8_t>(b_);
  CPool* objects = CPools::GetObjectPool();
  const int32_t before = objects->GetNoOfUsedSpaces();
  CIplStoreI::RemoveIpl(a_);
  // Only the plain object of the slot went.
  ASSERT_EQ(objects->GetNoOfUsedSpaces(), before - 1);
  // The pool count alone would not show which object went. Being in the sectors shows that these
  // two are still part of the world.
  EXPECT_TRUE(thrown->IsInSectors());
  EXPECT_TRUE(other->IsInSectors());
}

TEST_F(IplStoreTest, WorldDataIsPlacedFromTheSecondLoadAndGoesWithTheSlot) {
  // The fixture does not start the world-data pools, so this test starts them and shuts them down
  // itself.
  DATManager::Initialise();
  IpbWriter w;
  w.BeginSection("inst");
  IpbInstance r;
  r.modelIndex = kModel;
  r.x = 50, r.y = 50;
  w.Instance(r);
  w.EndSection();
  w.BeginSection("perm");
  // Four x, y pairs make a square 20 units wide round zero. They are relative to the trigger that
  // uses the perimeter, not world positions.
  w.Perimeter("yard_edge", 0, 4.0f, 1.0f, {-10, -10, 10, -10, 10, 10, -10, 10});
  w.EndSection();
  w.BeginSection("trig");
  IpbTrigger t;
  t.name = "DT_yard_door";
  t.value2 = 1.0f;
  t.position[0] = t.position[1] = 50;
  // Written in degrees; the loader turns it into radians, so 90 comes back as 1.5707964.
  t.heading = 90.0f;
  t.flag2 = 1.0f;
  w.Trigger(t);
  w.EndSection();
  w.BeginSection("pont");
  const float at[3] = {45, 45, 0};
  w.PointRecord("SV_yard", 0, at);
  w.EndSection();
  const std::vector<uint8_t> bytes = w.Bytes();
  const int32_t s = CIplStoreI::AddIplSlot("yard");
  // The first load, with bytes, measures them and keeps a copy. The second, without bytes, places
  // the slot and its world data.
  ASSERT_TRUE(CIplStoreI::LoadIpl(s, bytes.data(), static_cast<uint32_t>(bytes.size()), true));
  // Measuring reads no world data.
  EXPECT_EQ(DATManager::TriggerPool()->GetNoOfUsedSpaces(), 1);
  EXPECT_EQ(Buildings(), 0);

  ASSERT_TRUE(CIplStoreI::LoadIpl(s, nullptr, 0, true));
  EXPECT_EQ(BuildingsOf(s), 1);
  // Placed names are looked up with a leading underscore and in capitals: "DT_yard_door" becomes
  // "_DT_YARD_DOOR".
  const int32_t index = FindTriggerIndexByName("_DT_YARD_DOOR");
  // Index 0 is not a valid match, and a failed lookup gives a value below 1, as the check after
  // the removal uses.
  ASSERT_GT(index, 0);
  const Trigger* trigger = GetTriggerByIndex(index);
  EXPECT_EQ(trigger->iplByte, s);
  EXPECT_TRUE(trigger->flags & Trigger::kFlagDtName);
  EXPECT_TRUE(trigger->flags & Trigger::kFlagLocked);
  EXPECT_FALSE(trigger->flags & Trigger::kFlagMissionSpecific);
  EXPECT_NEAR(trigger->heading, 1.5707964f, 1e-6f);
  ASSERT_NE(trigger->perimeter, nullptr);
  EXPECT_EQ(trigger->perimeter->GetPointCount(), 4);
  EXPECT_EQ(trigger->perimeter->minX, -10.0f);
  EXPECT_EQ(trigger->perimeter->maxY, 10.0f);
  // Relative to the trigger at (50, 50) this point is (2, -2), inside the 10 unit reach of the
  // square. The next one is 20 away in x and falls outside.
  EXPECT_TRUE(trigger->IsPointInside2D(CVector(52, 48, 1)));
  EXPECT_FALSE(trigger->IsPointInside2D(CVector(70, 48, 1)));
  const PointList* list = GetPointListByName("_SV_YARD");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->flags & PointList::kFlagSv);
  EXPECT_EQ(list->GetPointCount(), 1);

  CIplStoreI::RemoveIpl(s);
  EXPECT_EQ(BuildingsOf(s), 0);
  EXPECT_LT(FindTriggerIndexByName("_DT_YARD_DOOR"), 1);
  EXPECT_EQ(GetPointListByName("_SV_YARD"), nullptr);
  // Back to the one entry that is there from the start, so the slot's perimeter was freed along
  // with its trigger.
  EXPECT_EQ(DATManager::PerimeterPool()->GetNoOfUsedSpaces(), 1);
  DATManager::Shutdown();
}

TEST_F(IplStoreTest, AnAreaChangeTakesTheWorldDataOfEverySlotNotKept) {
  ScopedService<ScriptService> script;
  ScopedService<CameraService> camera;
  ScopedService<PedService> player;
  StartWorld();
  DATManager::Initialise();
  // Makes a slot whose file holds a single trigger and no instances, and loads it twice because
  // the first load just measures. It uses EXPECT since gtest's fatal checks cannot return from a
  // function that has a value to give back.
  const auto placedWithTrigger = [](const char* slot, const char* trigger) {
    IpbWriter w;
    w.BeginSection("trig");
    IpbTrigger t;
    t.name = trigger;
    t.value2 = 1.0f;
    t.position[0] = t.position[1] = 50;
    w.Trigger(t);
    w.EndSection();
    const std::vector<uint8_t> bytes = w.Bytes();
    const int32_t s = CIplStoreI::AddIplSlot(slot);
    EXPECT_TRUE(CIplStoreI::LoadIpl(s, bytes.data(), static_cast<uint32_t>(bytes.size()), true));
    EXPECT_TRUE(CIplStoreI::LoadIpl(s, nullptr, 0, true));
    return s;
  };
  placedWithTrigger("yardwall", "DT_yard_door");
  const int32_t dorm = placedWithTrigger("dormhall", "DT_dorm_door");
  ASSERT_NE(CStreaming::GetInfo(kStreamFirstIpl + dorm), nullptr);
  // Just the dormitory slot is marked, so the area change should tell the two otherwise equal
  // slots apart.
  CStreaming::GetInfo(kStreamFirstIpl + dorm)->flags |= STREAMFLAGS_DONT_DELETE;
  ASSERT_GT(FindTriggerIndexByName("_DT_YARD_DOOR"), 0);
  ASSERT_GT(FindTriggerIndexByName("_DT_DORM_DOOR"), 0);

  // Under camera control the machine reaches the new area's script at once.
  AreaTransitionManager::Reset();
  AreaTransitionManager::SetCameraControl(true);
  AreaTransitionManager::RequestTransition(CVector(1, 1, 1), 0.0f, 7, nullptr);
  AreaTransitionManager::Update();
  // Confirms that one update went all the way to this state. Stopping earlier would make the
  // trigger checks below meaningless.
  ASSERT_EQ(AreaTransitionManager::GetDoorState(), 8);
  EXPECT_LT(FindTriggerIndexByName("_DT_YARD_DOOR"), 1);
  EXPECT_GT(FindTriggerIndexByName("_DT_DORM_DOOR"), 0);  // kept by streaming

  CStreaming::GetInfo(kStreamFirstIpl + dorm)->flags &= ~STREAMFLAGS_DONT_DELETE;
  AreaTransitionManager::Reset();
  DATManager::Shutdown();
}

TEST_F(IplStoreTest, APlacedPointKeepsItsSoundAndTheValuesItCarries) {
  DATManager::Initialise();
  IpbWriter w;
  w.BeginSection("pont");
  const float at[3] = {45, 45, 0};
  w.PointRecord("emitters", 0, at);  // names n2-n6, values 1, 2 and 10-14
  w.EndSection();
  const std::vector<uint8_t> bytes = w.Bytes();
  // Runs the same bytes with and without a loaded bank, in a new slot each time, to show that the
  // sound is the one field that depends on it.
  for (bool bankLoaded : {false, true}) {
    struct LoadedBank : AudioService {
      bool LoadedBankSound(const char* name, uint32_t& sound) override {
        // Answers with a sound for "n4" alone, so a point that looked up any of its other names
        // would get 0 and fail the check.
        sound = std::string(name) == "n4" ? 0x00030007u : 0u;
        return true;
      }
    } bank;
    ScopedService<AudioService> audio{bankLoaded ? &bank : nullptr};
    const int32_t s = CIplStoreI::AddIplSlot(bankLoaded ? "with_bank" : "without_bank");
    ASSERT_TRUE(CIplStoreI::LoadIpl(s, bytes.data(), static_cast<uint32_t>(bytes.size()), true));
    ASSERT_TRUE(CIplStoreI::LoadIpl(s, nullptr, 0, true));
    PointList* list = GetPointListByName("_EMITTERS");
    ASSERT_NE(list, nullptr);
    const Point* p = list->GetFirstPoint();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->labelKey, ComputeNameHash("n3"));
    EXPECT_EQ(p->sound, bankLoaded ? 0x00030007u : 0u);
    EXPECT_EQ(p->placed.value, 2u);
    EXPECT_EQ(p->placed.values[0], 10u);
    EXPECT_EQ(p->placed.values[1], 11u);
    EXPECT_EQ(p->placed.nameKey, ComputeNameHash("n6"));
    // Removes the list before the next round, so that the lookup by name there cannot find this
    // round's list.
    CIplStoreI::RemoveIpl(s);
  }
  DATManager::Shutdown();
}

TEST_F(IplStoreTest, TheStartUpPassSkipsFilesTooLargeForItsBufferAndBadFiles) {
  ImgArchiveWriter writer;
  std::vector<uint8_t> huge = Placement({{10, 10}});
  // Padded with zeros to one byte over 0x1C000, that is 114,689 bytes. The start is still a
  // well-formed placement, so size is the reason for skipping it.
  huge.resize(0x1C000 + 1, 0);
  ASSERT_TRUE(writer.AddItem("huge.ipb", huge));
  ASSERT_TRUE(writer.AddItem("junk.ipb", std::vector<uint8_t>(30, 0xFF)));
  // Comes after the two bad files to show that neither of them ends the pass.
  ASSERT_TRUE(writer.AddItem("fine.ipb", Placement({{10, 10}})));
  ASSERT_TRUE(writer.WriteFiles(root_ + "/Stream/world.dir", root_ + "/Stream/world.img"));
  CdStreamInit(2, CdStreamMode::Synchronous);
  ASSERT_TRUE(CdStreamAddImage("Stream/world.img"));
  CStreaming::Init();
  // Cleared after Init, so the lines counted below come from the pass that is called next.
  plat::ClearLog();
  CStreaming::LoadCdDirectoryIPBFiles();
  // Each file has a slot even if its contents were refused; what marks a refused one is that its
  // bounds stay unknown.
  const CIplSlot* huge_ = CIplStoreI::GetSlot(CIplStoreI::FindIplSlot("huge"));
  const CIplSlot* junk = CIplStoreI::GetSlot(CIplStoreI::FindIplSlot("junk"));
  const CIplSlot* fine = CIplStoreI::GetSlot(CIplStoreI::FindIplSlot("fine"));
  ASSERT_TRUE(huge_ && junk && fine);
  EXPECT_FALSE(huge_->boundsKnown);
  EXPECT_FALSE(junk->boundsKnown);
  EXPECT_EQ(junk->keptData, nullptr);
  EXPECT_TRUE(fine->boundsKnown);
  EXPECT_GE(plat::LogLineCount(), 2u);
  EXPECT_EQ(Buildings(), 0);
}

// The script command writes both stores' files for "END" in any case and
// for nothing else; each file lists the slots in use, one a line.
TEST_F(IplStoreTest, LogLoadWritesBothStoreFilesForEndOnly) {
  ASSERT_GE(CIplStoreI::AddIplSlot("yard"), 0);
  ASSERT_GE(CColStore::AddColSlot("Yard_North"), 0);
  struct Case {
    std::optional<const char*> text;  // nullopt: nil
    bool writes;
  };
  // The last case writes: its files are read below.
  const Case cases[] = {{"End", true}, {"END", true},         {"ENDS", false}, {"yard", false},
                        {"", false},   {std::nullopt, false}, {"end", true}};
  lua_State* L = luaL_newstate();
  for (const Case& c : cases) {
    // Starts every case without the files, so finding one afterwards means that this case wrote
    // it. Removing a file that does not exist is not an error.
    std::filesystem::remove(std::filesystem::path(root_) / "IplStore.txt");
    std::filesystem::remove(std::filesystem::path(root_) / "ColStore.txt");
    // Empties the stack left by the previous case, so the value pushed next is the command's first
    // argument.
    lua_settop(L, 0);
    if (c.text)
      lua_pushstring(L, *c.text);
    else
      lua_pushnil(L);
    ScriptCmd_LogLoad(L);
    const char* label = c.text ? *c.text : "nil";
    EXPECT_EQ(Exists("IplStore.txt"), c.writes) << label;
    EXPECT_EQ(Exists("ColStore.txt"), c.writes) << label;
  }
  lua_close(L);
  const std::string ipl = Get("IplStore.txt");
  const std::string col = Get("ColStore.txt");
  EXPECT_EQ(ipl.rfind("Slot\tName\tArea", 0), 0u) << ipl;
  // The slot was added without a file and never measured, so its area is still -1.
  EXPECT_NE(ipl.find("\tyard\t-1\t"), std::string::npos) << ipl;
  EXPECT_NE(ipl.find("\tgeneric\t"), std::string::npos) << ipl;
  EXPECT_EQ(col.rfind("Slot\tName\tMinX", 0), 0u) << col;
  EXPECT_EQ(col.substr(col.size() - 2), "\r\n");
  // Two slots each: generic and the one added, under the header.
  EXPECT_EQ(std::count(ipl.begin(), ipl.end(), '\n'), 3) << ipl;
}

}  // namespace

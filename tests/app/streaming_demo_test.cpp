// The headless run reads the demo archive's items through the reader during
// its frames and reports them in its summary.
#include <gtest/gtest.h>

#include "story/speech/lip_sync_table.h"

#include "app/demo_areas.h"
#include "app/demo_walk.h"
#include "app/game_state.h"
#include "render/objects/txd_store.h"
#include "world/region/area_transitions.h"
#include "shell_harness.h"
#include "world/queries/col_store.h"
#include "world/region/ipl_store.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_kinds.h"

namespace shelltest {
namespace {

class StreamingDemoTest : public ShellTest {};

TEST_F(StreamingDemoTest, FramesLoadTheDemoItems) {
  RunWinMain(12);
  // The lip-sync files at start-up (the dialogue's and the ten greetings'); both collision files
  // read once when the scripts start, with the two default prop trees; the handball the second
  // civilian carries, loaded before the peds are made; the yard's ground, tower,
  // marker and lamp and their dictionary, the bin's two items, the notice board and the proxy
  // read in its place, the tag wall, the tag spot's proxy and the spot's tree,
  // asked for by region streaming round the player during the frames (the
  // shed is out of reach); the bike of the ride and the car of the drive with
  // its wheel, made ahead once their collision is in; the radar's six tile
  // dictionaries round the player. The placement files were read once to
  // measure them and are placed from the bytes kept.
  EXPECT_EQ(CStreaming::GetItemsConvertedCount(), 37u);
  EXPECT_EQ(LeastFormConversions(StreamingKind::Model), 13u);
  // The lip files went to the lip-sync table, which released the items.
  EXPECT_EQ(LeastFormConversions(StreamingKind::LipSync), 0u);
  EXPECT_EQ(CLipSyncTable::FilesRegistered(), 11);
  // The box's dictionary and the radar's tiles are real ones, loaded by the
  // texture store.
  EXPECT_EQ(LeastFormConversions(StreamingKind::Txd), 0u);
  EXPECT_EQ(CTxdStore::CountStreamedLoads(), 7u);
  EXPECT_EQ(LeastFormConversions(StreamingKind::Collision), 0u);
  // Collision is built around the player only, from the bytes kept since
  // start-up: the yard once, never the far shed.
  EXPECT_EQ(CColStore::GetStats().built, 1u);
  EXPECT_EQ(CColStore::GetStats().dropped, 0u);
  EXPECT_EQ(LeastFormConversions(StreamingKind::Ipl), 0u);
  EXPECT_EQ(CIplStoreI::GetStats().measured, 3u);
  EXPECT_EQ(CIplStoreI::GetStats().placed, 1u);
  EXPECT_EQ(LeastFormConversions(StreamingKind::Script), 0u);
  EXPECT_EQ(CStreaming::GetFailedItemCount(), 0u);
  EXPECT_GE(CStreaming::GetReadsIssuedCount(), 2u);
}

TEST_F(StreamingDemoTest, TwoRunsEndInTheSameState) {
  RunWinMain(12);
  const uint64_t first = HashAllGameState();
  const uint32_t loaded = CStreaming::GetItemsConvertedCount();
  ResetEverything();
  RunWinMain(12);
  EXPECT_EQ(CStreaming::GetItemsConvertedCount(), loaded);
  EXPECT_EQ(HashAllGameState(), first);
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

class DemoWalkTest : public ShellTest {
 protected:
  void TearDown() override {
    EnableDemoWalk(false);
    EnableDemoAreaTransition(false);
    ShellTest::TearDown();
  }
  static void Walk(uint32_t frames) {
    EnableDemoWalk(true);
    EnableDemoAreaTransition(true);
    RunWinMain(frames);
  }
};

TEST_F(DemoWalkTest, TheWalkStreamsPlacementAndCollisionInAndOut) {
  Walk(120);
  EXPECT_TRUE(IsDemoWalkDone());
  const IplStoreStats ipl = CIplStoreI::GetStats();
  // West at the start, east at the shed, west again, then the dormitory
  // once the door takes the player inside.
  EXPECT_EQ(ipl.measured, 3u);
  EXPECT_EQ(ipl.placed, 4u);
  EXPECT_GE(ipl.removed, 3u);
  EXPECT_GE(CColStore::GetStats().built, 3u);
  EXPECT_GE(CColStore::GetStats().dropped, 2u);
  EXPECT_EQ(GetCurrentArea(), 14);
}

TEST_F(DemoWalkTest, TheWalkGoesInThroughTheDormitorysDoorTrigger) {
  Walk(120);
  // The walk ends in the door's trigger and asks for nothing itself: the
  // door took the player to its point in area 14.
  EXPECT_TRUE(IsDemoWalkDone());
  EXPECT_EQ(GetCurrentArea(), 14);
  EXPECT_FLOAT_EQ(GetDemoWalkPosition().x, -20.0f);
  EXPECT_FLOAT_EQ(GetDemoWalkPosition().y, 15.0f);
  // The world data went at shutdown, and the door list with it.
  EXPECT_EQ(AreaTransitionManager::GetDoorCount(), 0);
}

TEST_F(DemoWalkTest, TwoWalksGiveTheSameStateAtEveryCheckedFrame) {
  for (uint32_t frames = 10; frames <= 90; frames += 20) {
    Walk(frames);
    const uint64_t first = HashAllGameState();
    const CVector at = GetDemoWalkPosition();
    ResetEverything();
    Walk(frames);
    EXPECT_EQ(HashAllGameState(), first) << frames;
    EXPECT_EQ(GetDemoWalkPosition().x, at.x) << frames;
    ResetEverything();
  }
}

}  // namespace
}  // namespace shelltest

// Requests, the read channels, conversion and removal.
#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>
#include <cstring>
#include <cstdio>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "world/region/world_provider.h"
#include "world/region/world_streaming.h"
#include "tests/support/case_names.h"
#include "tests/support/anim_records.h"
#include "anim/am_manager.h"
#include "app/core/cd_stream.h"
#include "app/core/name_hash.h"
#include "app/core/frame_timer.h"
#include "platform/faults.h"
#include "render/objects/txd_store.h"
#include "streaming_fixture.h"

namespace {

// Slots are given in the order in which names first appear in the archive, so the number is a
// position among the .ipb items. Being plain arithmetic, this can be used in the static case
// tables; ColId looks a name up and needs the directories to have been read.
int32_t IplId(int slot) { return kStreamFirstIpl + slot; }
int32_t ColId(const char* name) {
  return StreamingIdForSlot(StreamingKind::Collision,
                            StreamedSlotTableFind(StreamingKind::Collision, name));
}

// A value of -1 is an empty place in the channel. Skipping it keeps the order of the ids but not
// their places.
std::vector<int32_t> ChannelIds(int channel) {
  std::vector<int32_t> ids;
  for (int32_t id : CStreaming::GetChannel(channel).ids)
    if (id != -1) ids.push_back(id);
  return ids;
}

class RequestTest : public StreamingTest {
 protected:
  void SetUp() override {
    StreamingTest::SetUp();
    AddModelRecords();
  }
  // Models have to be defined before this call, because Init matches the .nif names against them.
  // Init also leaves some requests of its own waiting, so tests that count requests run one frame
  // first.
  void Start(const std::vector<TestItem>& items) {
    // The reader's start-up read leaves its read end after sector 0; items
    // start there so disc order begins with the first one.
    WriteArchive(items, "Stream/world", 1);
    StartReader();
    InitStreaming();
    RecordConversions();
  }
};

// A directory entry far larger than any item is refused on its own: the
// streaming buffer stays small and every other item still loads.
TEST_F(RequestTest, AHugeDirectoryEntryIsRefusedAndTheRestStillLoad) {
  WriteArchive({{"i0.ipb", 1}, {"i1.ipb", 2}}, "Stream/world", 1);
  // Both entries start at sector 1. The second is 2^21 sectors long, which is 2^32 bytes and would
  // wrap to 0 in a 32-bit byte count, so the limit has to be checked in sectors or in a wider
  // type.
  for (const uint32_t sectors : {100000u, 1u << 21}) {
    uint8_t entry[32] = {};
    entry[0] = 1;  // at sector 1
    // The size is stored with the lowest byte first: 100000 is 0x186A0 and becomes A0 86 01 00.
    // The name follows at byte 8 and is ended by the zeros of the entry.
    for (int b = 0; b < 4; ++b) entry[4 + b] = static_cast<uint8_t>(sectors >> (8 * b));
    std::memcpy(entry + 8, "i2.ipb", 6);
    // Opened for appending, so the two good entries stay in front.
    std::FILE* dir = std::fopen((root_ + "/Stream/world.dir").c_str(), "ab");
    ASSERT_NE(dir, nullptr);
    std::fwrite(entry, 1, sizeof entry, dir);
    std::fclose(dir);
  }
  // A sparse image long enough for the entries, so only their size is wrong.
  ASSERT_EQ(truncate((root_ + "/Stream/world.img").c_str(), (off_t{1} << 21) * 2048 + 4096), 0);
  StartReader();
  InitStreaming();
  RecordConversions();
  EXPECT_EQ(CStreaming::GetLargestItemSectors(), 2u);
  EXPECT_TRUE(LogMentions("2 entries are larger than"));
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
  CStreaming::RequestModel(IplId(1), STREAMFLAGS_FORCE);
  CStreaming::LoadAllRequestedModels(false);
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_LOADED);
  EXPECT_EQ(State(IplId(1)), STREAMSTATE_LOADED);
}

// The dictionary is requested along with the model. The model lies at sector 1 and the dictionary
// at 2, so the choice goes against disc order until the dictionary is loaded, and the conversions
// come in that order too.
TEST_F(RequestTest, AModelWaitsForItsDictionary) {
  DefineModel(1, "a", kModelInfoSimple, "atex");
  Start({{"a.nif", 1}, {"atex.nft", 1}});
  const int32_t txd = TxdId("atex");
  CStreaming::RequestModel(1, STREAMFLAGS_FORCE);
  EXPECT_EQ(State(1), STREAMSTATE_REQUESTED);
  EXPECT_EQ(State(txd), STREAMSTATE_REQUESTED);
  // The model lies first on disc but cannot be read before its dictionary.
  EXPECT_EQ(CStreaming::NextFileOnCd(0, false), txd);

  RunFrames(6);
  EXPECT_EQ(State(1), STREAMSTATE_LOADED);
  EXPECT_EQ(State(txd), STREAMSTATE_LOADED);
  EXPECT_EQ(SeenIds(), (std::vector<int32_t>{txd, 1}));
}

// The seasonal bits say where an item's data was taken from and must outlive requests. The flags
// are compared as a whole, so the test also shows that the request adds its own flag and nothing
// more, on the model and on the dictionary it passes the flag to.
TEST_F(RequestTest, ARequestKeepsTheSeasonalMarks) {
  DefineModel(1, "a", kModelInfoSimple, "atex");
  Start({{"a.nif", 1}, {"atex.nft", 1}});
  const int32_t txd = TxdId("atex");
  CStreaming::GetInfo(1)->flags |= STREAMFLAGS_WINTER;
  CStreaming::GetInfo(txd)->flags |= STREAMFLAGS_SPRING;
  CStreaming::RequestModel(1, STREAMFLAGS_MISSION);
  EXPECT_EQ(CStreaming::GetInfo(1)->flags, STREAMFLAGS_WINTER | STREAMFLAGS_MISSION);
  EXPECT_EQ(CStreaming::GetInfo(txd)->flags, STREAMFLAGS_SPRING | STREAMFLAGS_MISSION);
  CStreaming::LoadAllRequestedModels(false);
  ASSERT_EQ(State(1), STREAMSTATE_LOADED);
  // A request of a loaded model too.
  CStreaming::RequestModel(1, STREAMFLAGS_DONT_DELETE);
  EXPECT_EQ(CStreaming::GetInfo(1)->flags & STREAMFLAGS_SEASONAL, STREAMFLAGS_WINTER);
}

// What a script's clean-up asks of the world: its model and the model's
// dictionary lose the mission hold.
TEST_F(RequestTest, TheWorldServiceDropsAScriptsMissionHold) {
  DefineModel(1, "a", kModelInfoSimple, "atex");
  Start({{"a.nif", 1}, {"atex.nft", 1}});
  const int32_t txd = TxdId("atex");
  CStreaming::RequestModel(1, STREAMFLAGS_MISSION);
  CStreaming::LoadAllRequestedModels(false);
  ASSERT_EQ(State(1), STREAMSTATE_LOADED);
  WorldProvider world;
  // The release names only the model; the dictionary got its hold through the model's request and
  // has to lose it the same way.
  world.ReleaseMissionModel(1);
  EXPECT_EQ(CStreaming::GetInfo(1)->flags & STREAMFLAGS_MISSION, 0);
  EXPECT_EQ(CStreaming::GetInfo(txd)->flags & STREAMFLAGS_MISSION, 0);
}

// What the world tells of a model's record: its state as it is asked for,
// read and loaded, and a linked model's request.
TEST_F(RequestTest, TheWorldServiceTellsARecordsStateAndRequestsALinkedModel) {
  DefineModel(1, "a", kModelInfoSimple, "atex");
  Start({{"a.nif", 1}, {"atex.nft", 1}});
  WorldProvider world;
  int32_t state = -1;
  ASSERT_TRUE(world.ModelStreamState(1, &state));
  EXPECT_EQ(state, STREAMSTATE_NOTLOADED);
  EXPECT_FALSE(world.IsModelLoadedOrRequested(1));
  EXPECT_FALSE(world.ModelLoading(1));

  world.RequestModel(1);
  ASSERT_TRUE(world.ModelStreamState(1, &state));
  EXPECT_EQ(state, STREAMSTATE_REQUESTED);
  EXPECT_TRUE(world.IsModelLoadedOrRequested(1));
  // The state is set by hand to look at the reading case without a channel, and set back
  // afterwards so that the record agrees with the request list it is still on.
  CStreaming::GetInfo(1)->loadState = STREAMSTATE_READING;
  EXPECT_TRUE(world.ModelLoading(1));
  CStreaming::GetInfo(1)->loadState = STREAMSTATE_REQUESTED;

  CStreaming::LoadAllRequestedModels(false);
  ASSERT_TRUE(world.ModelStreamState(1, &state));
  EXPECT_EQ(state, STREAMSTATE_LOADED);
  EXPECT_FALSE(world.ModelLoading(1));

  // Ids streaming keeps no record of: nothing to tell, nothing requested.
  for (const int32_t id : {-1, 1 << 20}) {
    EXPECT_FALSE(world.ModelStreamState(id, &state)) << id;
    EXPECT_FALSE(world.ModelLoading(id)) << id;
    // An id without a record counts as loaded or requested although nothing is, unlike the two
    // questions above, which answer false.
    EXPECT_TRUE(world.IsModelLoadedOrRequested(id)) << id;
    world.RequestModel(id);
  }
  EXPECT_EQ(CStreaming::GetRequestedCount(), 0);
}

// The texture store asks streaming through the world for its dictionaries,
// and its last reference's release drops the item.
TEST_F(RequestTest, TheTextureStoreRequestsAndDropsItsDictionariesThroughTheWorld) {
  Start({{"t.nft", 1}});
  // The store reaches streaming through this service, so it has to be in place before the slot is
  // requested.
  ScopedProvider<WorldService, WorldProvider> world;
  const int slot = CTxdStore::FindSlot("t");
  ASSERT_GE(slot, 0);
  CTxdStore::RequestSlot(slot, STREAMFLAGS_FORCE);
  EXPECT_TRUE(CStreaming::IsOnRequestList(TxdId("t")));
  CStreaming::LoadAllRequestedModels(false);
  ASSERT_EQ(State(TxdId("t")), STREAMSTATE_LOADED);
  // With two references the first release leaves the dictionary loaded, and the second, which
  // brings the count to 0, removes it.
  CTxdStore::AddSlotRef(slot);
  CTxdStore::AddSlotRef(slot);
  CTxdStore::ReleaseSlotRef(slot);
  EXPECT_EQ(State(TxdId("t")), STREAMSTATE_LOADED);
  CTxdStore::ReleaseSlotRef(slot);
  EXPECT_EQ(State(TxdId("t")), STREAMSTATE_NOTLOADED);
}

TEST_F(RequestTest, TheWalkRequestsAMissingDictionary) {
  DefineModel(1, "a", kModelInfoSimple, "atex");
  Start({{"a.nif", 1}, {"atex.nft", 1}});
  const int32_t txd = TxdId("atex");
  CStreaming::RequestModel(1, STREAMFLAGS_FORCE);
  // The model stays on the request list while its dictionary is taken away, so it could wait
  // forever if nobody asked for the dictionary again.
  CStreaming::RemoveModel(txd);
  EXPECT_EQ(State(txd), STREAMSTATE_NOTLOADED);
  // Choosing the next item is more than a question here: when it meets a model whose dictionary is
  // not loaded, it requests the dictionary and picks it.
  EXPECT_EQ(CStreaming::NextFileOnCd(0, false), txd);
  EXPECT_EQ(State(txd), STREAMSTATE_REQUESTED);
  CStreaming::LoadAllRequestedModels(false);
  EXPECT_EQ(SeenIds(), (std::vector<int32_t>{txd, 1}));
}

struct ChainCase {
  const char* name;
  std::vector<TestItem> items;
  std::vector<int32_t> request;   // ids requested with FORCE
  std::vector<int32_t> expected;  // ids channel 0 takes
  // The sectors of the expected items together. In the case of at most L sectors the largest item
  // has 4, so 1 + 1 + 1 = 3 fits and taking i3 as well would make 7.
  uint32_t sectors;
};

// A large item that is never asked for makes L large enough that only the
// rule under test ends a run. Peds are models 10-12 (txd "pedtex", loaded beforehand); model 13 is
// a simple model with the same dictionary.
const ChainCase kChains[] = {
    {"at_most_four_items",
     {{"i0.ipb", 1},
      {"i1.ipb", 1},
      {"i2.ipb", 1},
      {"i3.ipb", 1},
      {"i4.ipb", 1},
      {"i5.ipb", 1},
      {"big.col", 8}},
     {IplId(0), IplId(1), IplId(2), IplId(3), IplId(4), IplId(5)},
     {IplId(0), IplId(1), IplId(2), IplId(3)},
     4},
    {"at_most_l_sectors",
     {{"i0.ipb", 1}, {"i1.ipb", 1}, {"i2.ipb", 1}, {"i3.ipb", 4}},
     {IplId(0), IplId(1), IplId(2), IplId(3)},
     {IplId(0), IplId(1), IplId(2)},
     3},
    {"a_single_item_may_fill_l",
     {{"i0.ipb", 4}, {"i1.ipb", 1}},
     {IplId(0), IplId(1)},
     {IplId(0)},
     4},
    {"stops_at_an_item_not_requested",
     {{"i0.ipb", 1}, {"i1.ipb", 1}, {"i2.ipb", 1}, {"big.col", 8}},
     {IplId(0), IplId(2)},
     {IplId(0)},
     1},
    {"never_two_peds",
     {{"pedtex.nft", 1}, {"p1.nif", 1}, {"p2.nif", 1}, {"p3.nif", 1}, {"big.col", 8}},
     {10, 11, 12},
     {10},
     1},
    {"a_ped_and_a_simple_model",
     {{"pedtex.nft", 1}, {"p1.nif", 1}, {"s.nif", 1}, {"p2.nif", 1}, {"big.col", 8}},
     {10, 13, 11},
     {10, 13},
     2},
};

class ChainTest : public RequestTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ChainTest, ChannelTakesARunOfRequestedItems) {
  const ChainCase& c = GetParam();
  DefineModel(10, "p1", kModelInfoPed, "pedtex");
  DefineModel(11, "p2", kModelInfoPed, "pedtex");
  DefineModel(12, "p3", kModelInfoPed, "pedtex");
  DefineModel(13, "s", kModelInfoSimple, "pedtex");
  Start(c.items);
  // Defining the peds makes the slot in each case, so the slot alone says nothing; a size above 0
  // shows that the archive holds the dictionary.
  if (TxdId("pedtex") >= 0 && CStreaming::GetInfo(TxdId("pedtex"))->size > 0) {
    // With the dictionary loaded and held, the models can be chosen at once and the run is decided
    // by the rule under test and not by waiting for the dictionary.
    CStreaming::RequestModel(TxdId("pedtex"), STREAMFLAGS_DONT_DELETE);
    CStreaming::LoadAllRequestedModels(false);
    ASSERT_EQ(State(TxdId("pedtex")), STREAMSTATE_LOADED);
  }
  for (int32_t id : c.request) CStreaming::RequestModel(id, STREAMFLAGS_FORCE);
  // One update starts the read on channel 0 but does not convert it yet, so the run can still be
  // seen in the channel.
  CStreaming::Update();
  EXPECT_EQ(ChannelIds(0), c.expected);
  EXPECT_EQ(CStreaming::GetChannel(0).sectorCount, static_cast<int32_t>(c.sectors));
  for (int32_t id : c.expected) EXPECT_EQ(State(id), STREAMSTATE_READING);
  RunFrames(20);
  // What the first run left out must be picked up by later ones.
  for (int32_t id : c.request) EXPECT_EQ(State(id), STREAMSTATE_LOADED) << id;
}

INSTANTIATE_TEST_SUITE_P(Table, ChainTest, ::testing::ValuesIn(kChains), CaseName());

// The first line shows that a converter was given the start of its own item, and the size that it
// got whole sectors: i1 has 3 sectors and so 6144 bytes.
TEST_F(RequestTest, ConvertersGetTheItemsOwnBytes) {
  Start({{"i0.ipb", 1}, {"i1.ipb", 3}, {"i2.ipb", 2}});
  for (int i = 0; i < 3; ++i) CStreaming::RequestModel(IplId(i), STREAMFLAGS_FORCE);
  RunFrames(8);
  ASSERT_EQ(Seen().size(), 3u);
  const char* names[] = {"i0.ipb", "i1.ipb", "i2.ipb"};
  const uint32_t sizes[] = {1, 3, 2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Seen()[i].slot, i);
    EXPECT_EQ(Seen()[i].firstLine, names[i]);
    EXPECT_EQ(Seen()[i].size, sizes[i] * 2048u);
  }
}

TEST_F(RequestTest, UnflaggedRequestsLastOneFrame) {
  // The collision files are not requested and lie between the others, so channel 0 takes i0 alone.
  // i1 has no flag and is dropped at the end of the frame, while i2 is kept by its mission flag
  // and makes the remaining count 1.
  Start({{"i0.ipb", 1}, {"g0.col", 1}, {"i1.ipb", 1}, {"g1.col", 1}, {"i2.ipb", 1}});
  CStreaming::RequestModel(IplId(0), 0);
  CStreaming::RequestModel(IplId(1), 0);
  CStreaming::RequestModel(IplId(2), STREAMFLAGS_MISSION);
  CStreaming::Update();
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_READING);  // taken before the frame ended
  EXPECT_EQ(State(IplId(1)), STREAMSTATE_NOTLOADED);
  EXPECT_EQ(State(IplId(2)), STREAMSTATE_REQUESTED);
  EXPECT_EQ(CStreaming::GetRequestedCount(), 1);
}

TEST_F(RequestTest, RemovingAnItemBeingReadClearsItsChannelSlot) {
  // The item of 2 sectors raises the read limit, so that i0 and i1 go into one read.
  Start({{"i0.ipb", 1}, {"i1.ipb", 1}, {"big.col", 2}});
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
  CStreaming::RequestModel(IplId(1), STREAMFLAGS_FORCE);
  CStreaming::Update();
  ASSERT_EQ(ChannelIds(0), (std::vector<int32_t>{IplId(0), IplId(1)}));
  // The read itself goes on. Clearing the place in the channel is what keeps the bytes of i0 from
  // being converted when they arrive, while i1 from the same read still loads.
  CStreaming::RemoveModel(IplId(0));
  EXPECT_EQ(ChannelIds(0), (std::vector<int32_t>{IplId(1)}));
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_NOTLOADED);
  RunFrames(4);
  EXPECT_EQ(SeenIds(), (std::vector<int32_t>{IplId(1)}));
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_NOTLOADED);
}

// --- Read failures ---------------------------------------------------------------------------

class ReadFailureTest : public RequestTest {
 protected:
  // A negative count makes reads fail until the next call, 0 lets them pass, and a positive count
  // fails that many. The hook stays installed with 0, and readsSeen_ goes on counting across
  // calls.
  void FailReads(int count) {
    failuresLeft_ = count;
    CdStreamSetReadHook([this](int, uint32_t, uint32_t) {
      ++readsSeen_;
      if (failuresLeft_ == 0) return;
      if (failuresLeft_ > 0) --failuresLeft_;
      // The fault is armed for one read, so each failing read needs the hook to arm it afresh.
      plat::ArmFault(plat::Fault::kFileRead, 1);  // this read fails
    });
  }
  std::atomic<int> failuresLeft_{0};
  std::atomic<int> readsSeen_{0};
};

TEST_F(ReadFailureTest, AReadThatKeepsFailingIsGivenUp) {
  Start({{"i0.ipb", 1}, {"i1.ipb", 1}});
  FailReads(-1);
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
  // The channels take turns, so three frames are needed: the first starts the read on channel 0
  // and the third comes back to it and finds the error.
  RunFrames(3);
  EXPECT_EQ(CStreaming::s_readErrorChannel, 0);
  EXPECT_EQ(CStreaming::GetChannel(0).state, kChannelError);
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_READING);

  // Starts at 3 for the frames already run. The limit of 20000 ends the loop if the read is never
  // given up.
  int frames = 3;
  bool paused = false;
  while (CStreaming::s_readErrorChannel != -1 && frames < 20000) {
    CStreaming::Update();
    ++frames;
    // The pause of game time is looked for after the retry count has passed its threshold, since
    // the first retries run without one.
    if (CStreaming::GetChannel(0).retryCount > kReadRetriesBeforePause) {
      paused = paused || CFrameTimer::m_readFailurePause != 0;
    }
  }
  EXPECT_TRUE(paused);
  // Giving up may cost about two frames for each retry, with ten spare for the start and the end.
  EXPECT_LT(frames, 2 * kReadRetriesGiveUp + 10);
  EXPECT_EQ(CStreaming::s_readErrorChannel, -1);
  EXPECT_EQ(CFrameTimer::m_readFailurePause, 0);
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_NOTLOADED);
  // The failure is remembered for the item and not only for the channel, which is why the request
  // below is refused although reads work again.
  EXPECT_TRUE(CStreaming::HasItemFailed(IplId(0)));
  EXPECT_TRUE(LogMentions("given up"));
  EXPECT_TRUE(Seen().empty());

  // Streaming goes on with other items; the failed one is refused.
  FailReads(0);
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
  CStreaming::RequestModel(IplId(1), STREAMFLAGS_FORCE);
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_NOTLOADED);
  RunFrames(4);
  EXPECT_EQ(State(IplId(1)), STREAMSTATE_LOADED);
}

// The input test reads the stalled read's retry count through the world.
TEST_F(ReadFailureTest, TheWorldTellsTheStalledReadsRetryCount) {
  Start({{"i0.ipb", 1}});
  WorldProvider world;
  // The value is -1 while no channel is in error, before the failure and again after the read has
  // been given up.
  EXPECT_EQ(world.StreamingReadRecordValue(), -1);
  FailReads(-1);
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
  RunFrames(3);
  ASSERT_EQ(CStreaming::s_readErrorChannel, 0);
  EXPECT_EQ(world.StreamingReadRecordValue(), CStreaming::GetChannel(0).retryCount);
  for (int i = 0; i < 20000 && CStreaming::s_readErrorChannel != -1; ++i) CStreaming::Update();
  EXPECT_EQ(world.StreamingReadRecordValue(), -1);
}

TEST_F(ReadFailureTest, AReadThatRecoversLoads) {
  Start({{"i0.ipb", 1}});
  FailReads(5);
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
  RunFrames(40);
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_LOADED);
  EXPECT_EQ(CStreaming::s_readErrorChannel, -1);
  EXPECT_EQ(CFrameTimer::m_readFailurePause, 0);
  EXPECT_FALSE(CStreaming::HasItemFailed(IplId(0)));
  // Five reads fail and the sixth brings the data.
  EXPECT_EQ(readsSeen_.load(), 6);
}

// A loading call that waits must not hang on a bad item. The first item uses up its whole
// allowance of tries and is given up, then the second is read with one try, hence
// kSyncReadAttempts + 1 reads in all.
TEST_F(ReadFailureTest, SynchronousLoadingGivesUpAfterBoundedAttempts) {
  Start({{"i0.ipb", 1}, {"i1.ipb", 1}});
  FailReads(kSyncReadAttempts);  // every attempt for the first item fails
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
  CStreaming::RequestModel(IplId(1), STREAMFLAGS_FORCE);
  CStreaming::LoadAllRequestedModels(false);
  EXPECT_EQ(CStreaming::GetRequestedCount(), 0);
  EXPECT_TRUE(CStreaming::HasItemFailed(IplId(0)));
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_NOTLOADED);
  EXPECT_EQ(State(IplId(1)), STREAMSTATE_LOADED);
  EXPECT_EQ(readsSeen_.load(), kSyncReadAttempts + 1);
}

// The channel is left in error by one failed read. Synchronous loading has to finish or redo that
// item and clear the error, since the item has left the request list and no new request would
// bring it back.
TEST_F(ReadFailureTest, SynchronousLoadingTakesOverAChannelInError) {
  Start({{"i0.ipb", 1}});
  FailReads(1);
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
  RunFrames(3);
  ASSERT_EQ(CStreaming::s_readErrorChannel, 0);
  CStreaming::LoadAllRequestedModels(false);
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_LOADED);
  EXPECT_EQ(CStreaming::s_readErrorChannel, -1);
  EXPECT_EQ(CStreaming::GetChannel(0).state, kChannelIdle);
}

TEST_F(RequestTest, ASecondInitKeepsTheListsAndBadChannelsAreRefused) {
  Start({{"i0.ipb", 1}, {"i1.ipb", 1}});
  RunFrames(1);  // start-up's lip-sync requests end with the frame
  ASSERT_EQ(CStreaming::GetRequestedCount(), 0);
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
  CStreaming::RequestModel(IplId(1), STREAMFLAGS_FORCE);
  // A second Init must return without resetting the lists, or the two requests would be lost while
  // their records still said requested.
  CStreaming::Init();
  EXPECT_TRUE(LogMentions("already initialised"));
  EXPECT_EQ(CStreaming::GetRequestedCount(), 2);
  // With no buffer and a size of 0 the call just counts, which checks the list itself against the
  // separate counter.
  EXPECT_EQ(CStreaming::GetRequestListIds(nullptr, 0), 2);
  // There are two channels, 0 and 1, so 2 is the first index past the end.
  for (int32_t channel : {-1, 2, 1000}) EXPECT_FALSE(CStreaming::ProcessLoadingChannel(channel));
  CStreaming::LoadAllRequestedModels(false);
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_LOADED);
  EXPECT_EQ(State(IplId(1)), STREAMSTATE_LOADED);
  EXPECT_EQ(CStreaming::GetRequestedCount(), 0);
}

TEST_F(RequestTest, ACollisionLoadedOutsideTheRequestsDoesNotStallTheChannels) {
  Start({{"g.col", 1}, {"i0.ipb", 1}});
  RunFrames(1);  // start-up's lip-sync requests end with the frame
  const int32_t col = ColId("g");
  CStreaming::RequestModel(col, STREAMFLAGS_FORCE);
  // The item becomes loaded while its request is still on the list, and it lies before i0 on disc.
  // The choice of the next item must take it off the list without reading it; otherwise it would
  // be met first each time and i0 would not be reached. The conversions therefore show i0 alone.
  CStreaming::SetCollisionSlotLoaded(col - kStreamFirstCol, true);
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
  RunFrames(8);
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_LOADED);
  EXPECT_EQ(State(col), STREAMSTATE_LOADED);
  EXPECT_FALSE(CStreaming::IsOnRequestList(col));
  EXPECT_EQ(CStreaming::GetRequestListIds(nullptr, 0), 0);
  EXPECT_EQ(CStreaming::GetRequestedCount(), 0);
  EXPECT_EQ(SeenIds(), std::vector<int32_t>{IplId(0)});
}

// --- Conversion failures ----------------------------------------------------------------------

TEST_F(RequestTest, AFailedConversionIsRequestedAgain) {
  Start({{"i0.ipb", 1}});
  // One failure, then the converter succeeds. The first three frames end with the failed item back
  // in channel 0, and four more bring it round to a second conversion.
  FailConversions(StreamingKind::Ipl, 1);
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
  CStreaming::Update();
  CStreaming::Update();
  CStreaming::Update();  // channel 0 again: converted, failed, requested and taken again
  EXPECT_EQ(Seen().size(), 1u);
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_READING);
  EXPECT_EQ(ChannelIds(0), std::vector<int32_t>{IplId(0)});
  RunFrames(4);
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_LOADED);
  EXPECT_EQ(Seen().size(), 2u);
}

TEST_F(RequestTest, AConversionThatKeepsFailingIsGivenUp) {
  Start({{"i0.ipb", 1}});
  // More failures than streaming has patience for, so the loading call can end only by giving the
  // item up. The count of conversions shows that the limit is exact.
  FailConversions(StreamingKind::Ipl, 1000);
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
  CStreaming::LoadAllRequestedModels(false);
  EXPECT_EQ(Seen().size(), static_cast<size_t>(kConvertFailuresGiveUp));
  EXPECT_TRUE(CStreaming::HasItemFailed(IplId(0)));
  EXPECT_EQ(CStreaming::GetRequestedCount(), 0);
}

TEST_F(RequestTest, AFailingDictionaryDoesNotKeepPriority) {
  Start({{"t.nft", 1}, {"g.col", 1}, {"i0.ipb", 1}});
  FailConversions(StreamingKind::Txd, 1000);
  const int32_t txd = TxdId("t");
  // The plain request beside it shows what priority costs: while a priority request is waiting,
  // priority loading leaves i0 alone, so a dictionary that kept its priority for good would hold
  // up the rest.
  CStreaming::RequestModel(txd, STREAMFLAGS_FORCE | STREAMFLAGS_PRIORITY);
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
  // Priority loading reads only the dictionary; its first failure keeps
  // PRIORITY for one more try, the second does not.
  CStreaming::LoadAllRequestedModels(true);
  EXPECT_EQ(CStreaming::GetPriorityRequestedCount(), 1);
  CStreaming::LoadAllRequestedModels(true);
  EXPECT_EQ(CStreaming::GetPriorityRequestedCount(), 0);
  // The request itself survives the loss of priority and is tried again as an ordinary one.
  EXPECT_EQ(State(txd), STREAMSTATE_REQUESTED);
  EXPECT_FALSE(CStreaming::GetInfo(txd)->flags & STREAMFLAGS_PRIORITY);
  EXPECT_EQ(Seen().size(), 2u);
  // The channels read the rest; the dictionary is given up after a few tries.
  RunFrames(30);
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_LOADED);
  EXPECT_TRUE(CStreaming::HasItemFailed(txd));
  EXPECT_EQ(State(txd), STREAMSTATE_NOTLOADED);
  EXPECT_EQ(Seen().size() - 1, static_cast<size_t>(kConvertFailuresGiveUp));  // i0 once
  EXPECT_EQ(CStreaming::GetRequestedCount(), 0);
}

TEST_F(RequestTest, OnlyAFailingDictionaryGetsPriorityBack) {
  struct Case {
    const char* item;
    StreamingKind kind;
    bool keepsPriority;
  };
  // Of the three kinds tried, a dictionary alone is asked for again with its priority, as models
  // may be waiting for it.
  const Case cases[] = {
      {"g.col", StreamingKind::Collision, false},
      {"i1.ipb", StreamingKind::Ipl, false},
      {"t.nft", StreamingKind::Txd, true},
  };
  Start({{"g.col", 1}, {"i1.ipb", 1}, {"t.nft", 1}, {"i0.ipb", 1}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const int32_t id = c.kind == StreamingKind::Collision ? ColId("g")
                       : c.kind == StreamingKind::Ipl     ? IplId(1)
                                                          : TxdId("t");
    FailConversions(c.kind, 1);
    CStreaming::RequestModel(id, STREAMFLAGS_FORCE | STREAMFLAGS_PRIORITY);
    CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
    // A budget of one: the item is read, fails and is asked for again.
    CStreaming::LoadAllRequestedModels(true);
    EXPECT_EQ(State(id), STREAMSTATE_REQUESTED);
    EXPECT_EQ((CStreaming::GetInfo(id)->flags & STREAMFLAGS_PRIORITY) != 0, c.keepsPriority);
    EXPECT_EQ(CStreaming::GetPriorityRequestedCount(), c.keepsPriority ? 1 : 0);
    // Finishes the round with a conversion that succeeds, so the next case starts with an empty
    // request list and no priority left over.
    CStreaming::LoadAllRequestedModels(false);
    EXPECT_EQ(State(id), STREAMSTATE_LOADED);
  }
}

namespace {
int g_txdUnloads = 0;
// Refuses each time, so the item runs through all its tries.
bool RefuseDictionary(int32_t, const uint8_t*, uint32_t) { return false; }
void CountUnload(int32_t) { ++g_txdUnloads; }
}  // namespace

TEST_F(RequestTest, AFailedDictionaryIsUnloadedFromItsStoreSlot) {
  Start({{"t.nft", 1}});
  // Set after Start, which installs the recording converters and would otherwise replace this one.
  // Conversions of the dictionary are not noted in Seen here.
  StreamedKindHandler h;
  h.convert = &RefuseDictionary;
  h.remove = &CountUnload;
  SetStreamedKindHandler(StreamingKind::Txd, h);
  g_txdUnloads = 0;
  CStreaming::RequestModel(TxdId("t"), STREAMFLAGS_FORCE);
  CStreaming::LoadAllRequestedModels(false);
  EXPECT_TRUE(CStreaming::HasItemFailed(TxdId("t")));
  // The remove handler runs once for each failed conversion, so nothing half made stays in the
  // store slot between tries.
  EXPECT_EQ(g_txdUnloads, kConvertFailuresGiveUp);
}

TEST_F(RequestTest, AModelWhoseConversionFailsLoadsOnTheNextTry) {
  DefineModel(1, "a", kModelInfoSimple, "atex");
  Start({{"atex.nft", 1}, {"a.nif", 1}});
  FailConversions(StreamingKind::Model, 1);
  CStreaming::RequestModel(1, STREAMFLAGS_FORCE);
  CStreaming::LoadAllRequestedModels(false);
  EXPECT_EQ(State(1), STREAMSTATE_LOADED);
  // The model appears twice, the dictionary once: a retry of the model does not convert its
  // dictionary again.
  EXPECT_EQ(SeenIds(), (std::vector<int32_t>{TxdId("atex"), 1, 1}));
}

// --- Bad ids -------------------------------------------------------------------------------

TEST_F(RequestTest, RequestsOfIdsWithoutRecordsAreIgnoredAndLogged) {
  // Gives records to 12190..12199. The last of these is the id just before the first dictionary,
  // where a dictionary slot of -1 would end up, so a stray request would show there as a changed
  // state.
  CStreaming::AddIdRange(12190, 10);
  DefineModel(1, "notxd", kModelInfoSimple, "");
  Start({{"i0.ipb", 1}});
  RunFrames(1);  // start-up's lip-sync requests end with the frame
  ASSERT_EQ(CStreaming::GetRequestedCount(), 0);
  CStreaming::RequestModel(-1, STREAMFLAGS_FORCE);
  CStreaming::RequestModel(1, STREAMFLAGS_FORCE);    // dictionary slot -1
  CStreaming::RequestModel(50, STREAMFLAGS_FORCE);   // a record but no model
  CStreaming::RequestModel(150, STREAMFLAGS_FORCE);  // no record
  CStreaming::RequestModel(kStreamIdEnd, STREAMFLAGS_FORCE);
  CStreaming::RequestTxd(-1, STREAMFLAGS_FORCE);
  EXPECT_EQ(CStreaming::GetRequestedCount(), 0);
  EXPECT_EQ(State(kStreamFirstTxd - 1), STREAMSTATE_NOTLOADED);
  // The remaining calls take bad ids as well and must return without touching a record.
  EXPECT_FALSE(CStreaming::HasModelLoadedOrRequest(-1, 0));
  CStreaming::RemoveModel(-1);
  CStreaming::SetModelDeletable(-1);
  CStreaming::SetModelNotNeededByMission(150);
  CStreaming::SetModelIsMission(-1);
  EXPECT_TRUE(LogMentions("id -1 has no record"));
  EXPECT_TRUE(LogMentions("no texture dictionary"));
  EXPECT_TRUE(LogMentions("no model 50"));
  RunFrames(3);
  EXPECT_TRUE(Seen().empty());
}

// --- Flags and states --------------------------------------------------------------------------

TEST_F(RequestTest, PriorityIsCountedOnceAndNotAddedToLoadedItems) {
  Start({{"i0.ipb", 1}, {"i1.ipb", 1}});
  RunFrames(1);  // start-up's lip-sync requests end with the frame
  ASSERT_EQ(CStreaming::GetRequestedCount(), 0);
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_PRIORITY);
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_PRIORITY);
  EXPECT_EQ(CStreaming::GetPriorityRequestedCount(), 1);
  CStreaming::LoadAllRequestedModels(false);
  EXPECT_EQ(CStreaming::GetPriorityRequestedCount(), 0);
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_PRIORITY);
  EXPECT_FALSE(CStreaming::GetInfo(IplId(0))->flags & STREAMFLAGS_PRIORITY);
  EXPECT_EQ(CStreaming::GetPriorityRequestedCount(), 0);
}

TEST_F(RequestTest, PriorityItemsAreReadFirst) {
  Start({{"i0.ipb", 1}, {"g.col", 1}, {"i1.ipb", 1}});
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
  CStreaming::RequestModel(IplId(1), STREAMFLAGS_FORCE | STREAMFLAGS_PRIORITY);
  // i1 lies later on disc than i0, yet it is the one read. The collision file between them keeps
  // the two out of one read, and the plain request is still waiting afterwards.
  CStreaming::LoadAllRequestedModels(true);
  EXPECT_EQ(SeenIds(), (std::vector<int32_t>{IplId(1)}));
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_REQUESTED);
}

TEST_F(RequestTest, RequestingALoadedSimpleModelWithDontFadeShowsItAndRefreshesIt) {
  DefineModel(1, "a", kModelInfoSimple, "tex");
  DefineModel(2, "b", kModelInfoSimple, "tex");
  Start({{"tex.nft", 1}, {"a.nif", 1}, {"b.nif", 1}});
  CStreaming::RequestModel(1, 0);
  CStreaming::RequestModel(2, 0);
  RunFrames(0);
  CStreaming::LoadAllRequestedModels(false);
  // Set to 0 by hand, as if the model were still fading in, so that the jump to 255 can come from
  // the request alone.
  static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(1))->visibilityByte = 0;
  CStreaming::RequestModel(1, STREAMFLAGS_DONTFADE);
  EXPECT_EQ(Visibility(1), 255);
  // Room for a single id is enough, since the list begins with the item used most recently.
  int32_t head[1] = {-1};
  CStreaming::GetLoadedListIds(head, 1);
  EXPECT_EQ(head[0], 1);
}

// Both models share a dictionary and differ in the way they load: one through the waiting call,
// which makes it fully visible at 255, the other through frames, which leaves it at 0 to fade in.
TEST_F(RequestTest, SynchronousLoadingShowsModelsAtOnceAndStreamedOnesFadeIn) {
  DefineModel(1, "a", kModelInfoSimple, "tex");
  DefineModel(2, "b", kModelInfoSimple, "tex");
  Start({{"tex.nft", 1}, {"a.nif", 1}, {"b.nif", 1}});
  CStreaming::RequestModel(1, STREAMFLAGS_FORCE);
  CStreaming::LoadAllRequestedModels(false);
  EXPECT_EQ(Visibility(1), 255);
  CStreaming::RequestModel(2, STREAMFLAGS_FORCE);
  RunFrames(4);
  EXPECT_EQ(State(2), STREAMSTATE_LOADED);
  EXPECT_EQ(Visibility(2), 0);
}

TEST_F(RequestTest, AnAnimationGroupIsReadOnceThenConvertedFromItsKeptBytes) {
  AM_Hierarchy* p = LoadTestHierarchy("P", {"walk"});
  CStreaming::InitAnimGroupDirectory(1);
  // The package has to be registered before Init, because walk.agr is matched to its id by name
  // while the directory is read.
  ASSERT_TRUE(CStreaming::RegisterAnimPackage(p, 0));
  DefineModel(1, "a", kModelInfoPed, "tex", {kStreamFirstAnimGroup});
  WriteArchive({{"walk.agr", 2}, {"tex.nft", 1}, {"a.nif", 1}});
  StartReader();
  InitStreaming();  // requests every animation group once
  RecordConversions();
  CStreaming::LoadAllRequestedModels(false);
  // The first pass keeps the raw bytes and leaves the group unconverted, so its state is not
  // loaded even though its data is in memory.
  EXPECT_EQ(State(kStreamFirstAnimGroup), STREAMSTATE_NOTLOADED);
  ASSERT_NE(CStreaming::GetAnimGroupRawBuffer(kStreamFirstAnimGroup), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(
                            CStreaming::GetAnimGroupRawBuffer(kStreamFirstAnimGroup)),
                        8),
            "walk.agr");
  EXPECT_EQ(p->groups[0].dataPresent, 0);

  const uint32_t reads = CStreaming::GetReadsIssuedCount();
  // The ped names the group, so requesting the ped asks for the group as well. It is converted on
  // the spot from the kept bytes and does not go through the request list.
  CStreaming::RequestModel(1, STREAMFLAGS_FORCE);
  EXPECT_EQ(State(kStreamFirstAnimGroup), STREAMSTATE_LOADED);  // no read needed
  EXPECT_EQ(p->groups[0].dataPresent, 1);
  CStreaming::LoadAllRequestedModels(false);
  EXPECT_EQ(State(1), STREAMSTATE_LOADED);
  // The dictionary and the model need a read each, since the model cannot be chosen until the
  // dictionary is loaded. A third read would mean that the group was read again.
  EXPECT_EQ(CStreaming::GetReadsIssuedCount(), reads + 2);  // the dictionary and the model
}

TEST_F(RequestTest, StreamingIsNoLongerBusyAfter200BusyFrames) {
  std::vector<TestItem> items;
  // With 500 files and every second one requested, 250 reads are needed. That is enough to be
  // still at work after the 210 frames run below, so the end of the busy state comes from the
  // count of frames and not from an empty list.
  for (int i = 0; i < 500; ++i) items.push_back({"c" + std::to_string(i) + ".col", 1});
  Start(items);
  // Every other item, so each read takes one.
  for (int i = 0; i < 500; i += 2)
    CStreaming::RequestModel(ColId(("c" + std::to_string(i)).c_str()), STREAMFLAGS_FORCE);
  RunFrames(100);
  EXPECT_TRUE(CStreaming::IsStreamingBusy());
  RunFrames(110);
  EXPECT_GT(CStreaming::GetRequestedCount(), 0);
  EXPECT_FALSE(CStreaming::IsStreamingBusy());
}

TEST_F(RequestTest, FlushRequestListEmptiesTheListAndTheChannels) {
  Start({{"i0.ipb", 1}, {"g.col", 1}, {"i1.ipb", 1}});
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
  CStreaming::RequestModel(IplId(1), STREAMFLAGS_FORCE);
  CStreaming::Update();
  // i0 was already taken by a channel, so the flush finishes it and it ends up loaded. i1 was
  // still on the list and is dropped.
  CStreaming::FlushRequestList();
  EXPECT_EQ(CStreaming::GetRequestedCount(), 0);
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_LOADED);  // it was being read
  EXPECT_EQ(State(IplId(1)), STREAMSTATE_NOTLOADED);
  EXPECT_EQ(CStreaming::GetChannel(0).state, kChannelIdle);
}

// --- Memory -------------------------------------------------------------------------------

int g_freeBase = 0;
// A make-believe heap: each of the models 1..3 that is not loaded adds 500 to the base, so
// removing a model frees memory that the streaming code can see.
uint32_t FreeByLoadedModels() {
  uint32_t free = static_cast<uint32_t>(g_freeBase);
  for (int32_t id = 1; id <= 3; ++id)
    if (!CStreaming::HasModelLoaded(id)) free += 500;
  return free;
}
uint32_t g_textureFree = 0;
uint32_t TextureFree() { return g_textureFree; }

class MemoryTest : public RequestTest {
 protected:
  void SetUp() override {
    RequestTest::SetUp();
    DefineModel(1, "a", kModelInfoSimple, "tex");
    DefineModel(2, "b", kModelInfoSimple, "tex");
    DefineModel(3, "c", kModelInfoSimple, "tex");
    Start({{"tex.nft", 1}, {"a.nif", 1}, {"b.nif", 1}, {"c.nif", 1}});
    // The shared dictionary is held, so only the models are on the loaded list.
    CStreaming::RequestModel(TxdId("tex"), STREAMFLAGS_DONT_DELETE);
    CStreaming::LoadAllRequestedModels(false);
    // Loaded one at a time, so the order of use is fixed: 1 is the oldest and 3 the most recent.
    // They are requested without flags, so no hold keeps them off the loaded list.
    for (int32_t id = 1; id <= 3; ++id) {
      CStreaming::RequestModel(id, 0);
      CStreaming::LoadAllRequestedModels(false);
    }
  }
  void TearDown() override {
    // Puts the default queries back, since the ones set by a test describe models that are about
    // to go.
    SetStreamingMemoryQueries({});
    RequestTest::TearDown();
  }
};

TEST_F(MemoryTest, LoadedListRunsFromMostToLeastRecentlyUsed) {
  int32_t ids[8];
  ASSERT_EQ(CStreaming::GetLoadedListIds(ids, 8), 3);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 3), (std::vector<int32_t>{3, 2, 1}));
  // Requesting a loaded item reads nothing but moves it to the front, so 3, 2, 1 becomes 1, 3, 2.
  CStreaming::RequestModel(1, 0);  // a use
  CStreaming::GetLoadedListIds(ids, 8);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 3), (std::vector<int32_t>{1, 3, 2}));
}

TEST_F(MemoryTest, DeleteLeastUsedModelTakesTheOldestWithoutReferences) {
  CStreaming::RequestModel(1, 0);             // list: 1, 3, 2
  // Model 2 is at the end of the list and would go first. Its reference protects it, so the search
  // moves on to 3.
  CModelInfo::GetModelInfo(2)->refCount = 1;  // the least used is in use
  EXPECT_TRUE(CStreaming::DeleteLeastUsedModel(0));
  EXPECT_EQ(State(3), STREAMSTATE_NOTLOADED);
  EXPECT_EQ(State(2), STREAMSTATE_LOADED);
  EXPECT_EQ(State(1), STREAMSTATE_LOADED);
  // A protected item is passed over.
  CStreaming::GetInfo(1)->flags |= STREAMFLAGS_LOADSCENE;
  // The argument names flags that protect an item. Model 1 has the flag and 2 has a reference, so
  // nothing can go; with 0 as the argument the flag no longer counts and 1 is removed.
  EXPECT_FALSE(CStreaming::DeleteLeastUsedModel(STREAMFLAGS_LOADSCENE));
  EXPECT_TRUE(CStreaming::DeleteLeastUsedModel(0));
  EXPECT_EQ(State(1), STREAMSTATE_NOTLOADED);
  EXPECT_FALSE(CStreaming::DeleteLeastUsedModel(0));
}

TEST_F(MemoryTest, MakeSpaceForRemovesUntilTheHeapHasRoom) {
  g_freeBase = 1000;
  SetStreamingMemoryQueries({&FreeByLoadedModels, nullptr});
  // All three are loaded, so 1000 is free. Without model 1 it is 1500, and without model 2 it is
  // 2000, which covers 1900, so model 3 stays.
  CStreaming::MakeSpaceFor(1900);  // two models must go, oldest first
  EXPECT_EQ(State(1), STREAMSTATE_NOTLOADED);
  EXPECT_EQ(State(2), STREAMSTATE_NOTLOADED);
  EXPECT_EQ(State(3), STREAMSTATE_LOADED);
  CStreaming::MakeSpaceFor(100000);  // cannot be had: stops when nothing is left
  EXPECT_EQ(State(3), STREAMSTATE_NOTLOADED);
  EXPECT_EQ(State(TxdId("tex")), STREAMSTATE_LOADED);  // held
}

TEST_F(MemoryTest, DontDeleteKeepsAModelOffTheLoadedListUntilDeletable) {
  // The hold takes the model off the loaded list, which is where the search for something to
  // delete looks. The two deletions that follow take 1 and 3, and the third finds nothing until
  // SetModelDeletable puts 2 back.
  CStreaming::SetModelIsDontDelete(2);
  EXPECT_FALSE(CStreaming::IsOnLoadedList(2));
  EXPECT_TRUE(CStreaming::DeleteLeastUsedModel(0));
  EXPECT_TRUE(CStreaming::DeleteLeastUsedModel(0));
  EXPECT_FALSE(CStreaming::DeleteLeastUsedModel(0));
  EXPECT_EQ(State(2), STREAMSTATE_LOADED);
  CStreaming::SetModelDeletable(2);
  EXPECT_TRUE(CStreaming::IsOnLoadedList(2));
  EXPECT_TRUE(CStreaming::DeleteLeastUsedModel(0));
  EXPECT_EQ(State(2), STREAMSTATE_NOTLOADED);
}

TEST(StreamingMemory, IsThereEnoughMemoryWeighsTheTextureBudget) {
  struct Case {
    uint32_t bytes;
    int32_t id;
    uint32_t textureFree;
    bool expected;
  };
  // Each limit is tested just below and exactly at its value: 10,000 bytes need 65,500, so 65,499
  // fails. For 3,000,000 bytes the same sum would give 4,700,000, but the need is capped at
  // 3,145,728.
  const Case cases[] = {
      {5000, 12300, 30000, false},                                // small dictionaries need 32,768
      {5000, 12300, 32768, true},  {10000, 12300, 65499, false},  // 10,000 * 1.55 + 50,000 = 65,500
      {10000, 12300, 65500, true}, {3000000, 12300, 3145728, true},  // the budget is capped
      {5000, 12200, 6000, true},  // the first dictionary compares the size itself
      {5000, 12200, 4999, false},  {5000, 100, 0, true},  // models only ask the heap
  };
  // The heap has plenty, so in these cases the texture budget alone decides.
  g_freeBase = 1 << 30;
  for (const Case& c : cases) {
    g_textureFree = c.textureFree;
    SetStreamingMemoryQueries({[] { return static_cast<uint32_t>(g_freeBase); }, &TextureFree});
    EXPECT_EQ(CStreaming::IsThereEnoughMemory(c.bytes, c.id), c.expected) << c.bytes << " " << c.id;
  }
  // Now the texture budget no longer matters: with 100 bytes free in the heap, a model is refused,
  // and so is an id of -1.
  SetStreamingMemoryQueries({[] { return 100u; }, &TextureFree});
  EXPECT_FALSE(CStreaming::IsThereEnoughMemory(5000, 100));
  EXPECT_FALSE(CStreaming::IsThereEnoughMemory(5000, -1));
  SetStreamingMemoryQueries({});
}

}  // namespace

namespace {

// The least forms, with the texture store's real dictionary loading.
class LeastFormTest : public EngineStreamingTest {
 protected:
  // The converters that record are not installed, so the items go through the default ones, and
  // with the engine running the dictionary item holds a real dictionary.
  void SetUp() override {
    EngineStreamingTest::SetUp();
    AddModelRecords();
  }
};

TEST_F(LeastFormTest, ALoadedModelHoldsATemplateAndItsDictionary) {
  DefineModel(1, "a", kModelInfoSimple, "tex");
  DefineModel(2, "p", kModelInfoPed, "tex");
  WriteArchive({{"tex.nft", 1}, {"a.nif", 1}, {"p.nif", 1}});
  StartReader();
  InitStreaming();
  const int32_t txd = TxdId("tex");
  CStreaming::RequestModel(1, 0);
  CStreaming::RequestModel(2, 0);
  CStreaming::LoadAllRequestedModels(false);
  auto* a = static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(1));
  auto* p = static_cast<CClumpModelInfo*>(CModelInfo::GetModelInfo(2));
  ASSERT_NE(a->atomic, nullptr);
  ASSERT_NE(p->clump, nullptr);
  // Each loaded model holds one reference, which keeps the dictionary from being deleted before
  // them.
  EXPECT_EQ(CTxdStore::GetNumRefs(a->txdSlot), 2);
  // The dictionary is in use, so memory pressure takes the models first.
  EXPECT_TRUE(CStreaming::DeleteLeastUsedModel(0));
  EXPECT_TRUE(CStreaming::DeleteLeastUsedModel(0));
  EXPECT_EQ(a->atomic, nullptr);
  EXPECT_EQ(p->clump, nullptr);
  EXPECT_EQ(State(txd), STREAMSTATE_LOADED);
  // Deleting a model gives its reference back. At 0 the dictionary is still loaded, but the next
  // deletion can take it.
  EXPECT_EQ(CTxdStore::GetNumRefs(a->txdSlot), 0);
  EXPECT_TRUE(CStreaming::DeleteLeastUsedModel(0));
  EXPECT_EQ(State(txd), STREAMSTATE_NOTLOADED);
  EXPECT_FALSE(CStreaming::DeleteLeastUsedModel(0));
}

}  // namespace

namespace {

// The reader on its own thread: statuses 250 and 255 come into play.
class ThreadedReaderTest : public StreamingTest {
 protected:
  void SetUp() override {
    StreamingTest::SetUp();
    AddModelRecords();
  }
  void TearDown() override {
    // A test may stop while the reader is still waiting in its hook. Letting it go first matters,
    // because the base class shuts the reader down and would wait for a read that cannot end.
    hold_ = false;
    StreamingTest::TearDown();
  }
  void Start(const std::vector<TestItem>& items) {
    // The reader's start-up read leaves its read end after sector 0; items
    // start there so disc order begins with the first one.
    WriteArchive(items, "Stream/world", 1);
    CdStreamInit(2, CdStreamMode::Threaded);
    ASSERT_TRUE(CdStreamAddImage("Stream/world.img"));
    InitStreaming();
    RecordConversions();
  }
  // A frame: the reader has had time to finish what was asked.
  void Frame() {
    // Waiting for both channels makes the result independent of how fast the reader thread is:
    // each update finds the earlier reads finished.
    CdStreamSync(0);
    CdStreamSync(1);
    CStreaming::Update();
  }
  std::atomic<bool> hold_{false};
};

TEST_F(ThreadedReaderTest, LoadsThroughTheReaderThread) {
  DefineModel(1, "a", kModelInfoSimple, "atex");
  Start({{"a.nif", 1}, {"atex.nft", 1}, {"i0.ipb", 2}, {"i1.ipb", 1}});
  CStreaming::RequestModel(1, STREAMFLAGS_FORCE);
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
  // Ends once the request list and both channels are empty, because an item being read has already
  // left the list. The limit of 20 frames stops a hang.
  for (int i = 0;
       i < 20 && CStreaming::GetRequestedCount() + ChannelIds(0).size() + ChannelIds(1).size() > 0;
       ++i)
    Frame();
  EXPECT_EQ(State(1), STREAMSTATE_LOADED);
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_LOADED);
  CStreaming::RequestModel(IplId(1), STREAMFLAGS_FORCE);
  CStreaming::LoadAllRequestedModels(false);
  EXPECT_EQ(State(IplId(1)), STREAMSTATE_LOADED);
  EXPECT_EQ(Seen().size(), 4u);
}

TEST_F(ThreadedReaderTest, AReadBusyTooLongStopsGameTimeUntilItSucceeds) {
  Start({{"i0.ipb", 1}});
  hold_ = true;
  std::atomic<bool> entered{false};
  // The hook runs on the reader thread. It reports that the read has begun and then keeps it there
  // until the test lowers hold_.
  CdStreamSetReadHook([this, &entered](int, uint32_t, uint32_t) {
    entered = true;
    while (hold_) std::this_thread::yield();
    return;
  });
  CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
  // Frames count towards the timeout only once the reader is inside the read.
  CStreaming::Update();
  for (int spins = 0; !entered && spins < 5'000'000; ++spins) std::this_thread::yield();
  ASSERT_TRUE(entered);
  int frames = 0;
  // These updates do not wait for the reader, so each one finds the read still busy, and after
  // enough of them streaming treats it as an error. The factor of ten is only a limit for the
  // loop.
  while (CStreaming::s_readErrorChannel == -1 && frames < 10 * kReadPollTimeout) {
    CStreaming::Update();
    ++frames;
  }
  ASSERT_EQ(CStreaming::s_readErrorChannel, 0);
  EXPECT_EQ(CStreaming::GetChannel(0).errorCode, kCdStatusError);
  // A timeout starts with the retry count already at the pause threshold, so game time stops with
  // the next update and not after a series of retries.
  EXPECT_GE(CStreaming::GetChannel(0).retryCount, kReadRetriesBeforePause);
  CStreaming::Update();
  EXPECT_EQ(CFrameTimer::m_readFailurePause, 1);
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_READING);

  hold_ = false;
  // Frame waits for the reader, so the released read is finished and the channel can take its
  // data. The item loads from the read it had and is not marked as failed.
  for (int i = 0; i < 20 && CStreaming::s_readErrorChannel != -1; ++i) Frame();
  EXPECT_EQ(CStreaming::s_readErrorChannel, -1);
  EXPECT_EQ(CFrameTimer::m_readFailurePause, 0);
  EXPECT_EQ(State(IplId(0)), STREAMSTATE_LOADED);
  EXPECT_FALSE(CStreaming::HasItemFailed(IplId(0)));
}

// A read that timed out on our side is still running in the reader: shutting
// streaming down (or starting it again) must not free the buffer under it.
TEST_F(ThreadedReaderTest, ShutdownAndInitDuringATimedOutReadWaitForIt) {
  // Three ways to take the buffer away or to restart the reader; each has to wait for the read in
  // progress.
  for (const int way : {0, 1, 2}) {
    SCOPED_TRACE(way == 0 ? "Shutdown" : way == 1 ? "reset" : "the reader started again");
    Start({{"i0.ipb", 4}});
    hold_ = true;
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
    CdStreamSetReadHook([this, &entered, &released](int, uint32_t, uint32_t) {
      entered = true;
      while (hold_) std::this_thread::yield();
      // The last step of the hook, so a true value proves that the reader has left the waiting
      // loop.
      released = true;
    });
    CStreaming::RequestModel(IplId(0), STREAMFLAGS_FORCE);
    CStreaming::Update();
    for (int spins = 0; !entered && spins < 5'000'000; ++spins) std::this_thread::yield();
    ASSERT_TRUE(entered);
    for (int frames = 0; CStreaming::s_readErrorChannel == -1 && frames < 10 * kReadPollTimeout;
         ++frames)
      CStreaming::Update();
    ASSERT_NE(CStreaming::s_readErrorChannel, -1);  // timed out here, still reading there
    // The call below blocks this thread, so another one has to end the wait. The delay gives the
    // call time to begin while the read is still held; a call that did not wait would return with
    // released still false.
    std::thread release([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      hold_ = false;
    });
    if (way == 0)
      CStreaming::Shutdown();
    else if (way == 1)
      CStreaming::ResetState();
    else
      CdStreamInit(2, CdStreamMode::Threaded);
    // Only returns once the reader has left the read (ASan sees any write
    // into a freed buffer).
    EXPECT_TRUE(released.load());
    release.join();
    // The hook refers to variables of this round of the loop, so it must be gone before they are.
    // The rest returns streaming and the reader to their starting state for the next way.
    CdStreamSetReadHook({});
    CStreaming::Shutdown();
    CdStreamShutdown();
    CStreaming::ResetState();
  }
}

}  // namespace

namespace {

class HoldTest : public EngineStreamingTest {
 protected:
  void SetUp() override {
    EngineStreamingTest::SetUp();
    // The models are numbered 700 and 701, beyond the default of 100 records.
    AddModelRecords(1000);
    DefineModel(700, "a", kModelInfoSimple, "tex");
    DefineModel(701, "b", kModelInfoSimple, "tex");
    WriteArchive({{"tex.nft", 1}, {"a.nif", 1}, {"b.nif", 1}, {"i0.ipb", 1}});
    StartReader();
    InitStreaming();
    CStreaming::LoadAllRequestedModels(false);  // start-up's own requests, as the game does
  }
};

// The call both asks and holds. While the model is missing it is requested, with FORCE added so
// that the request lasts beyond the frame, and the answer is false. Once it is loaded the answer
// is true, and the mission flag takes it off the loaded list, so it cannot be deleted to free
// memory.
TEST_F(HoldTest, HasModelLoadedOrRequestAsksThenHolds) {
  EXPECT_FALSE(CStreaming::HasModelLoadedOrRequest(700, STREAMFLAGS_MISSION));
  EXPECT_EQ(State(700), STREAMSTATE_REQUESTED);
  EXPECT_TRUE(CStreaming::GetInfo(700)->flags & STREAMFLAGS_FORCE);
  EXPECT_FALSE(CStreaming::HasModelLoadedOrRequest(700, STREAMFLAGS_MISSION));  // still waiting
  CStreaming::LoadAllRequestedModels(false);
  EXPECT_TRUE(CStreaming::HasModelLoadedOrRequest(700, STREAMFLAGS_MISSION));
  EXPECT_FALSE(CStreaming::IsOnLoadedList(700));
  EXPECT_TRUE(CStreaming::GetInfo(700)->flags & STREAMFLAGS_MISSION);
  CStreaming::SetModelNotNeededByMission(700);
  EXPECT_TRUE(CStreaming::IsOnLoadedList(700));
  // Its dictionary was released along with it.
  EXPECT_FALSE(CStreaming::GetInfo(TxdId("tex"))->flags & STREAMFLAGS_MISSION);
}

TEST_F(HoldTest, SpecialModelsAreCountedFromTheFirstSpecialPed) {
  CStreaming::RequestModel(701, STREAMFLAGS_MISSION);
  CStreaming::LoadAllRequestedModels(false);
  ASSERT_TRUE(CStreaming::GetInfo(701)->flags & STREAMFLAGS_MISSION);
  CStreaming::SetSpecialModelNotNeededByMission(1);  // no special peds named yet
  EXPECT_TRUE(CStreaming::GetInfo(701)->flags & STREAMFLAGS_MISSION);
  // Numbers count from the first special ped, so with 699 as the start, number 2 means model 701.
  // Before the range has a start, and for a negative number, the call must change nothing.
  CModelInfo::ms_specialPedRange.Include(699);
  CStreaming::SetSpecialModelNotNeededByMission(-1);
  EXPECT_TRUE(CStreaming::GetInfo(701)->flags & STREAMFLAGS_MISSION);
  CStreaming::SetSpecialModelNotNeededByMission(2);
  EXPECT_FALSE(CStreaming::GetInfo(701)->flags & STREAMFLAGS_MISSION);
  EXPECT_TRUE(CStreaming::IsOnLoadedList(701));
}

// The flag was the reason for the request, so taking it back before the read drops the model, and
// the dictionary requested with it, from the list.
TEST_F(HoldTest, SetModelDeletableCancelsAPendingRequest) {
  CStreaming::RequestModel(701, STREAMFLAGS_DONT_DELETE);
  EXPECT_EQ(State(701), STREAMSTATE_REQUESTED);
  CStreaming::SetModelDeletable(701);
  EXPECT_EQ(State(701), STREAMSTATE_NOTLOADED);
  EXPECT_EQ(State(TxdId("tex")), STREAMSTATE_NOTLOADED);
  EXPECT_EQ(CStreaming::GetRequestedCount(), 0);
}

TEST_F(HoldTest, RestartSweepsDropUnusedModelsAndMissionHolds) {
  CStreaming::RequestModel(700, STREAMFLAGS_MISSION);
  CStreaming::RequestModel(701, 0);
  CStreaming::RequestModel(kStreamFirstIpl, STREAMFLAGS_FORCE);
  CStreaming::LoadAllRequestedModels(false);
  // The reference stands for an object in the world that uses the model.
  CModelInfo::GetModelInfo(701)->refCount = 1;
  // Releases the mission holds first, which makes model 700 unused, and then drops models without
  // references. The ipl item is left alone, as the sweep is about models.
  CWorldStreaming::ShutDownForRestart();
  EXPECT_EQ(State(700), STREAMSTATE_NOTLOADED);  // mission hold released, unused
  EXPECT_EQ(State(701), STREAMSTATE_LOADED);     // still in use
  EXPECT_EQ(State(kStreamFirstIpl), STREAMSTATE_LOADED);
  CModelInfo::GetModelInfo(701)->refCount = 0;
  CWorldStreaming::RemoveAllStreamedModels();
  EXPECT_EQ(State(701), STREAMSTATE_NOTLOADED);
  EXPECT_EQ(CStreaming::GetRequestedCount(), 0);
}

// The extension is added to the stored name, so a lip-sync name that already has one shows two. A
// model keeps just the hash of its name, so the hash is printed as a number. An id outside the
// table gives a readable text and not a null pointer.
TEST_F(HoldTest, DebugNamesFollowTheKind) {
  EXPECT_STREQ(CStreaming::GetItemFileName(kStreamFirstLipSync + 7), "lipfile_007.lip.LIP");
  EXPECT_STREQ(CStreaming::GetItemFileName(kStreamFirstIpl), "i0.IPB");
  EXPECT_EQ(std::string(CStreaming::GetItemFileName(700)),
            std::to_string(ComputeNameHash("a")) + ".nif");
  EXPECT_STREQ(CStreaming::GetItemFileName(-5), "(no item -5)");
}

}  // namespace

// An item of 0 sectors can never be read, so its request must be settled by the dictionary already
// in the store. If it stayed on the list, the model would wait for it and the loading call could
// not finish. The model is the one item converted.
TEST_F(RequestTest, LoadingAllFinishesAModelWhoseEmptyDictionaryIsAskedForWithIt) {
  DefineModel(1, "a", kModelInfoSimple, "atex");
  Start({{"a.nif", 1}, {"atex.nft", 0}});
  // An empty item: its dictionary is one made outside streaming.
  CTxdStore::CreateEmptyDictionary(CTxdStore::FindSlot("atex"));
  const int32_t txd = TxdId("atex");
  CStreaming::RequestModel(1, STREAMFLAGS_FORCE);
  ASSERT_EQ(State(txd), STREAMSTATE_REQUESTED);
  CStreaming::LoadAllRequestedModels(false);
  EXPECT_EQ(State(txd), STREAMSTATE_LOADED);
  EXPECT_EQ(State(1), STREAMSTATE_LOADED);
  EXPECT_EQ(SeenIds(), (std::vector<int32_t>{1}));
}

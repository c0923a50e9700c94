// Id ranges, records and the reading of archive directories into them.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "tests/support/case_names.h"
#include "tests/support/anim_records.h"
#include "tools/lib/texture_dictionary_writer.h"
#include "anim/am_manager.h"
#include "app/core/name_hash.h"
#include "tools/lib/img_archive_writer.h"
#include "app/core/archive_dir.h"
#include "platform/log.h"
#include "render/objects/txd_store.h"
#include "streaming_fixture.h"

namespace {

class IdRangeTest : public StreamingTest {};

// The lookup cache must start at id -1: if it started at 0, a first question for id 0 would look
// like a hit. Asking for -1 matches the empty cache's id and must still answer -1.
TEST_F(IdRangeTest, FreshTableAnswersMinusOneEvenForIdZero) {
  EXPECT_EQ(CStreaming::GetInfoIndexCacheId(), -1);
  EXPECT_EQ(CStreaming::GetInfoIndex(0), -1);
  EXPECT_EQ(CStreaming::GetInfo(0), nullptr);
  EXPECT_EQ(CStreaming::GetInfoIndex(-1), -1);
}

struct RangeCase {
  const char* name;
  std::vector<std::pair<int, int>> adds;  // (first, count) in order
  int entries;                            // range entries afterwards
  std::vector<int> withRecord;            // ids that must have records
  std::vector<int> without;               // ids that must not
};

// A new range extends the entry made last when the gap is below ten, and the ids in the gap get
// records too. After 100..109, a range at 119 leaves the nine ids 110..118, which are filled in,
// while one at 120 leaves ten and makes a new entry. In the last case 212 is close to 200..209,
// but 100..109 was made later, so 212 gets an entry of its own and 210 and 211 stay without
// records.
const RangeCase kRangeCases[] = {
    {"extends_the_last_entry_over_a_small_gap",
     {{100, 10}, {112, 5}},
     1,
     {100, 109, 110, 111, 112, 116},
     {99, 117}},
    {"a_wide_gap_makes_a_new_entry",
     {{100, 10}, {120, 5}},
     2,
     {100, 109, 120, 124},
     {110, 119, 125}},
    {"adds_only_what_lies_before", {{100, 10}, {95, 10}}, 2, {95, 99, 100, 109}, {94, 110}},
    {"splits_a_range_over_both_ends",
     {{100, 10}, {95, 20}},
     2,
     {95, 99, 100, 109, 110, 114},
     {94, 115}},
    {"a_covered_range_adds_nothing", {{100, 10}, {102, 3}}, 1, {100, 109}, {110}},
    {"gap_of_ten_is_not_bridged", {{100, 10}, {120, 1}}, 2, {120}, {110, 119}},
    {"gap_of_nine_is_bridged", {{100, 10}, {119, 1}}, 1, {110, 118, 119}, {120}},
    {"only_the_entry_made_last_grows", {{200, 10}, {100, 10}, {212, 2}}, 3, {212, 213}, {210, 211}},
};

class IdRangeCases : public StreamingTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(IdRangeCases, RecordsFollowTheRanges) {
  const RangeCase& c = GetParam();
  for (auto [first, count] : c.adds)
    CStreaming::AddIdRange(static_cast<uint16_t>(first), static_cast<uint16_t>(count));
  EXPECT_EQ(CStreaming::GetNumIdRanges(), c.entries);
  for (int id : c.withRecord) EXPECT_NE(CStreaming::GetInfoIndex(id), -1) << id;
  for (int id : c.without) EXPECT_EQ(CStreaming::GetInfoIndex(id), -1) << id;
  // Every id with a record has a record of its own, and maps back to itself.
  std::set<int32_t> seen;
  // The upper bound of 300 lies above the ids used in the table, so records given by mistake near
  // the ranges are found as well.
  for (int id = 0; id < 300; ++id) {
    const CStreamingInfo* info = CStreaming::GetInfo(id);
    if (!info) continue;
    // The insert fails when two ids share a record index.
    EXPECT_TRUE(seen.insert(CStreaming::GetInfoIndex(id)).second) << id;
    EXPECT_EQ(CStreaming::GetIdFromInfo(info), id);
    EXPECT_FALSE(info->InList());
    EXPECT_EQ(info->nextOnDisc, -1);
  }
  // The table stays sorted.
  for (int e = 1; e < CStreaming::GetNumIdRanges(); ++e)
    EXPECT_LT(CStreaming::GetIdRange(e - 1)->first, CStreaming::GetIdRange(e)->first);
}

INSTANTIATE_TEST_SUITE_P(Table, IdRangeCases, ::testing::ValuesIn(kRangeCases), CaseName());

// The second range covers 95..114 and so overlaps 100..109. Records carry load state and list
// links, so an id that already has one must keep its index.
TEST_F(IdRangeTest, OverlapKeepsTheRecordsAlreadyGiven) {
  CStreaming::AddIdRange(100, 10);
  const int32_t before = CStreaming::GetInfoIndex(105);
  CStreaming::AddIdRange(95, 20);
  EXPECT_EQ(CStreaming::GetInfoIndex(105), before);
}

// Id 110 is the first one past the range 100..109. The miss must not replace the cached 105, which
// is asked for again at the end.
TEST_F(IdRangeTest, MissAtARangeEndLeavesTheCache) {
  CStreaming::AddIdRange(100, 10);
  const int32_t at105 = CStreaming::GetInfoIndex(105);
  EXPECT_EQ(CStreaming::GetInfoIndexCacheId(), 105);
  EXPECT_EQ(CStreaming::GetInfoIndex(110), -1);
  EXPECT_EQ(CStreaming::GetInfoIndexCacheId(), 105);
  EXPECT_EQ(CStreaming::GetInfoIndex(105), at105);
}

TEST_F(IdRangeTest, IdsAskedInTurnKeepTheirRecordsAsTheTableGrowsAndNoneOnceReset) {
  CStreaming::AddIdRange(100, 10);
  CStreaming::AddIdRange(164, 10);  // the same low bits as the first range
  std::vector<int32_t> first;
  // The first ten entries belong to 100..109 and the next ten to 164..173, so the index for id +
  // 64 is found at k + 10 below.
  for (int32_t id = 100; id < 110; ++id) first.push_back(CStreaming::GetInfoIndex(id));
  for (int32_t id = 164; id < 174; ++id) first.push_back(CStreaming::GetInfoIndex(id));
  for (int32_t index : first) EXPECT_GE(index, 0);
  // Grown, and a range added before them: the ids found keep their records,
  // asked in turn so that each pushes out the one of the same low bits.
  CStreaming::AddIdRange(110, 5);
  CStreaming::AddIdRange(20, 5);
  // In the second pass the ids of the 164 range were the last ones asked for, so the lookups of
  // 100..109 start from entries that have been pushed out.
  for (int pass = 0; pass < 2; ++pass) {
    size_t k = 0;
    for (int32_t id = 100; id < 110; ++id, ++k) {
      EXPECT_EQ(CStreaming::GetInfoIndex(id), first[k]) << id;
      EXPECT_EQ(CStreaming::GetInfoIndexCacheId(), id);
      EXPECT_EQ(CStreaming::GetInfoIndex(id + 64), first[k + 10]) << id + 64;
    }
  }
  EXPECT_GE(CStreaming::GetInfoIndex(112), 0);
  EXPECT_EQ(CStreaming::GetInfoIndex(120), -1);
  EXPECT_EQ(CStreaming::GetInfoIndex(0x7FFFFFFF), -1);
  CStreaming::ResetState();
  // Indices found before the reset must not be answered from a cache left over from the old table.
  for (int32_t id : {100, 105, 164, 112, 20}) EXPECT_EQ(CStreaming::GetInfoIndex(id), -1) << id;
  EXPECT_EQ(CStreaming::GetInfoIndexCacheId(), -1);
}

TEST_F(IdRangeTest, FullTablesRefuseWithALogLine) {
  // The ranges hold one id each and start 20 apart, which leaves gaps of 19, too wide to be
  // bridged, so each one uses up an entry. Id 5000 is 250 * 20, so the check on it needs
  // kStreamMaxIdRanges to be at most 250.
  for (int i = 0; i < kStreamMaxIdRanges; ++i)
    CStreaming::AddIdRange(static_cast<uint16_t>(i * 20), 1);
  EXPECT_EQ(CStreaming::GetNumIdRanges(), kStreamMaxIdRanges);
  CStreaming::AddIdRange(5000, 1);
  EXPECT_EQ(CStreaming::GetNumIdRanges(), kStreamMaxIdRanges);
  EXPECT_EQ(CStreaming::GetInfo(5000), nullptr);
  EXPECT_TRUE(LogMentions("range table full"));

  CStreaming::ResetState();
  CStreaming::AddIdRange(0, kStreamRecordCount - 1);
  // A range that does not fit is refused as a whole: 20000 gets nothing although one record is
  // free, and the later request for a single id takes that record.
  CStreaming::AddIdRange(20000, 2);  // one record left, two asked
  EXPECT_EQ(CStreaming::GetInfo(20000), nullptr);
  EXPECT_TRUE(LogMentions("no records left"));
  CStreaming::AddIdRange(20000, 1);
  EXPECT_NE(CStreaming::GetInfo(20000), nullptr);
}

// A range that runs over the end is cut, not refused. With 24068 as the end, ten ids from 24066
// leave records for 24066 and 24067. A range that starts beyond the end adds nothing.
TEST_F(IdRangeTest, RangesStopAtTheLastStreamingId) {
  CStreaming::AddIdRange(kStreamIdEnd - 2, 10);
  EXPECT_NE(CStreaming::GetInfo(kStreamIdEnd - 1), nullptr);
  EXPECT_EQ(CStreaming::GetInfo(kStreamIdEnd), nullptr);
  CStreaming::AddIdRange(60000, 10);
  EXPECT_EQ(CStreaming::GetInfo(60000), nullptr);
}

TEST(StreamingKinds, BoundariesAndSlots) {
  struct Case {
    int32_t id;
    StreamingKind kind;
  };
  // The pairs are mostly the first and last id of a kind, where an off-by-one in a boundary would
  // show.
  const Case cases[] = {{-1, StreamingKind::None},          {0, StreamingKind::Model},
                        {12199, StreamingKind::Model},      {12200, StreamingKind::Txd},
                        {22199, StreamingKind::Txd},        {22200, StreamingKind::Collision},
                        {22700, StreamingKind::AnimGroup},  {23279, StreamingKind::AnimGroup},
                        {23280, StreamingKind::Ipl},        {23379, StreamingKind::Ipl},
                        {23380, StreamingKind::LipSync},    {23872, StreamingKind::LipSync},
                        {23873, StreamingKind::ActionTree}, {23992, StreamingKind::ActionTree},
                        {23993, StreamingKind::Script},     {24067, StreamingKind::Script},
                        {24068, StreamingKind::None}};
  for (const Case& c : cases) EXPECT_EQ(GetStreamingKind(c.id), c.kind) << c.id;
  EXPECT_EQ(StreamingIdForSlot(StreamingKind::Txd, -1), -1);
  // Ipl has 100 slots, 23280..23379, so slot 100 would come out as 23380, the first lip-sync id. A
  // slot outside its kind must give -1 and not an id of the next kind; in the same way script slot
  // 74 is 24067 and slot 75 has no id.
  EXPECT_EQ(StreamingIdForSlot(StreamingKind::Ipl, 100), -1);
  EXPECT_EQ(StreamingIdForSlot(StreamingKind::LipSync, -1), -1);
  EXPECT_EQ(StreamingIdForSlot(StreamingKind::Script, 74), 24067);
  EXPECT_EQ(StreamingIdForSlot(StreamingKind::Script, 75), -1);
}

// The checks run at compile time, so a moved field stops the build and the body only has to report
// success.
TEST(StreamingRecord, SixteenBytesInOrder) {
  static_assert(offsetof(CStreamingInfo, next) == 0);
  static_assert(offsetof(CStreamingInfo, prev) == 2);
  static_assert(offsetof(CStreamingInfo, loadState) == 4);
  static_assert(offsetof(CStreamingInfo, flags) == 5);
  static_assert(offsetof(CStreamingInfo, nextOnDisc) == 6);
  static_assert(offsetof(CStreamingInfo, position) == 8);
  static_assert(offsetof(CStreamingInfo, size) == 12);
  SUCCEED();
}

// --- Directories ---------------------------------------------------------------------------

class DirectoryTest : public StreamingTest {
 protected:
  // Records for ids 0..99 must exist before the directories are read, because a model file's
  // location is stored in the model's record.
  void SetUp() override {
    StreamingTest::SetUp();
    AddModelRecords();
  }
};

// The items lie one after another: box at sector 0 with 2 sectors, boxtex at 2 with 3, yard at 5.
// nextOnDisc holds the streaming id of the item that follows, which is what lets one read take
// several items.
TEST_F(DirectoryTest, AModelAndItsDictionaryFormAChain) {
  WriteArchive({{"box.nif", 2}, {"boxtex.nft", 3}, {"yard.col", 1}});
  StartReader();
  DefineModel(7, "box", kModelInfoSimple, "boxtex");
  InitStreaming();
  const CStreamingInfo* model = CStreaming::GetInfo(7);
  const CStreamingInfo* txd = CStreaming::GetInfo(TxdId("boxtex"));
  ASSERT_TRUE(model && txd);
  EXPECT_EQ(model->position, 0u);
  EXPECT_EQ(model->size, 2u);
  EXPECT_EQ(txd->position, 2u);
  EXPECT_EQ(txd->size, 3u);
  EXPECT_EQ(model->nextOnDisc, TxdId("boxtex"));
  const int32_t col = StreamingIdForSlot(StreamingKind::Collision,
                                         StreamedSlotTableFind(StreamingKind::Collision, "yard"));
  EXPECT_EQ(txd->nextOnDisc, col);
  EXPECT_EQ(CStreaming::GetLargestItemSectors(), 3u);
}

// notes.txt fills sector 1 between the two known items. Linking the model to the dictionary over
// it would make a joined read take the wrong bytes, so the chain ends at the model.
TEST_F(DirectoryTest, AnUnknownExtensionBreaksTheChain) {
  WriteArchive({{"box.nif", 1}, {"notes.txt", 1}, {"boxtex.nft", 1}});
  StartReader();
  DefineModel(7, "box", kModelInfoSimple, "boxtex");
  InitStreaming();
  EXPECT_EQ(CStreaming::GetInfo(7)->nextOnDisc, -1);
  EXPECT_EQ(CStreaming::GetInfo(TxdId("boxtex"))->position, 2u);
}

// Slots filled before Init must be marked loaded, or streaming would read them again. The deleted
// slot leaves a hole, and a scan that stopped there would miss the slot named held. The slot named
// empty has an archive entry but no dictionary, so it stays not loaded.
TEST_F(DirectoryTest, DictionariesLoadedBeforeInitCountAsLoaded) {
  ASSERT_TRUE(WriteTextureDictionary("TXD/held.nft", {{"t"}}));
  const int a = CTxdStore::FindOrAddSlot("a");
  const int gone = CTxdStore::FindOrAddSlot("gone");
  const int held = CTxdStore::FindOrAddSlot("held");
  const int empty = CTxdStore::FindOrAddSlot("empty");
  ASSERT_TRUE(CTxdStore::LoadSlotFile(a, "TXD/held.nft"));
  ASSERT_TRUE(CTxdStore::LoadSlotFile(held, "TXD/held.nft"));
  CTxdStore::DeleteSlot(gone);  // a hole before the last slots
  WriteArchive({{"empty.nft", 1}});
  StartReader();
  InitStreaming();
  EXPECT_EQ(State(StreamingIdForSlot(StreamingKind::Txd, a)), STREAMSTATE_LOADED);
  EXPECT_EQ(State(StreamingIdForSlot(StreamingKind::Txd, gone)), STREAMSTATE_NOTLOADED);
  EXPECT_EQ(State(StreamingIdForSlot(StreamingKind::Txd, held)), STREAMSTATE_LOADED);
  EXPECT_EQ(State(StreamingIdForSlot(StreamingKind::Txd, empty)), STREAMSTATE_NOTLOADED);
}

// No model is defined, so B_Buzz.nif has no id to go to and its location is kept by name. The
// lookup uses lower case, which shows that case does not matter.
TEST_F(DirectoryTest, UnknownModelsGoToTheExtraObjectsDirectory) {
  WriteArchive({{"B_Buzz.nif", 2}, {"boxtex.nft", 1}});
  StartReader();
  InitStreaming();
  // The starting values differ from the expected 0 and 2, so outputs that were not written would
  // be noticed.
  uint32_t offset = 99, size = 99;
  ASSERT_NE(CStreaming::GetExtraObjectsDirectory(), nullptr);
  EXPECT_TRUE(CStreaming::GetExtraObjectsDirectory()->FindItem("b_buzz", &offset, &size));
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(size, 2u);
}

TEST_F(DirectoryTest, TheImageRegisteredLastWins) {
  // The pad item moves the first x.col to sector 1, so position 0 and size 3 can come from the
  // second image alone.
  WriteArchive({{"pad.col", 1}, {"x.col", 2}}, "Stream/first");
  WriteArchive({{"x.col", 3}}, "Stream/second");
  StartReader({"Stream/first.img", "Stream/second.img"});
  RecordConversions();
  InitStreaming();
  const int32_t x = StreamingIdForSlot(StreamingKind::Collision,
                                       StreamedSlotTableFind(StreamingKind::Collision, "x"));
  const CStreamingInfo* info = CStreaming::GetInfo(x);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->position, 0u);
  EXPECT_EQ(info->size, 3u);
  // And its bytes come from that image.
  CStreaming::RequestModel(x, STREAMFLAGS_FORCE);
  CStreaming::LoadAllRequestedModels(false);
  ASSERT_EQ(Seen().size(), 1u);
  EXPECT_EQ(Seen()[0].size, 3u * 2048u);
  EXPECT_EQ(Seen()[0].firstLine, "x.col");
}

// Inside one archive the first entry of a name stays, the reverse of the rule between images.
TEST_F(DirectoryTest, DuplicateEntriesKeepTheFirst) {
  WriteArchive({{"a.ipb", 1}, {"a.ipb", 2}});
  StartReader();
  InitStreaming();
  const CStreamingInfo* info = CStreaming::GetInfo(kStreamFirstIpl);
  EXPECT_EQ(info->position, 0u);
  EXPECT_EQ(info->size, 1u);
}

// The 99 ipl files take slots 0..98 and leave slot 99 free, the id just below the first lip-sync
// id. A lip-sync number of -1 added to that first id would land there. The refused files still
// take up sectors 99 and 100, so lipfile_002 lies at sector 101.
TEST_F(DirectoryTest, UnknownLipSyncNameIsSkippedNotWrittenToIplSlot99) {
  std::vector<TestItem> items;
  for (int i = 0; i < 99; ++i) items.push_back({"ipl" + std::to_string(i) + ".ipb", 1});
  items.push_back({"speech.lip", 1});       // no lip-sync number
  items.push_back({"lipfile_700.lip", 1});  // beyond the lip-sync ids
  items.push_back({"lipfile_002.lip", 1});
  WriteArchive(items);
  StartReader();
  InitStreaming();
  EXPECT_EQ(CStreaming::GetInfo(kStreamFirstIpl + 99)->size, 0u);
  EXPECT_EQ(CStreaming::GetInfo(kStreamFirstIpl + 98)->position, 98u);
  EXPECT_EQ(CStreaming::GetInfo(kStreamFirstLipSync + 2)->position, 101u);
  EXPECT_TRUE(LogMentions("speech.lip"));
  EXPECT_TRUE(LogMentions("lipfile_700.lip"));
}

struct FullPoolCase {
  const char* name;
  const char* ext;
  int capacity;
  int32_t neighbourId;  // first id of the kind after this one
};

const FullPoolCase kFullPools[] = {
    {"ipl", "ipb", kStreamIplCount, kStreamFirstLipSync},
    {"collision", "col", kStreamColCount, kStreamFirstAnimGroup},
    {"action_tree", "cat", kStreamActionTreeCount, kStreamFirstScript},
};

class FullSlotPool : public DirectoryTest, public ::testing::WithParamInterface<FullPoolCase> {};

TEST_P(FullSlotPool, GivesMinusOneNotANeighboursId) {
  const FullPoolCase& c = GetParam();
  std::vector<TestItem> items;
  // The loop runs up to and including the capacity, so there is one item more than the kind has
  // slots. For ipl, n0..n99 fill the 100 slots and n100 is refused; without the check it would
  // write its location into the first lip-sync record.
  for (int i = 0; i <= c.capacity; ++i) items.push_back({"n" + std::to_string(i) + "." + c.ext, 1});
  WriteArchive(items);
  StartReader();
  InitStreaming();
  EXPECT_EQ(CStreaming::GetInfo(c.neighbourId)->size, 0u);
  EXPECT_EQ(CStreaming::GetInfo(c.neighbourId - 1)->position,
            static_cast<uint32_t>(c.capacity - 1));
  EXPECT_TRUE(LogMentions("n" + std::to_string(c.capacity)));
}

INSTANTIATE_TEST_SUITE_P(Table, FullSlotPool, ::testing::ValuesIn(kFullPools), CaseName());

// A tree put in the archive streams by its name alone: the directory gives
// it its entry, and a second listing of the name keeps the first.
TEST_F(DirectoryTest, EachListedTreeGetsAnEntryThatStreams) {
  // DOOR.cat is the same name as Door.cat when case is ignored, so it takes no slot of its own.
  // Door keeps sector 0 with size 1, and StandardDamage gets slot 1.
  WriteArchive({{"Door.cat", 1}, {"StandardDamage.cat", 2}, {"DOOR.cat", 3}});
  StartReader();
  RecordConversions();
  InitStreaming();
  const int32_t door = ActTreeRefPoolFind("door");
  const int32_t damage = ActTreeRefPoolFind("StandardDamage");
  ASSERT_EQ(door, 0);
  ASSERT_EQ(damage, 1);
  const CStreamingInfo* info = CStreaming::GetInfo(kStreamFirstActionTree + door);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->position, 0u);
  EXPECT_EQ(info->size, 1u);
  EXPECT_EQ(info->nextOnDisc, kStreamFirstActionTree + damage);
  EXPECT_STREQ(CStreaming::GetItemFileName(kStreamFirstActionTree + damage), "StandardDamage.CAT");
  CStreaming::RequestModel(kStreamFirstActionTree + damage, STREAMFLAGS_FORCE);
  CStreaming::LoadAllRequestedModels(false);
  ASSERT_EQ(Seen().size(), 1u);
  EXPECT_EQ(Seen()[0].kind, StreamingKind::ActionTree);
  EXPECT_EQ(Seen()[0].firstLine, "StandardDamage.cat");
}

TEST_F(DirectoryTest, IdsWithoutRecordsAreSkippedAndLogged) {
  std::vector<TestItem> items;
  // Scripts have 75 slots, so s0..s74 fill them, the last id holds sector 74, and s75 is refused.
  for (int i = 0; i < 76; ++i) items.push_back({"s" + std::to_string(i) + ".lur", 1});
  items.push_back({"far.nif", 1});
  WriteArchive(items);
  StartReader();
  // The fixture made records for 0..99, so the model is known by name but has nowhere to store its
  // location.
  DefineModel(5000, "far", kModelInfoSimple, "t");  // no record for 5000
  InitStreaming();
  EXPECT_EQ(CStreaming::GetInfo(kStreamIdEnd - 1)->position, 74u);
  EXPECT_TRUE(LogMentions("s75.lur"));
  EXPECT_TRUE(LogMentions("5000"));
}

TEST_F(DirectoryTest, EntriesPastTheImageEndAreSkipped) {
  ImgArchiveWriter writer;
  writer.AddItem("a.ipb", std::vector<uint8_t>(2048, 1));
  // The raw entry claims sectors 50..53 of an image that holds one sector. It must not count
  // towards the largest item either, which stays at 1.
  writer.AddRawEntry(50, 4, "b.ipb");
  ASSERT_TRUE(writer.WriteFiles(root_ + "/Stream/world.dir", root_ + "/Stream/world.img"));
  StartReader();
  InitStreaming();
  EXPECT_EQ(CStreaming::GetInfo(kStreamFirstIpl)->size, 1u);
  EXPECT_EQ(CStreaming::GetInfo(kStreamFirstIpl + 1)->size, 0u);
  EXPECT_EQ(CStreaming::GetLargestItemSectors(), 1u);
  EXPECT_TRUE(LogMentions("past the end"));
}

// Groups are numbered on through the packages in the order of registration: walk and run of A take
// the first two ids, and sit of B takes the third, with local index 0 in its own package. A
// package index is accepted once and must lie below the count given to InitAnimGroupDirectory.
TEST_F(DirectoryTest, AnimationGroupsAreFoundThroughTheirPackages) {
  AM_Hierarchy* a = LoadTestHierarchy("A", {"walk", "run"});
  AM_Hierarchy* b = LoadTestHierarchy("B", {"sit"});
  CStreaming::InitAnimGroupDirectory(2);
  EXPECT_TRUE(CStreaming::RegisterAnimPackage(a, 0));
  EXPECT_TRUE(CStreaming::RegisterAnimPackage(b, 1));
  EXPECT_FALSE(CStreaming::RegisterAnimPackage(b, 1));  // taken
  EXPECT_FALSE(CStreaming::RegisterAnimPackage(b, 2));  // out of range
  EXPECT_EQ(CStreaming::FindAnimGroupByName("RUN"), kStreamFirstAnimGroup + 1);
  EXPECT_EQ(CStreaming::FindAnimGroupByName("sit"), kStreamFirstAnimGroup + 2);
  EXPECT_EQ(CStreaming::FindAnimGroupByName("swim"), -1);
  int32_t local = -1;
  EXPECT_EQ(CStreaming::GetAnimGroupPackage(kStreamFirstAnimGroup + 2, &local), b);
  EXPECT_EQ(local, 0);
  EXPECT_EQ(CStreaming::GetAnimGroupPackage(-1, &local), nullptr);

  // swim belongs to no package but still takes up sector 0, so run lies at sector 1. walk is
  // registered but not in the archive, and its size stays 0.
  WriteArchive({{"swim.agr", 1}, {"run.agr", 1}, {"sit.agr", 2}});
  StartReader();
  InitStreaming();
  EXPECT_EQ(CStreaming::GetInfo(kStreamFirstAnimGroup + 1)->position, 1u);
  EXPECT_EQ(CStreaming::GetInfo(kStreamFirstAnimGroup + 1)->nextOnDisc, kStreamFirstAnimGroup + 2);
  EXPECT_EQ(CStreaming::GetInfo(kStreamFirstAnimGroup)->size, 0u);
}

TEST_F(DirectoryTest, SwapAndExtraEntries) {
  WriteArchive({{"box.nif", 2}, {"boxtex.nft", 1}, {"alt.nif", 3}});
  StartReader();
  DefineModel(7, "box", kModelInfoSimple, "boxtex");
  InitStreaming();
  // alt.nif has no model, so Init put it into the extra directory with its location, sector 3 and
  // 3 sectors. The swap gives that location to model 7 and marks the record as winter.
  const int extra = CStreaming::GetExtraObjectsDirectory()->FindIndex(ComputeNameHash("alt"));
  ASSERT_GE(extra, 0);
  CStreaming::SwapItemLocation(7, extra);
  EXPECT_EQ(CStreaming::GetInfo(7)->position, 3u);
  EXPECT_EQ(CStreaming::GetInfo(7)->size, 3u);
  EXPECT_TRUE(CStreaming::GetInfo(7)->flags & STREAMFLAGS_WINTER);
  // The entry is made from the record as it is now, so after the swap it has size 3 and not the 2
  // of box.nif. An id of -1 adds no entry.
  CStreaming::AddDirectoryEntryForItem(7, "player");
  uint32_t offset = 0, size = 0;
  EXPECT_TRUE(CStreaming::GetExtraObjectsDirectory()->FindItem("player", &offset, &size));
  EXPECT_EQ(size, 3u);
  CStreaming::AddDirectoryEntryForItem(-1, "nobody");
  EXPECT_FALSE(CStreaming::GetExtraObjectsDirectory()->FindItem("nobody", nullptr, nullptr));
}

}  // namespace
